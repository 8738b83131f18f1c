/*
 * Edits a track's route from map interaction: hit-testing route points on screen, finding the
 * nearest track point, choosing where a new turnpoint goes, and moving, inserting or removing
 * points. The editing functions work on owner.Route, creating or dropping it as needed. Every
 * change that leaves a route ends with RecheckRoute, so names, legs and the route check follow it.
 */
#include "album/maps/RouteEdit.h"

#include "album/maps/MapView.h"
#include "album/measure/RouteCheck.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <cmath>
#include <cstdlib>

namespace maps {

int RoutePointAt(const TGpsTrack& route, const TMapView& view, int X, int Y) {
  for (int i = 0; i < route.Points.Count(); ++i) {
    const TGpsPoint& p = route.Points[i];
    // The test runs in screen pixels through the view's transform of calcX and calcY, an 11 x 11
    // pixel square; the first hit wins, so overlapping points give the lower index.
    if (std::abs(view.x2scrX(p.calcX) - X) <= 5 && std::abs(view.y2scrY(p.calcY) - Y) <= 5)
      return i;
  }
  return -1;
}

int NearestTrackPoint(const TGpsTrack& track, double lon, double lat) {
  int best = -1;
  double bestD = 0;
  for (int i = 0; i < track.Points.Count(); ++i) {
    const TGpsPoint& p = track.Points[i];
    // Squared differences in degrees are only compared, never rooted; the strict test below keeps
    // the first of equal distances.
    const double d = (p.longitude - lon) * (p.longitude - lon) + (p.latitude - lat) * (p.latitude - lat);
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return best;
}

int TurnpointInsertIndex(const TGpsTrack& route, double lon, double lat) {
  const int n = route.Points.Count();
  int after = -1;
  double smallest = 1000;
  for (int i = 0; i + 1 < n; ++i) {
    const TGpsPoint& a = route.Points[i];
    const TGpsPoint& b = route.Points[i + 1];
    // Azimuth arriving at the new point from a, and leaving it towards b.
    const double in = CalcDistanceLL(DefaultDatum(), lat, lon, a.latitude, a.longitude).Azimuth;
    const double out = CalcDistanceLL(DefaultDatum(), b.latitude, b.longitude, lat, lon).Azimuth;
    // A new point lying on the leg itself makes both azimuths equal and the bend 0, so that leg
    // wins.
    const double bend = std::fabs(AngleDiff(out, in));
    if (bend < smallest) {
      smallest = bend;
      after = i;
    }
  }
  // Example: with 3 points and the smallest bend on leg 1 -> 2, after is 1 and the point goes in
  // at index 2; with fewer than two points the loop never runs and n is returned.
  return after < 0 ? n : after + 1;
}

bool MoveRoutePoint(TGpsTrack& owner, int index, double lon, double lat, bool snap,
                    const TMeasureTrackOptions& options) {
  if (!owner.Route || index < 0 || index >= owner.Route->Points.Count()) return false;
  // Both checks come before any write, so a rejected move leaves the point as it was; NaN fails
  // isfinite.
  if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180 || std::fabs(lat) > 90)
    return false;
  TGpsPoint& p = owner.Route->Points[index];
  p.longitude = lon;
  p.latitude = lat;
  // -1 marks a point tied to no track point; a successful snap overwrites it.
  p.idx = -1;
  if (snap) {
    const int nearest = NearestTrackPoint(owner, lon, lat);
    if (nearest >= 0) {
      // The snap target comes from the track's own points (owner.Points), not from the route.
      const TGpsPoint& t = owner.Points[nearest];
      p.longitude = t.longitude;
      p.latitude = t.latitude;
      p.altitude = t.altitude;
      p.idx = nearest;
    }
  }
  RecheckRoute(owner, options);
  return true;
}

int AddTurnpoint(TGpsTrack& owner, double lon, double lat, const TMeasureTrackOptions& options) {
  // A new route starts empty, so the insert below gives it its single point at index 0.
  if (!owner.Route) owner.Route = std::make_unique<TGpsTrack>();
  const int at = TurnpointInsertIndex(*owner.Route, lon, lat);
  auto point = std::make_unique<TGpsPoint>();
  point->longitude = lon;
  point->latitude = lat;
  point->idx = -1;
  // release hands the point to the list; until then make_unique owns it.
  owner.Route->Points.Insert(at, point.release());
  RecheckRoute(owner, options);
  return at;
}

bool RemoveRoutePoint(TGpsTrack& owner, int index, bool trackRoute,
                      const TMeasureTrackOptions& options) {
  if (!owner.Route || index < 0 || index >= owner.Route->Points.Count()) return false;
  // A track's route is not cut below two points: it goes whole, RouteInfo is reset and no recheck
  // follows.
  if (trackRoute && owner.Route->Points.Count() == 2) {
    owner.Route.reset();
    owner.RouteInfo = {};
    return true;
  }
  owner.Route->Points.Delete(index);
  RecheckRoute(owner, options);
  return true;
}

}  // namespace maps
