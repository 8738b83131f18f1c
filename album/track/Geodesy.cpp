/*
 * Solves geodesic problems on an ellipsoid. One templated Vincenty inverse iteration backs
 * CalcDistance, CalcDistanceLL, VincentyInverse and VincentyDistance. These entry points differ
 * only in whether the caller has already prepared the positions (reduced latitude computed once by
 * PrepareGeoPosition) and whether the azimuth is computed. FastDistanceSqr avoids trigonometry by
 * averaging the squared-degree tables of Datum over the latitude bands between two points.
 * CalcDestination solves the direct problem with a closed series, and AngleDiff and HeadingDiff
 * wrap differences of radian angles.
 */
#include "album/track/Geodesy.h"

#include "album/track/GpsPoint.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180;
constexpr int kMaxIterations = 20;

double Sqr(double x) {
  return x * x;
}

// Vincenty's inverse formula on prepared positions. Both results stay 0 for coincident points
// and when the longitude on the auxiliary sphere has not settled after kMaxIterations rounds.
template <bool kWantAzimuth>
TDistAz Inverse(const TGeoPosition& p1, const TGeoPosition& p2, const TDatum& datum,
                int* iterations) {
  TDistAz result;
  // The counter is reset at once, so *iterations never keeps a caller's old value, whichever path
  // returns.
  if (iterations) *iterations = 0;
  const double f = datum.f;
  const double sinU1 = p1.sinU, cosU1 = p1.cosU, sinU2 = p2.sinU, cosU2 = p2.cosU;
  // The longitude difference in radians is the first guess for lambda, the longitude on the
  // auxiliary sphere.
  const double L = (p2.longitude - p1.longitude) * kDegToRad;

  double lambda = L;
  double previous = 2 * kPi;
  double sinLambda = 0, cosLambda = 0, sinSigma = 0, cosSigma = 0, sigma = 0;
  double cos2Alpha = 0, cos2SigmaM = 0;
  int rounds = 0;
  bool converged = false;
  // Each round derives sigma and alpha from the current lambda and then a new lambda from them.
  // The loop ends when two successive lambdas differ by at most 1e-12 rad, or after 20 rounds.
  while (!converged && rounds < kMaxIterations) {
    ++rounds;
    sinLambda = std::sin(lambda);
    cosLambda = std::cos(lambda);
    sinSigma = std::sqrt(Sqr(cosU2 * sinLambda) + Sqr(cosU1 * sinU2 - sinU1 * cosU2 * cosLambda));
    // For identical positions sinSigma is 0, and the sinAlpha division below would divide by zero.
    // So the zero result returns here, with the rounds counted.
    if (sinSigma < 1e-12) {  // coincident points
      if (iterations) *iterations = rounds;
      return result;
    }
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    cos2SigmaM = cosSigma - 2 * sinU1 * sinU2 / cos2Alpha;
    // On the equator cos2Alpha is 0: the term is 0/0 there (and would poison the sums when a
    // rounding makes it infinite).
    if (!std::isfinite(cos2SigmaM)) cos2SigmaM = 0;
    const double C = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
    previous = lambda;
    lambda = L + (1 - C) * f * sinAlpha *
                     (sigma + C * sinSigma *
                                  (cos2SigmaM + C * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
    // Written so that a lambda that is not a number never counts as settled.
    converged = std::fabs(lambda - previous) <= 1e-12;
  }
  if (iterations) *iterations = rounds;
  // A lambda that is still moving gives the zero result rather than a distance.
  if (!converged) return result;

  const double a = datum.a, b = datum.b;
  // uSq, A and B are the series coefficients that turn the sphere arc sigma, corrected by
  // deltaSigma, into metres on the ellipsoid.
  const double uSq = cos2Alpha * (a * a - b * b) / (b * b);
  const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
  const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
  const double deltaSigma = B * sinSigma *
                            (cos2SigmaM + B / 4 *
                                              (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
                                               B / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) *
                                                   (4 * cos2SigmaM * cos2SigmaM - 3)));
  result.Distance = b * A * (sigma - deltaSigma);
  if constexpr (kWantAzimuth) {
    // With the settled lambda: the one of the last round may still be 1e-12 off, which is a
    // few 1e-9 rad of azimuth on short lines.
    sinLambda = std::sin(lambda);
    cosLambda = std::cos(lambda);
    result.Azimuth = std::atan2(cosU1 * sinLambda, -sinU1 * cosU2 + cosU1 * sinU2 * cosLambda);
  }
  return result;
}

}  // namespace

