#pragma once
// GPX 1.1 waypoint files: the GPX header of the device tool's track files with the bounds of the
// waypoints, then one "wpt" element per waypoint.

#include "devtool/core/GpsTime.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

// The text of the file, CR LF line ends: the declaration, the gpx element (GPX 1.1 namespace
// and schema location, creator "Navdrop %d.%02d" of version), metadata with the maker's link,
// now (UTC) and the bounds of the waypoints, then per waypoint
// "  <wpt lat=\"%.6f\" lon=\"%.6f\">" with ele ("%.1f" [m]), time (as
// "%d-%02d-%02dT%02d:%02d:%02d", without a zone), name (identifier), cmt and desc (both the
// comment), sym "Dot" and, for airports, type "Airport"; then "</gpx>". Texts are converted to
// UTF-8 and escaped ("&", "<",
// ">", '"'); a text holding a control character XML cannot carry goes through the comment rule
// (identifier rule). version: major x 100 + minor, -1 for the program's version.
std::string BuildGpxWaypointText(std::span<const WaypointRecord> waypoints, const CalendarTime& now,
                                 int version = -1);

// Reads the waypoints of a GPX text: the declaration, nesting and tag rules of the GPX track
// reader; every gpx/wpt (counted from 1) needs lat and lon ("Missing position data for
// waypoint %d" when it has neither, "Missing/bad latitude data in waypoint %d",
// "Missing/bad longitude data in waypoint %d") and name ("Missing name data for waypoint %d";
// the identifier rule with the question of context: "Bad ID for waypoint %d"); ele [m]
// ("Bad height data for waypoint %d") and time ("Bad time data for waypoint %d"; context's now
// when absent) are optional; cmt, or desc when cmt is absent or empty, gives the comment (cut
// to 40 characters); type "AIRPORT" in any case marks an airport. Element texts are decoded
// (entity and character references, UTF-8 to single-byte text). Gives the number of waypoints,
// or -1 with error (also the texts of WalkXml).
int ParseGpxWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error);

// Writes the file; 0 or -1 after the error box (caption "Save GPX waypoint file").
int WriteGpxWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints);
