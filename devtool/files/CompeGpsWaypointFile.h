#pragma once
// CompeGPS waypoint files: a datum and a unit line, then a "W" line per waypoint (identifier,
// position in decimal degrees or UTM, date, time, altitude, comment) followed by a "w" line that
// names its symbol.

#include "devtool/core/GpsTime.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

// "G  WGS 84", "U  1", then per waypoint
// "W  %s A %.7f\xBA%c %.7f\xBA%c %d-%s-%d %02d:%02d:%02d %d.000000 %s" (identifier, absolute
// latitude and longitude [deg] with the degree sign byte 0xBA and the hemisphere, today's UTC
// date as day, "JAN".."DEC" and year, the UTC time of now, altitude [m], comment) and
// "w %s,,,,,,,,," with the symbol "Airport" or "Waypoint"; CR LF line ends. The identifier ends
// at a blank: one holding a blank (or a text holding a control character) goes through the
// identifier or comment rule.
std::string BuildCompeGpsWaypointText(std::span<const WaypointRecord> waypoints,
                                      const CalendarTime& now);

// Reads a CompeGPS text. "W" lines: the identifier (upper-cased, cut to six characters), then
// "A" and latitude and longitude as decimal degrees each followed by its hemisphere letter (a
// degree sign of any encoding between them is skipped), or a UTM zone ("32T"), easting and
// northing [m]; then the date ("27-MAR-62" or "9-MAR-2024"; two-digit years from 70 are 19xx,
// the others 20xx), the time (hh:mm:ss), the altitude [m] (rounded) and the comment (the rest,
// cut to 40 characters). A "w" line after it whose symbol begins with "airport" or "airfield"
// in any case marks that waypoint as an airport. Other lines are skipped. A date a GpsTime cannot
// hold gives the time 0. Gives the number of waypoints (0 when there is no "W" line), or -1 with
// error "Bad line %d".
int ParseCompeGpsWaypointText(std::string_view text, Waypoints& waypoints, std::string& error);

// Writes the file (caption of errors "Save waypoint file"); 0 or -1 after the error box.
int WriteCompeGpsWaypoints(const std::string& path, FileCreation creation,
                           std::span<const WaypointRecord> waypoints);
