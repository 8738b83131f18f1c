#pragma once
// Timed pauses of the device access layer. Every pause of the GPS worker and of the serial
// layer goes through here, so a test can run a conversation with its pauses skipped (and, with
// a ManualClock, time stepped by exactly the pauses asked for).

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class ManualClock;

using PauseSource = std::function<void(std::uint32_t milliseconds)>;

// Replaces how pauses pass (null restores real sleeping) and gives the previous source.
PauseSource SetPauseSource(PauseSource source);
bool PauseSourceInstalled();

// Pauses the calling thread for milliseconds, or calls the installed source.
void PauseFor(std::uint32_t milliseconds);

// Installed for its lifetime: pauses return at once and are recorded; with a clock each pause
// advances it by its length; onPause (optional) runs after that, on the pausing thread.
class ScopedPauses {
 public:
  explicit ScopedPauses(ManualClock* clock = nullptr,
                        std::function<void(std::uint32_t)> onPause = {});
  ~ScopedPauses();
  ScopedPauses(const ScopedPauses&) = delete;
  ScopedPauses& operator=(const ScopedPauses&) = delete;

  std::vector<std::uint32_t> Pauses() const;

 private:
  void Pause(std::uint32_t milliseconds);

  ManualClock* fClock;
  std::function<void(std::uint32_t)> fOnPause;
  mutable std::mutex fMutex;
  std::vector<std::uint32_t> fPauses;
  PauseSource fPrevious;
};
