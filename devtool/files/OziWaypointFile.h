#pragma once
// OziExplorer waypoint files: four header lines, then one comma-separated line per waypoint
// with the position in decimal degrees, the time as days since 1899-12-30 and the altitude in
// feet. The album receives downloaded waypoints in this form and sends them in it.

#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

inline constexpr const char kOziWaypointHeader[] = "OziExplorer Waypoint File";

// The text of the file, CR LF line ends: "OziExplorer Waypoint File Version 1.0", "WGS 84",
// "Reserved 2", "Reserved 3", then per waypoint
// "%4d,%-14s,%11.6f,%11.6f,%.7f,0, 1, 3, 0, 65535,%-40s, 0, 0, 0, %d": number from 1,
// identifier, latitude, longitude [deg], time as days (time / 86400 + 32873), comment, altitude
// [ft] (metres x 3.28084 rounded half away from zero). Fields are comma-separated and cannot
// quote: an identifier or comment holding a comma (or a control character) is written through
// the identifier or comment rule.
std::string BuildOziWaypointText(std::span<const WaypointRecord> waypoints);

// Reads the text of a file. Lines 1 to 4 are skipped, blank lines too; per line: field 2 the
// identifier (identifier rule, the question when context has one), fields 3 and 4 latitude and
// longitude [deg] (strictly inside +-90 and +-180), field 5 the day number (empty or 0: now;
// below 32873 taken as 32873), field 6 the symbol (an unsigned number, dropped), fields 7 to 10
// present, field 11 the comment (comment rule), field 15 the altitude [ft] (-777: none; negative
// results become 0). Fields 11 to 15 may be missing: the comment is empty then and the altitude
// 0 unless all of 12 to 15 are there. Gives the number of waypoints (those answered "No" left
// out), or -1 with error "Bad line %d" (lines counted from 1).
int ParseOziWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error);

// Writes waypoints as the file path. Gives 0, or -1 after the error box (caption "Save waypoint
// file").
int WriteOziWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints);
