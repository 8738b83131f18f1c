#include "devtool/analysis/Ellipsoid.h"

#include "devtool/core/Semicircles.h"

#include <cmath>

namespace {

constexpr double kA = 6378137.0;              // [m] semi-major axis
constexpr double kF = 1.0 / 298.257223563;    // flattening
constexpr double kB = kA * (1 - kF);          // [m] semi-minor axis
constexpr double kE2 = 0.006694379990141317;  // first eccentricity squared
constexpr double kScaledA = 6375585.7452;     // [m] 0.9996 x semi-major axis
constexpr int kMaxIterations = 100;
constexpr double kRelativeChange = 1e-10;

}  // namespace

double EllipsoidDistance(double lat1, double lon1, double lat2, double lon2) {
  const double L = lon2 - lon1;
  const double U1 = std::atan((1 - kF) * std::tan(lat1));
  const double U2 = std::atan((1 - kF) * std::tan(lat2));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  double lambda = L;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  bool settled = false;
  for (int i = 0; i < kMaxIterations; ++i) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    const double t1 = cosU2 * sinLambda;
    const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
    sinSigma = std::sqrt(t1 * t1 + t2 * t2);
    if (sinSigma == 0) return 0;  // coincident points
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
    const double C = kF / 16 * cos2Alpha * (4 + kF * (4 - 3 * cos2Alpha));
    const double previous = lambda;
    lambda = L + (1 - C) * kF * sinAlpha *
                     (sigma + C * sinSigma *
                                  (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    if (std::fabs(lambda - previous) <= kRelativeChange * std::fabs(lambda)) {
      settled = true;
      break;
    }
  }
  if (!settled || !std::isfinite(lambda)) return 0;
  const double u2 = cos2Alpha * (kA * kA - kB * kB) / (kB * kB);
  const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
  const double deltaSigma = B * sinSigma *
                            (cos2SigmaM + B / 4 *
                                              (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                                               B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                                   (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return kB * A * (sigma - deltaSigma);
}

double EllipsoidDistance(const TrackPointRecord& a, const TrackPointRecord& b) {
  return EllipsoidDistance(SemicirclesToRadians(a.latitude), SemicirclesToRadians(a.longitude),
                           SemicirclesToRadians(b.latitude), SemicirclesToRadians(b.longitude));
}

PlanePoint TransverseMercator(double latitude, double longitude, double centralMeridian) {
  constexpr double e2 = kE2, e4 = kE2 * kE2, e6 = e4 * kE2;
  constexpr double ep2 = kE2 / (1 - kE2);
  const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
  const double tanPhi = std::tan(latitude);
  const double N = kScaledA / std::sqrt(1 - e2 * sinPhi * sinPhi);
  const double T = tanPhi * tanPhi;
  const double C = ep2 * cosPhi * cosPhi;
  const double A = (longitude - centralMeridian) * cosPhi;
  const double M =
      kScaledA * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * latitude -
                  (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * latitude) +
                  (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * latitude) -
                  (35 * e6 / 3072) * std::sin(6 * latitude));
  const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
  PlanePoint p;
  p.x = N * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A5 / 120);
  p.y = M + N * tanPhi *
                (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                 (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A6 / 720);
  return p;
}
