#include "album/track/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
}

double LonToX(double longitude) {
  return (longitude + 180) / 360;
}

double LatToY(double latitude) {
  // South of the equator tan phi + 1 / cos phi is a difference of two large numbers that
  // reaches 0 at the pole: the mirror image of the northern value is taken there.
  if (latitude < 0) return 1 - LatToY(-latitude);
  const double phi = std::min(latitude, 90.0) * kPi / 180;
  return (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2;
}

double XToLon(double x) {
  return x * 360 - 180;
}

double YToLat(double y) {
  const double t = kPi - 2 * kPi * y;
  return std::atan((std::exp(t) - std::exp(-t)) / 2) * 180 / kPi;
}
