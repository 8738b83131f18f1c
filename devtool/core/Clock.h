#pragma once
// The device tool's millisecond clock: monotonic, for deadlines, rates and the host's session
// stamp. Tests replace its source to step time by hand.

#include <atomic>
#include <cstdint>
#include <functional>

// Milliseconds since an arbitrary start; never goes backwards.
std::uint64_t TickCount();

// Replaces the source of TickCount (nothing restores the steady clock) and gives the previous
// one. Set it before any transfer runs: the source is not guarded against concurrent calls.
using TickSource = std::function<std::uint64_t()>;
TickSource SetTickSource(TickSource source);

// A clock for tests: installed for its lifetime, it stands still until advanced.
class ManualClock {
 public:
  explicit ManualClock(std::uint64_t start = 1000);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void Advance(std::uint64_t milliseconds) { fNow += milliseconds; }
  void Set(std::uint64_t now) { fNow = now; }
  std::uint64_t Now() const { return fNow.load(); }

 private:
  std::atomic<std::uint64_t> fNow;
  TickSource fPrevious;
};
