#pragma once
// The record of one track point, shared by every protocol, reader and writer of the device tool.

#include "devtool/core/GpsTime.h"

#include <cstdint>
#include <vector>

// flags: bit 0 is set on the first point of a track segment (a break in the track line before
// this point). The top bit is a scratch mark that a filter may use while it runs; it is clear
// between operations.
constexpr std::int32_t kPointNewSegment = 0x1;

struct TrackPointRecord {
  std::int32_t flags = 0;
  GpsTime time = 0;
  std::uint16_t timeFraction = 0;     // [ms] of the time, from an IGC time-fraction extension
  std::int32_t latitude = 0;          // [semicircles]
  std::int32_t longitude = 0;         // [semicircles]
  std::int32_t gpsAltitude = 0;       // [dm]
  std::int32_t pressureAltitude = 0;  // [m], 0 when the unit gives none
  float depth = 0;                    // depth some units deliver; engine noise in IGC files
};

// A track log: a contiguous array of points.
using TrackPoints = std::vector<TrackPointRecord>;

// Appends a point as the producers fill a log: room for 1000 points first, then doubled when
// full. Returns 0, or -1 when memory ran out (the log is unchanged then).
int AppendTrackPoint(TrackPoints& points, const TrackPointRecord& point);
