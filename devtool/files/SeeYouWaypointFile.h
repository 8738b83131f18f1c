#pragma once
// SeeYou waypoint files (.cup): a heading line, then one comma-separated line per waypoint with
// the name in double quotes, the code, country, position as "ddmm.mmm" with hemisphere letters,
// elevation with its unit and the style; a line beginning with "-----" ends the waypoints (task
// lines follow it).

#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

inline constexpr const char kSeeYouHeading[] =
    "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc";

// The heading, then per waypoint "\"%s\",%s,,%02d%02d.%03d%c,%03d%02d.%03d%c,%d.0m,%d,,,,": the
// comment as name (the identifier when the comment is empty), the identifier as code, latitude
// and longitude, elevation [m], style 2 for airports and 1 otherwise; CR LF line ends. The name
// is quoted, so it may hold commas; the format has no escape for a double quote inside it: a
// name holding one (or a control character) goes through the comment rule. A code holding a
// comma or double quote goes through the identifier rule.
std::string BuildSeeYouWaypointText(std::span<const WaypointRecord> waypoints);

// Reads a SeeYou text: line 1 (the heading) is skipped, blank lines and lines beginning with "*"
// too; a line beginning with "-----" ends the waypoints. Fields are separated by commas outside
// double quotes; at least six are needed. The name (quotes removed, cut to 40 characters)
// becomes the comment, the code the identifier (quotes removed, upper-cased, cut to six
// characters; an empty code takes the name through the identifier rule). Latitude and
// longitude by ParseDdmmWithLetter; elevation with the unit "m" or "ft" (feet x 0.3048) in
// either case, no unit meaning metres, empty meaning 0, rounded; style 2 or 5 marks an
// airport. UTF-8 texts are converted to single-byte text. Time = context's now. Gives the
// number of waypoints, or -1 with error "Bad line %d".
int ParseSeeYouWaypointText(std::string_view text, const WaypointReadContext& context,
                            Waypoints& waypoints, std::string& error);

// Writes the file (caption of errors "Save waypoint file"); 0 or -1 after the error box.
int WriteSeeYouWaypoints(const std::string& path, FileCreation creation,
                         std::span<const WaypointRecord> waypoints);
