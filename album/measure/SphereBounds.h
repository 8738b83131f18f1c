#pragma once
// Bounds of ellipsoidal distances without measuring them, for the measurers that only need to
// know on which side of a limit a distance lies.

#include "album/track/GpsPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A point on the sphere of radius kR, for bounds of ellipsoidal distances: any ellipsoidal
// distance lies within [0.9944, 1.0046] times the great-circle distance between the same
// latitudes and longitudes on that sphere (the radii of curvature of WGS 84 lie between
// 6335.4 and 6399.6 km), here widened by half a metre.
struct TSphereBounds {
  static constexpr double kR = 6371000;
  double x = 0, y = 0, z = 0;

  TSphereBounds() = default;
  explicit TSphereBounds(const TGpsPoint& p) {
    const double lat = p.latitude * std::numbers::pi / 180;
    const double lon = p.longitude * std::numbers::pi / 180;
    x = std::cos(lat) * std::cos(lon);
    y = std::cos(lat) * std::sin(lon);
    z = std::sin(lat);
  }
  // The great-circle distance [m] to o on the sphere.
  double Arc(const TSphereBounds& o) const {
    const double chord =
        std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) + (z - o.z) * (z - o.z));
    return 2 * kR * std::asin(std::min(1.0, chord / 2));
  }
  static double Least(double arc) { return arc * 0.9944 - 0.5; }
  static double Most(double arc) { return arc * 1.0046 + 0.5; }
};
