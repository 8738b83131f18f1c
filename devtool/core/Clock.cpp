/*
 * TickCount asks the installed TickSource when there is one, otherwise the steady clock in
 * milliseconds; ManualClock installs a lambda that reads its atomic counter.
 */
#include "devtool/core/Clock.h"

#include <chrono>

namespace {
TickSource& Source() {
  static TickSource source;
  return source;
}
}  // namespace

std::uint64_t TickCount() {
  if (const TickSource& source = Source()) return source();
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TickSource SetTickSource(TickSource source) {
  TickSource previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

ManualClock::ManualClock(std::uint64_t start)
    : fNow(start), fPrevious(SetTickSource([this] { return fNow.load(); })) {}

// Puts back the source found at construction, so several clocks must end in the reverse order of
// their creation.
ManualClock::~ManualClock() {
  SetTickSource(std::move(fPrevious));
}
