#pragma once
// KML waypoint files for GoogleEarth: one folder "Waypoints" with a point placemark per
// waypoint.

#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

// The declaration, a kml element with the KML 2.1 namespace, Document, Folder named
// "Waypoints", per waypoint a Placemark with name (identifier), description (comment) and a
// Point with "%.6f,%.6f,%.6f" (longitude, latitude [deg], altitude [m]); CR LF line ends. Texts
// are converted to UTF-8 and escaped as in GPX files.
std::string BuildKmlWaypointText(std::span<const WaypointRecord> waypoints);

// Reads the point placemarks of a KML text (the nesting and tag rules of the GPX reader,
// without a required declaration), counted from 1: each needs name (identifier rule, never
// asked: "Bad ID for waypoint %d") and Point/coordinates "longitude,latitude[,altitude]"
// ("Bad <coordinates> in waypoint %s" with the name); "Missing tag(s) for waypoint %d" when
// either is absent, "Missing data for waypoint %d" when the coordinates are empty; an empty name
// gives the placemark's number as identifier ("7" for the seventh). description gives the
// comment (cut to 40 characters). Placemarks without a Point (lines, tracks, areas) are no
// waypoints and are passed over. Time = context's now. Gives the number of waypoints, or -1 with
// error (also the texts of WalkXml).
int ParseKmlWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error);

// Writes the file; 0 or -1 after the error box (caption "Save GoogleEarth waypoint file").
int WriteKmlWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints);
