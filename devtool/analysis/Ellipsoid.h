#pragma once
// The device tool's geodesy on the WGS 84 ellipsoid: the distance of two points (Vincenty's
// inverse method) and the Transverse Mercator series that puts a flight on a plane.

#include "devtool/core/TrackPoint.h"

// The distance [m] from (lat1, lon1) to (lat2, lon2) [rad] by Vincenty's inverse method: the
// iteration stops when the longitude on the auxiliary sphere changes by less than 1e-10 of
// itself, after at most 100 rounds. Coincident points, and points for which the iteration does
// not settle (nearly antipodal ones), give 0.
double EllipsoidDistance(double lat1, double lon1, double lat2, double lon2);
// The same for two track points.
double EllipsoidDistance(const TrackPointRecord& a, const TrackPointRecord& b);

struct PlanePoint {
  double x = 0;  // [m] east of the central meridian
  double y = 0;  // [m] north of the equator
};

// The Transverse Mercator series (as used for UTM) on WGS 84 (first eccentricity squared
// 0.006694379990141317) with the meridian-arc constant 6375585.7452 m, which holds the scale
// factor 0.9996, about centralMeridian [rad]. Accurate to centimetres within a few degrees of
// the central meridian; the series degrades far from it.
PlanePoint TransverseMercator(double latitude, double longitude, double centralMeridian);
