#pragma once
// The waypoint lines of Top Navigator and XC Trainer units ("TPT" records), read and written:
//   <identifier> <second field> TPT <N|S> <deg> <min> <sec> <E|W> <deg> <min> <sec> <altitude> m
// separated by single blanks after blank collapsing. The identifier is its first 6 characters
// with trailing "_" removed (units pad it with "_"); the second field is not read.

#include "devtool/waypoints/WaypointRecord.h"

#include <string>
#include <string_view>

namespace topnav {

enum class WaypointLine { Skipped, Waypoint, End };

// One received line (without CR LF): End for "@EOF"; Skipped for an empty line, a comment
// (";"), an empty identifier or a line that does not fit; Waypoint with waypoint filled.
WaypointLine ParseWaypointLine(std::string_view line, WaypointRecord& waypoint);

// The line of a waypoint as it is sent, with CR LF: the identifier padded to 6 characters with
// "_", the comment as the second field (blanks made "_", "_" when empty, made safe for a line),
// the position in whole arc seconds, the altitude in whole metres (negative as 0).
std::string WaypointLineText(const WaypointRecord& waypoint);

}  // namespace topnav
