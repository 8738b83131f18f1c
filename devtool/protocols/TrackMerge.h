#pragma once
// Flights downloaded one by one joined into one track log in time order, as every instrument
// family that reads several flights in one transfer does.

#include "devtool/core/TrackPoint.h"

#include <string>

// The longest pause between two joined flights [s].
constexpr std::uint32_t kMergeGapMax = 3600;

// How a flight that lies over the log is reported.
enum class OverlapText {
  Times,     // "Overlapping tracks (%08X,%08X)(%08X,%08X)": first and last times of log and track
  StartStop  // "Overlapping track start/stop times"
};

// Joins track to log: after the collected points (the track's first point then continues the
// line) or before them (the collected first point continues), at most 3600 s apart. Gives an
// empty text, or the error: "Time gap between tracks greater than 3600 s", or the overlap text.
// log is unchanged after an error.
std::string MergeFlights(TrackPoints& log, TrackPoints& track,
                         OverlapText overlap = OverlapText::Times);
