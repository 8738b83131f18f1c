#pragma once
// Distances, azimuths and destinations on the ellipsoid, and differences of angles. Latitudes
// and longitudes are degrees (positive north and east), distances metres, azimuths radians
// clockwise from north in (-pi, pi].

#include "album/track/Datum.h"

class TGpsPoint;

struct TDistAz {
  double Distance = 0;  // [m]
  double Azimuth = 0;   // [rad] of the geodesic at the end point, in the direction of travel
};

// Vincenty's inverse solution from a to b. Never fails: coincident points and pairs for which
// the iteration does not settle within 20 rounds (nearly antipodal points) give distance 0 and
// azimuth 0, which callers take as "no distance".
TDistAz CalcDistance(const TGpsPoint& a, const TGpsPoint& b, const TDatum& datum = DefaultDatum());
// The same from point 1 (lat1, lon1) to point 2 (lat2, lon2); note that point 2 comes first.
TDistAz CalcDistanceLL(const TDatum& datum, double lat2, double lon2, double lat1, double lon1);

// A position prepared for many distance computations: the sine and cosine of its reduced
// latitude. Distances from prepared positions equal those of CalcDistance bit for bit.
struct TGeoPosition {
  double sinU = 0;
  double cosU = 1;
  double longitude = 0;  // [deg]
};
TGeoPosition PrepareGeoPosition(double latitude, double longitude,
                                const TDatum& datum = DefaultDatum());
// From p1 to p2. iterations, when given, receives the rounds used (0 for coincident points).
TDistAz VincentyInverse(const TGeoPosition& p1, const TGeoPosition& p2,
                        const TDatum& datum = DefaultDatum(), int* iterations = nullptr);
// Only the distance [m] (the azimuth is not computed).
double VincentyDistance(const TGeoPosition& p1, const TGeoPosition& p2,
                        const TDatum& datum = DefaultDatum());

// Approximate squared distance [km²] from the latitude tables of DefaultDatum (flat earth per
// half-degree band). Understates distances near the poles, where the tables hold 0.
double FastDistanceSqr(double lat1, double lon1, double lat2, double lon2);

struct TLonLat {
  double Longitude = 0;  // [deg]
  double Latitude = 0;   // [deg]
};
// End point after distance [m] along azimuth [rad] from (lat, lon), by a non-iterative series.
// Beyond 10019148.059 m (a quarter meridian) the result is longitude 0, latitude 0.
TLonLat CalcDestination(const TDatum& datum, double azimuth, double distance, double lat,
                        double lon);

// a - b [rad], moved once by 2 pi into [-pi, pi] when outside.
double AngleDiff(double a, double b);
// a - b [rad] of two headings: negative headings are first taken as heading + 2 pi; the result
// lies in (-pi, pi].
double HeadingDiff(double a, double b);
