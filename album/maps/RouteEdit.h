#pragma once
// Editing a route on the map: finding the route point under the cursor, moving a point
// (snapped to the nearest track point when asked), inserting a turnpoint where it bends the
// route least, and removing a point. Every change renames the points, recomputes the legs and
// checks the route (type and distance) again.

#include "album/measure/MeasureOptions.h"

class TGpsTrack;
class TGpsPoint;

namespace maps {

class TMapView;

// Index of the first point of route within 5 pixels of (X, Y) in both axes, -1 when none.
int RoutePointAt(const TGpsTrack& route, const TMapView& view, int X, int Y);

// Index of the track point nearest to (lon, lat) by (dlon^2 + dlat^2) in degrees; -1 without
// points.
int NearestTrackPoint(const TGpsTrack& track, double lon, double lat);

// Where a new point at (lon, lat) goes into route: after the point i of the leg i -> i + 1 for
// which the bend |AngleDiff(azimuth Pi -> new, azimuth new -> Pi+1)| is smallest; the index
// the new point takes. A route of fewer than two points gets it appended.
int TurnpointInsertIndex(const TGpsTrack& route, double lon, double lat);

// Moves point `index` of owner's route to (lon, lat). snap (a track's route): the point takes
// the position, altitude and index of the nearest point of owner; otherwise its idx becomes
// -1. Gives false (nothing moved) for an index outside the route or a position outside the
// map.
bool MoveRoutePoint(TGpsTrack& owner, int index, double lon, double lat, bool snap,
                    const TMeasureTrackOptions& options);

// Inserts a turnpoint at (lon, lat) into owner's route (TurnpointInsertIndex); gives its index.
// A track without a route gets one with this single point.
int AddTurnpoint(TGpsTrack& owner, double lon, double lat, const TMeasureTrackOptions& options);

// Removes point `index` of owner's route; false when the index lies outside the route. A
// track's two-point route (trackRoute) is deleted as a whole.
bool RemoveRoutePoint(TGpsTrack& owner, int index, bool trackRoute,
                      const TMeasureTrackOptions& options);

}  // namespace maps
