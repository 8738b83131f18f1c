#pragma once
// A clock for the tests that wait out a device's silence.

#include "devtool/core/Clock.h"

#include <chrono>
#include <cstdint>

// Installed for its lifetime: TickCount runs factor times faster than real time, so a 5 s
// time-out passes in 5 / factor s.
class FastClock {
 public:
  explicit FastClock(int factor) {
    const auto start = std::chrono::steady_clock::now();
    fPrevious = SetTickSource([start, factor] {
      const auto real = std::chrono::steady_clock::now() - start;
      return 1000 + static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(real).count()) *
                        static_cast<std::uint64_t>(factor) / 1000;
    });
  }
  ~FastClock() { SetTickSource(fPrevious); }
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;

 private:
  TickSource fPrevious;
};
