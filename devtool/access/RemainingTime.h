#pragma once
// The remaining time of a download, for "Track position % (%m %s)" style texts.

#include "devtool/access/GpsAccessBlock.h"

#include <cstdint>

constexpr int kRemainingSecondsMax = 5999;

// Seconds left [s], 0 to kRemainingSecondsMax. With the record count announced (expectedCount
// > 0): (expected - received) x elapsed / received. Otherwise from the track time: the part of
// the flight span not yet received x elapsed / the part received. kRemainingSecondsMax while
// nothing has been received, or no track time has passed yet. now is the TickCount [ms].
int EstimateRemainingSeconds(const TransferProgress& progress, int received, GpsTime lastPointTime,
                             std::uint64_t now);
// The same for the block's progress at this moment.
int EstimateRemainingSeconds(const GpsAccessBlock& block, int received, GpsTime lastPointTime);
