#pragma once
// CompeGPS GEO and UTM waypoint files: a format line, then one line per waypoint with the
// identifier, the position (degrees, minutes and seconds behind the hemisphere letter, or UTM
// zone, easting and northing), the altitude [m] and the comment, " [A]" marking airports.

#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

inline constexpr const char kGeoWaypointHeader[] = "$FormatGEO";
inline constexpr const char kUtmWaypointHeader[] = "$FormatUTM";

// "$FormatGEO", then per waypoint "%-10s%c %02d %02d %02d.%02d    %c %03d %02d %02d.%02d %5d  %s"
// (identifier, latitude and longitude with hundredths of a second, altitude [m], comment) and
// " [A]" for airports; CR LF line ends. The identifier ends at a blank and the comment ends the
// line: an identifier with a blank, a text with a control character, and the comment of a
// turnpoint that ends in "[A]" (which would read back as an airport) go through the identifier
// or comment rule.
std::string BuildGeoWaypointText(std::span<const WaypointRecord> waypoints);

// "$FormatUTM", then per waypoint "%s%*s%02d%c   %07d   %07d  %5d  %s": the identifier padded to
// 9 characters, zone and band of the position's own zone, easting and northing [m] rounded,
// altitude [m], comment; " [A]" for airports. Texts as for GEO files.
std::string BuildUtmWaypointText(std::span<const WaypointRecord> waypoints);

// Reads a GEO text. Line 1 is skipped, blank lines too. Per line: the identifier, the latitude
// and the longitude (ParseHemisphereFirst), the altitude [m] (a whole number; negative becomes
// 0), the rest up to the line end the comment (cut to 40 characters); a comment ending in "[A]"
// in either case marks an airport and loses those three characters. The identifier is the text
// before the first blank that a position follows, so that identifiers with blanks as other
// programs write them ("Golden G") reach the identifier rule (and its question) whole. Time =
// context's now. Gives the number of waypoints, or -1 with error "Bad line %d".
int ParseGeoWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error);

// Reads a UTM text the same way: identifier, zone with band ("32T"), easting and northing [m],
// altitude, comment.
int ParseUtmWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error);

// Write the files (caption of errors "Save waypoint file"); 0 or -1 after the error box.
int WriteGeoWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints);
int WriteUtmWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints);