TGeoPosition PrepareGeoPosition(double latitude, double longitude, const TDatum& datum) {
  // U is the reduced latitude, with tan U = (1 - f) tan(latitude). Only its sine and cosine are
  // kept, so repeated distances from one position skip this step.
  const double U = std::atan((1 - datum.f) * std::tan(latitude * kDegToRad));
  return TGeoPosition{std::sin(U), std::cos(U), longitude};
}

TDistAz VincentyInverse(const TGeoPosition& p1, const TGeoPosition& p2, const TDatum& datum,
                        int* iterations) {
  return Inverse<true>(p1, p2, datum, iterations);
}

double VincentyDistance(const TGeoPosition& p1, const TGeoPosition& p2, const TDatum& datum) {
  // The false instantiation skips the final sin, cos and atan2.
  return Inverse<false>(p1, p2, datum, nullptr).Distance;
}

TDistAz CalcDistance(const TGpsPoint& a, const TGpsPoint& b, const TDatum& datum) {
  return Inverse<true>(PrepareGeoPosition(a.latitude, a.longitude, datum),
                       PrepareGeoPosition(b.latitude, b.longitude, datum), datum, nullptr);
}

TDistAz CalcDistanceLL(const TDatum& datum, double lat2, double lon2, double lat1, double lon1) {
  return Inverse<true>(PrepareGeoPosition(lat1, lon1, datum), PrepareGeoPosition(lat2, lon2, datum),
                       datum, nullptr);
}

double FastDistanceSqr(double lat1, double lon1, double lat2, double lon2) {
  const TDistanceTables& tables = DistanceTables();
  // Band numbers, truncated toward zero. Latitudes beyond the poles are held at +-90.5 degrees
  // so that the walk over the bands stays short (and defined) for any input.
  auto band = [](double lat) {
    const double b = std::trunc(lat * 2);
    // b == b is false only for a NaN, which becomes band 0.
    return b > 181 ? 181 : b < -181 ? -181 : b == b ? static_cast<int>(b) : 0;
  };
  // Example: lat1 = 45.2 and lat2 = 46.1 give bands g = 90 and h = 92, so n = 3 and s = -1. The
  // loop reads latitudes 46.1, 45.6 and 45.1 (table entries 92, 91 and 90) and averages them.
  const int g = band(lat1), h = band(lat2);
  const int n = std::abs(g - h) + 1;
  const int s = (g > h) - (g < h);
  double sumLon = 0, sumLat = 0;
  for (int m = 0; m < n; ++m) {
    // The walk steps from lat2 toward lat1 in half degrees. LookupDegreeKmSqr takes the absolute
    // latitude, so a walk across the equator reads the mirrored bands.
    const double lat = lat2 + m * s / 2.0;
    sumLon += LookupDegreeKmSqr(tables.LonDegreeKmSqr, lat);
    sumLat += LookupDegreeKmSqr(tables.LatDegreeKmSqr, lat);
  }
  const double dLon = lon2 - lon1, dLat = lat2 - lat1;
  // Squared degree differences times squared km per degree give km²: flat-earth Pythagoras with
  // the band averages.
  double result = dLon * dLon * sumLon / n + dLat * dLat * sumLat / n;
  // 1600 km² is (40 km)². Beyond that within a single band, the result is averaged with the
  // estimate from lat1's table entries.
  if (result > 1600 && g == h)
    result = (result + dLon * dLon * LookupDegreeKmSqr(tables.LonDegreeKmSqr, lat1) +
              dLat * dLat * LookupDegreeKmSqr(tables.LatDegreeKmSqr, lat1)) /
             2;
  return result;
}

