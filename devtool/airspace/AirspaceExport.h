#pragma once
// The airspaces as other programs show them: a GPX 1.1 file of tracks (one per airspace, with
// Garmin's display colour extension) and a script for a web map (polygons with the encoded
// polyline of their boundary). Names and texts are escaped for where they stand.

#include "devtool/airspace/Airspace.h"
#include "devtool/core/GpsTime.h"

#include <string>
#include <string_view>

// The GPX text of the selected airspaces: metadata with the link and the bounds of all their
// points; each airspace a trk with its name, the display colour "Transparent" and one trkseg
// of the points of AirspaceToPoints at accuracy [m] (ele: the floor [m]; the depth extension
// holds 0). CR LF. Airspaces without points are left out. version: major x 100 + minor, -1 for
// the program's.
std::string AirspacesGpxText(const Airspaces& airspaces, int accuracy, const CalendarTime& now,
                             int version = -1);

// The web-map script of the selected airspaces: the class comments, then per airspace the
// polygon from its encoded boundary, its bounds, altitudes [m], info box and class. CR LF.
std::string AirspacesWebMapText(const Airspaces& airspaces, int accuracy);

// The published polyline encoding of positions [deg]: each value x 1e5 rounded, as a difference
// to the one before, zig-zag signed, in 5-bit groups from the lowest with 0x20 on all but the
// last, each + 63.
std::string EncodePolyline(const std::vector<std::pair<double, double>>& latLon);

// Text inside a single-quoted script string that holds HTML: "&", "<", ">", quotes escaped as
// HTML entities, then backslash and control characters so that the string cannot end early.
std::string ScriptHtmlText(std::string_view text);
