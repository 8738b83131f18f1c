#pragma once
// Flights downloaded one by one joined into one track log in time order.

#include "devtool/core/TrackPoint.h"

#include <string>

namespace flymaster {

// The longest pause between two joined flights [s].
constexpr std::uint32_t kMergeGapMax = 3600;

// Joins track to log: after the collected points (the track's first point then continues the
// line) or before them (the collected first point continues), at most 3600 s apart. Gives an
// empty text, or the error: "Time gap between tracks greater than 3600 s", "Overlapping tracks
// (%08X,%08X)(%08X,%08X)" with the first and last times of log and of track. log is unchanged
// after an error.
std::string MergeTrack(TrackPoints& log, TrackPoints& track);

}  // namespace flymaster
