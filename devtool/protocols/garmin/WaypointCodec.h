#pragma once
// Waypoints in the units' waypoint types: D100 to D104, D107 to D110, D150 to D152, D154, D155.

#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace garmin {

// The symbol of an airport in the 16-bit symbol fields, and of a plain waypoint.
constexpr std::uint16_t kSymbolAirport = 16384;
constexpr std::uint16_t kSymbolWaypoint = 18;

enum class WaypointDecode {
  Ok,
  Bad,           // not a handled type, or shorter than the type
  BadTypeBytes,  // a D109 or D110 whose data type or attribute byte is wrong
};

// Decodes a waypoint packet's data: position; altitude in whole metres (rounded half away from
// zero, 0 outside -20000..20000 and for types without one); identifier (first 6 characters) and
// comment (first 40) in upper case without trailing blanks; the time of a D110 (0 otherwise);
// the airport flag from a 16-bit symbol of 16384.
WaypointDecode DecodeWaypoint(std::uint16_t type, std::span<const std::uint8_t> data,
                              WaypointRecord& waypoint);

// The packet data of a waypoint in the unit's type (empty for an unhandled type). Fixed-length
// identifiers are 6 characters ("A"-"Z", "0"-"9", "-"; anything else a blank; padded with
// blanks), fixed-length comments 40 ("A"-"Z", "0"-"9", blank; anything else "-"). D108 to D110
// carry both as texts with a 0 byte, the altitude as a float [m] and D110 the time; D150 to D155
// the altitude as a 16-bit integer. A 16-bit symbol is 16384 for airports, 18 otherwise.
std::vector<std::uint8_t> EncodeWaypoint(std::uint16_t type, const WaypointRecord& waypoint);

// The identifier as a unit with fixed-length identifiers gets it ("ab_c" gives "AB C  ").
std::string UnitIdentifier(std::string_view id);

}  // namespace garmin
