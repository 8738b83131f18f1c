/*
 * Checks EstimateRemainingSeconds against a table of cases. When a record count is announced, the
 * estimate scales the elapsed time by the records still to come. Otherwise it scales it by the
 * track time still to cover within the flight span. Every result the table expects lies between 0
 * and 5999.
 */
#include "devtool/access/RemainingTime.h"

#include <gtest/gtest.h>

TEST(RemainingTime, CountOrTrackTimeBasedAndClampedToItsRange) {
  struct Case {
    const char* what;
    int expected;        // announced record count, 0 = unknown
    GpsTime first;       // first point time
    std::uint32_t span;  // flight span [s]
    int received;
    GpsTime last;  // last point time
    std::uint64_t elapsedMs;
    int seconds;
  };
  // Worked example for the time rows: 1800 of 7200 s of track in 20 s leaves three quarters, which
  // takes 60 s. No progress, or a clock that went backwards, gives the upper limit 5999. An
  // overshoot, or an unknown span, gives 0.
  const Case cases[] = {
      {"count: 100 of 400 in 10 s", 400, 0, 0, 100, 0, 10000, 30},
      {"count: nothing yet", 400, 0, 0, 0, 0, 10000, 5999},
      {"count: more than announced", 400, 0, 0, 450, 0, 10000, 0},
      {"count: far too slow", 1000000, 0, 0, 1, 0, 60000, 5999},
      {"time: a quarter of 2 h in 20 s", 0, 1000, 7200, 50, 1000 + 1800, 20000, 60},
      {"time: no track time passed yet", 0, 1000, 7200, 50, 1000, 20000, 5999},
      {"time: clock went backwards", 0, 1000, 7200, 50, 900, 20000, 5999},
      {"time: past the announced span", 0, 1000, 600, 50, 1000 + 900, 20000, 0},
      {"time: span unknown", 0, 1000, 0, 50, 1100, 20000, 0},
  };
  for (const Case& c : cases) {
    TransferProgress progress;
    progress.expectedCount = c.expected;
    // The start tick is fixed at 5000, so each case's now is 5000 plus its elapsed milliseconds.
    // For example, 100 of 400 records in 10000 ms leaves 300 records at 10 per second, which is 30
    // s.
    progress.startTick = 5000;
    progress.firstPointTime = c.first;
    progress.flightSpan = c.span;
    EXPECT_EQ(EstimateRemainingSeconds(progress, c.received, c.last, 5000 + c.elapsedMs), c.seconds)
        << c.what;
  }
}
