#pragma once
// An airspace's boundary as an ordered list of points: arcs and circles become chords no farther
// than the segment accuracy from the curve. Used by the uploads to Garmin units (one track log
// per airspace), the exports and "Show CTR as waypoints". Pure: the caller decides where the
// points go (the main window's track log is replaced only by the command that shows them).

#include "devtool/airspace/Airspace.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

// Points closer than this to the one before are dropped [m].
constexpr double kAirspacePointSpacing = 10;

// The points of airspace number (from 0) at accuracy [m, at least 1]:
// - a first segment that is a circle (or a "DA" arc over 360 degrees) makes a ring of
//   n = int(sqrt(radius / accuracy) x 2.22 + 0.5) steps (n + 1 points, the last on the first),
//   the rest of the airspace is not used;
// - otherwise each point gives one point and each arc its chords: in the UTM plane of its
//   centre's zone, int(swept angle / sqrt(8 x accuracy / larger radius)) + 1 chords (at least
//   2), the radius changing linearly from start to end;
// - a point within kAirspacePointSpacing of the one before is dropped; the first is appended
//   again when the last is farther than that from it.
// Each point is a waypoint with time now, altitude 0, the airspace's name (cut to 40) as
// comment and the identifier "C" + two letters of the number + three letters of the point's
// index ("CAAAAB" is point 1 of airspace 0). Gives the count, or -1 (out empty) for an airspace
// without segments or with fewer than 2 points.
int AirspaceToPoints(const Airspace& airspace, int number, int accuracy, GpsTime now,
                     Waypoints& out);

// The outline as a track log to look at: one segment, times 5 s apart from start, no altitudes.
TrackPoints AirspaceOutline(const Waypoints& points, GpsTime start);
