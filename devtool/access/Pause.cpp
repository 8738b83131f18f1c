/*
 * Routes every timed pause either to real sleeping or to a replacement installed in one
 * process-wide, mutex-guarded slot. SetPauseSource swaps the slot and returns the previous source,
 * which ScopedPauses keeps and restores on destruction, so scopes nest last-in first-out.
 */
#include "devtool/access/Pause.h"

#include "devtool/core/Clock.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<const PauseSource> source;
};

Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

// Copies the shared pointer under the lock so the source runs unlocked and stays alive even if
// another thread replaces it meanwhile.
std::shared_ptr<const PauseSource> Current() {
  Installed& installed = TheInstalled();
  std::lock_guard<std::mutex> lock(installed.mutex);
  return installed.source;
}

}  // namespace

PauseSource SetPauseSource(PauseSource source) {
  Installed& installed = TheInstalled();
  std::shared_ptr<const PauseSource> next;
  // An empty function leaves next null, so PauseFor sleeps for real.
  if (source) next = std::make_shared<const PauseSource>(std::move(source));
  std::lock_guard<std::mutex> lock(installed.mutex);
  std::shared_ptr<const PauseSource> previous = std::exchange(installed.source, std::move(next));
  return previous ? *previous : PauseSource();
}

bool PauseSourceInstalled() {
  return Current() != nullptr;
}

void PauseFor(std::uint32_t milliseconds) {
  if (const std::shared_ptr<const PauseSource> source = Current()) {
    (*source)(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// fPrevious is the last member, so the lambda is installed only after the other members are
// constructed.
ScopedPauses::ScopedPauses(ManualClock* clock, std::function<void(std::uint32_t)> onPause)
    : fClock(clock),
      fOnPause(std::move(onPause)),
      fPrevious(SetPauseSource([this](std::uint32_t ms) { Pause(ms); })) {}

ScopedPauses::~ScopedPauses() {
  SetPauseSource(std::move(fPrevious));
}

std::vector<std::uint32_t> ScopedPauses::Pauses() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fPauses;
}

void ScopedPauses::Pause(std::uint32_t milliseconds) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fPauses.push_back(milliseconds);
  }
  if (fClock) fClock->Advance(milliseconds);
  if (fOnPause) fOnPause(milliseconds);
}
