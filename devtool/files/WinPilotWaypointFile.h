#pragma once
// WinPilot waypoint files (.dat): comma-separated lines with the waypoint number, position as
// "D:MM.mmm" with hemisphere letters, altitude, attributes ("A" for airports), name and
// comment. No heading.

#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

// Per waypoint "%d,%d:%02d.%03d%c,%d:%02d.%03d%c,%d,%c,%s,%s": number from 1, latitude and
// longitude, altitude [m], "A" for airports or "T", the identifier and the comment, each cut to
// 12 characters; CR LF line ends. The format cannot quote: a text holding a comma (or a control
// character) goes through the identifier or comment rule.
std::string BuildWinPilotWaypointText(std::span<const WaypointRecord> waypoints);

// Reads a WinPilot text; blank lines and lines beginning with "*" are skipped. Each line needs
// six comma-separated fields: field 1 gives the identifier (upper-cased, cut to six
// characters), fields 2 and 3 latitude and longitude as "D:MM.mmm" or "D:MM:SS" (optionally with
// a fraction) followed by the hemisphere letter, field 4 the altitude (a number, optionally
// followed by "M" for metres or "F" for feet), field 5 the attributes (an "A" among them marks
// an airport), field 6 the comment (cut to 40 characters). Time = context's now. Gives the number
// of waypoints, or -1 with error "Bad line %d".
int ParseWinPilotWaypointText(std::string_view text, const WaypointReadContext& context,
                              Waypoints& waypoints, std::string& error);

// Writes the file (caption of errors "Save waypoint file"); 0 or -1 after the error box.
int WriteWinPilotWaypoints(const std::string& path, FileCreation creation,
                           std::span<const WaypointRecord> waypoints);
