/*
 * Converts positions given in radians to and from UTM on WGS 84, picks band letters and zone
 * numbers, and measures great-circle distances on the FAI sphere. ToUtm takes the band from the
 * latitude and, unless a valid zone is passed, the zone from the position. It then projects with
 * TransverseMercator about that zone's central meridian and adds the false easting and northing.
 * FromUtm reverses this with a footpoint-latitude series, and it decides the hemisphere from the
 * band letter alone, so the band and the northing must belong together.
 */
#include "devtool/waypoints/Utm.h"

#include "devtool/analysis/Ellipsoid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kE2 = 0.006694379990141317;  // first eccentricity squared of WGS 84
constexpr double kScaledA = 6375585.7452;     // [m] semi-major axis x scale factor 0.9996
constexpr double kFalseEasting = 500000;
constexpr double kFalseNorthing = 10000000;

double CentralMeridian(int zone) {
  // Zone 32 gives 32 x 6 - 183 = 9 degrees, zone 1 gives -177 and zone 60 gives 177.
  return (zone * 6 - 183) * kDegree;
}

}  // namespace

char UtmBandLetter(double latitudeDegrees) {
  if (latitudeDegrees < -80) return 'B';
  if (latitudeDegrees >= 84) return 'Y';
  if (latitudeDegrees >= 72) return 'X';
  static constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVW";
  // For latitude 47.5, (47.5 + 80) / 8 = 15.9 floors to 15, which is "T". The clamp keeps the
  // index within the 19 letters.
  const int band = static_cast<int>(std::floor((latitudeDegrees + 80) / 8));
  return kBands[std::clamp(band, 0, 18)];
}

int UtmZoneNumber(double latitudeDegrees, double longitudeDegrees) {
  const char band = UtmBandLetter(latitudeDegrees);
  const double lon = longitudeDegrees;
  if (band == 'V' && lon >= 3 && lon < 12) return 32;
  if (band == 'X' && lon >= 0 && lon < 42) {
    if (lon < 9) return 31;
    if (lon < 21) return 33;
    if (lon < 33) return 35;
    return 37;
  }
  // For longitude 8.5, 8.5 / 6 + 30 = 31.42 floors to 31, so the zone is 32. Longitude 180 would
  // give 61, which is cut back to 60.
  const double zone = std::floor(lon / 6 + 30) + 1;
  // NaN and absurd longitudes land inside the range too.
  if (!(zone >= 1)) return 1;
  return zone > 60 ? 60 : static_cast<int>(zone);
}

UtmPosition ToUtm(double latitude, double longitude, int zone) {
  UtmPosition p;
  const double latitudeDegrees = latitude / kDegree;
  p.band = UtmBandLetter(latitudeDegrees);
  // Any zone outside 1..60, 0 included, falls back to the position's own zone.
  p.zone = zone >= 1 && zone <= 60 ? zone : UtmZoneNumber(latitudeDegrees, longitude / kDegree);
  const PlanePoint plane = TransverseMercator(latitude, longitude, CentralMeridian(p.zone));
  p.easting = kFalseEasting + plane.x;
  // At latitude 0 the band is "N" and no false northing is added, which matches FromUtm's band
  // test.
  p.northing = plane.y + (latitude < 0 ? kFalseNorthing : 0);
  return p;
}

LatLon FromUtm(const UtmPosition& position) {
  constexpr double e2 = kE2, e4 = e2 * e2, e6 = e4 * e2;
  constexpr double ep2 = e2 / (1 - e2);
  const double x = position.easting - kFalseEasting;
  // Bands "B" through "M" compare below or equal to "M", so they take off the southern false
  // northing.
  const double y = position.northing - (position.band <= 'M' ? kFalseNorthing : 0);
  // The footpoint latitude: the latitude whose meridian arc is y.
  const double mu = y / (kScaledA * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
  const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                      (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
                      (151 * e1_3 / 96) * std::sin(6 * mu) + (1097 * e1_4 / 512) * std::sin(8 * mu);
  const double sinPhi = std::sin(phi1), cosPhi = std::cos(phi1), tanPhi = std::tan(phi1);
  const double C1 = ep2 * cosPhi * cosPhi;
  const double T1 = tanPhi * tanPhi;
  const double w = std::sqrt(1 - e2 * sinPhi * sinPhi);
  const double N1 = kScaledA / w;
  const double R1 = kScaledA * (1 - e2) / (w * w * w);
  // D is the easting distance in units of the prime-vertical radius at the footpoint. The latitude
  // and longitude series below are powers of it.
  const double D = x / N1;
  const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
  LatLon result;
  result.latitude =
      phi1 - (N1 * tanPhi / R1) *
                 (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D4 / 24 +
                  (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D6 / 720);
  result.longitude = CentralMeridian(position.zone) +
                     (D - (1 + 2 * T1 + C1) * D3 / 6 +
                      (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D5 / 120) /
                         cosPhi;
  return result;
}

double FaiSphereDistance(double lat1, double lon1, double lat2, double lon2) {
  const double cosine =
      std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(lon2 - lon1);
  // Besides coincident points, this also keeps the arc cosine away from rounding just above 1.
  if (cosine >= 1) return 0;
  // Rounding can push the term below -1 near antipodes, where the arc cosine has no value.
  return kFaiSphereRadius * std::acos(std::max(cosine, -1.0));
}
