#pragma once
// Track points in the units' track point types (D300 to D304) and the track header sent on
// upload.

#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace garmin {

// [s] 1024 weeks: old units count their time from a week number that has rolled over once.
constexpr GpsTime kWeekRollover = 619315200;
// 2000-01-01 00:00:00 as a GpsTime: earlier times are taken as rolled over.
constexpr GpsTime kRolloverBefore = 315619200;

// A unit's time as stored: 0x7FFFFFFF and 0xFFFFFFFF become 0, a time before 2000 gets the
// rolled-over 1024 weeks added.
GpsTime FixUnitTime(std::uint32_t time);

// The data size of a track point type, 0 for an unhandled type.
std::size_t TrackPointSize(std::uint16_t type);

// Decodes a track point packet's data of the unit's type: the new-segment flag of D300 to D302
// (always clear for D303 and D304), the fixed time, position, GPS altitude in decimetres (0 for
// D300 and for the units' "no altitude" above 1.0e10 m), the depth of D301 and D302 as it
// comes. False when the data is shorter than the type.
bool DecodeTrackPoint(std::uint16_t type, std::span<const std::uint8_t> data,
                      TrackPointRecord& point);

// A point to upload under track protocol A300, A301 or A302 (13, 21 or 25 bytes): the position
// alone, every other field 0.
std::vector<std::uint8_t> EncodeUploadPoint(std::uint16_t trackProtocol, std::int32_t latitude,
                                            std::int32_t longitude);

// The track header of an A301 upload: display on, colour 0, the name (at most 50 characters)
// and a 0 byte.
std::vector<std::uint8_t> EncodeTrackHeader(std::string_view name);

}  // namespace garmin
