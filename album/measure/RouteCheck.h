#pragma once
// Checking and describing a route attached to a track: its point names, its type and the
// distance it counts, decided with ellipsoidal distances; and the first return of the pilot to
// the take-off.

#include "album/common/RouteType.h"
#include "album/measure/MeasureOptions.h"

#include <QString>

class TGpsPoint;
class TGpsTrack;
class TLocalizationItems;
class TOptions;

// Names the route's points ("S", "2", "3", ..., "F") and decides its type and distance: two
// points are an open distance, three a route via one turn point (ProcThreePoints), five an FAI
// triangle when its sides and gap allow it (the turn point that breaks a rule gets dpth 0),
// any other count a flight via turn points. Stores the result in the route's RouteInfo, except
// for routes of fewer than two points and for other counts whose legs are too short. Without a
// route: (rtNone, 0).
TRouteInfo CheckRoute(TGpsTrack& track, const TMeasureTrackOptions& options);
// After the route's points changed: their map coordinates and legs again, then CheckRoute.
// Nothing without a route.
void RecheckRoute(TGpsTrack& track, const TMeasureTrackOptions& options);

// Type of a route start p1, turn point p2, finish p3: out-and-return when the finish lies just
// inside the return circle, else a flight via a turn point (PPM Livingstone when the finish
// lies before the first return to the take-off and outside the start circle); (rtNone, 0) when
// neither reaches its minimum. Reads the track's FirstPreBackIdx.
TRouteInfo ProcThreePoints(const TGpsTrack& track, const TGpsPoint& p1, const TGpsPoint& p2,
                           const TGpsPoint& p3, const TMeasureTrackOptions& options);

// The index of the last point before the pilot, having left the circle of radius [m] around
// the take-off, first comes back into it; RouteEndIdx when that never happens. Cached in the
// track's FirstPreBackIdx and FirstPreBackRadius. Detects the flight phases first (of an air
// project unless airProject is false) when the track has none. -1 for a track without points.
int CalcFirstPreBackIdx(TGpsTrack& track, double radius, bool airProject = true);

// The text shown for the track's route: type and distance, the points with their positions
// and the legs, lines ended by CR LF; "No XC-Task" without a route. Units and texts come from
// options and translations.
QString RouteDescr(const TGpsTrack& track, TOptions& options, TLocalizationItems& translations);
QString RouteDescr(const TGpsTrack& track);