TLonLat CalcDestination(const TDatum& datum, double azimuth, double distance, double lat,
                        double lon) {
  TLonLat result;
  // The negated test also turns away a NaN distance, which returns longitude 0 and latitude 0.
  if (!(std::fabs(distance) <= 10019148.059)) return result;
  const double a = datum.a, b = datum.b, f = datum.f;
  const double e2 = (a * a - b * b) / (b * b);  // second eccentricity squared
  const double e4 = e2 * e2;
  const double U1 = std::atan((1 - f) * std::tan(lat * kDegToRad));
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
  const double sinAlpha1 = std::sin(azimuth), cosAlpha1 = std::cos(azimuth);
  // k is the sine of the geodesic's azimuth at the equator, constant along the line; it also
  // scales the longitude correction below.
  const double k = sinAlpha1 * cosU1;
  const double g = cosAlpha1 * cosU1;
  const double h = 1 + e2 / 2 * sinU1 * sinU1;
  // sigma0 is the distance as an angle on a sphere of radius b. The series below corrects it for
  // the flattening through m and w.
  const double sigma0 = distance / b;
  const double sin0 = std::sin(sigma0), cos0 = std::cos(sigma0);
  const double w = (1 - k * k) * h;
  const double m = (sin0 * sinU1 * g + cos0 * sinU1 * sinU1) * h;

  const double sigma =
      sigma0 - e2 / 2 * sin0 * m + (e2 / 4 * sin0 * cos0 - e2 / 4 * sigma0) * w +
      5.0 / 8 * e4 * sin0 * cos0 * m * m +
      (5.0 / 32 * e4 * sin0 * cos0 * cos0 * cos0 + 11.0 / 64 * e4 * sigma0 -
       13.0 / 64 * e4 * sin0 * cos0 - 1.0 / 8 * e4 * sigma0 * cos0 * cos0) *
          w * w +
      (1.0 / 4 * e4 * sigma0 * cos0 + 3.0 / 8 * e4 * sin0 - 5.0 / 8 * e4 * sin0 * cos0 * cos0) * m *
          w;
  const double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);

  // Longitude on the auxiliary sphere. Where the path passes the pole (c <= 0) or goes exactly
  // a quarter round, the quadrant comes from both signs.
  const double c = cosU1 * cosSigma - cosAlpha1 * sinU1 * sinSigma;
  const double lambda =
      c < 1e-14 ? std::atan2(sinAlpha1 * sinSigma, c) : std::atan(sinAlpha1 * sinSigma / c);
  const double delta = -f * sigma0 + 3.0 / 2 * f * f * sin0 * m +
                       (3.0 / 4 * f * f * sigma0 - 3.0 / 4 * f * f * sin0 * cos0) * w;

  // The longitude is the start longitude plus the sphere longitude lambda plus k times delta, the
  // flattening correction, converted back to degrees. It is not wrapped into -180..180 here.
  result.Longitude = (lon * kDegToRad + k * delta + lambda) / kDegToRad;
  // The latitude comes from the reduced latitude by dividing tan U2 by (1 - f).
  result.Latitude =
      std::atan((sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1) /
                std::sqrt(k * k + Sqr(cosU1 * cosAlpha1 * cosSigma - sinU1 * sinSigma)) / (1 - f)) /
      kDegToRad;
  return result;
}

double AngleDiff(double a, double b) {
  double d = a - b;
  // Only one 2 pi shift is made. For example, a = 3 and b = -3 give 6, shifted to about -0.283;
  // inputs more than 3 pi apart stay outside [-pi, pi].
  if (d > kPi)
    d -= 2 * kPi;
  else if (d < -kPi)
    d += 2 * kPi;
  return d;
}

double HeadingDiff(double a, double b) {
  // Example: a = -0.1 becomes 6.183 while b = 0.1 stays, so d = 6.083, which is shifted to -0.2.
  // The <= below sends exactly -pi to +pi.
  if (a < 0) a += 2 * kPi;
  if (b < 0) b += 2 * kPi;
  double d = a - b;
  if (d > kPi)
    d -= 2 * kPi;
  else if (d <= -kPi)
    d += 2 * kPi;
  return d;
}
