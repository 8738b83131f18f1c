/*
 * Estimates a download's remaining seconds from the elapsed ticks and either the announced record
 * count or the track time covered so far.
 */
#include "devtool/access/RemainingTime.h"

#include "devtool/core/Clock.h"

#include <algorithm>
#include <cmath>

int EstimateRemainingSeconds(const TransferProgress& progress, int received, GpsTime lastPointTime,
                             std::uint64_t now) {
  if (received <= 0) return kRemainingSecondsMax;
  const double elapsedSeconds =
      now > progress.startTick ? static_cast<double>(now - progress.startTick) * 0.001 : 0.0;
  double remaining = 0;
  if (progress.expectedCount > 0) {
    // Example: 1000 expected and 250 received after 20 s gives 750 x 20 / 250 = 60 s.
    remaining =
        (static_cast<double>(progress.expectedCount) - received) * elapsedSeconds / received;
  } else {
    // Signed: a unit whose clock went backwards gives a negative span, which tells nothing.
    const double covered =
        static_cast<double>(lastPointTime) - static_cast<double>(progress.firstPointTime);
    if (covered <= 0) return kRemainingSecondsMax;
    const double left = std::max(0.0, static_cast<double>(progress.firstPointTime) +
                                          progress.flightSpan - static_cast<double>(lastPointTime));
    // Example: with a flight span of 3600, 900 s of track covered in 30 s leaves 2700 x 30 / 900 =
    // 90 s.
    remaining = left * elapsedSeconds / covered;
  }
  // More received than expected, or no elapsed time, gives 0.
  if (!(remaining > 0)) return 0;
  if (remaining >= kRemainingSecondsMax) return kRemainingSecondsMax;
  return static_cast<int>(remaining);
}

int EstimateRemainingSeconds(const GpsAccessBlock& block, int received, GpsTime lastPointTime) {
  return EstimateRemainingSeconds(block.progress, received, lastPointTime, TickCount());
}
