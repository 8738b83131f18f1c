#include "devtool/analysis/Ellipsoid.h"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <cmath>
#include <numbers>
#include <random>

namespace {
constexpr double kDeg = std::numbers::pi / 180;
}

TEST(Ellipsoid, DistanceAgreesWithGeographicLib) {
  const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    const double lat1 = 80 * unit(random), lon1 = 180 * unit(random);
    // Flight-sized pairs first, then pairs up to a quarter of the globe apart.
    const double spread = i < 1000 ? 0.5 : 40;
    const double lat2 = std::clamp(lat1 + spread * unit(random), -89.0, 89.0);
    const double lon2 = lon1 + spread * unit(random);
    double expected;
    geodesic.Inverse(lat1, lon1, lat2, lon2, expected);
    const double ours = EllipsoidDistance(lat1 * kDeg, lon1 * kDeg, lat2 * kDeg, lon2 * kDeg);
    EXPECT_NEAR(ours, expected, 1e-3 + expected * 1e-10)
        << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
  }
  EXPECT_EQ(EllipsoidDistance(0.8, 0.1, 0.8, 0.1), 0);
  // Nearly antipodal points, for which the iteration does not settle, give 0.
  EXPECT_EQ(EllipsoidDistance(0, 0, 0.5 * kDeg, 179.7 * kDeg), 0);
}

TEST(Ellipsoid, TransverseMercatorAgreesWithGeographicLibNearTheMeridian) {
  const GeographicLib::TransverseMercator utm(6378137, 1 / 298.257223563, 0.9996);
  for (double lat = -70; lat <= 70; lat += 7) {
    for (double dlon = -3; dlon <= 3; dlon += 0.5) {
      const double meridian = 10;
      double x, y;
      utm.Forward(meridian, lat, meridian + dlon, x, y);
      const PlanePoint p =
          TransverseMercator(lat * kDeg, (meridian + dlon) * kDeg, meridian * kDeg);
      EXPECT_NEAR(p.x, x, 0.05) << lat << " " << dlon;
      EXPECT_NEAR(p.y, y, 0.05) << lat << " " << dlon;
    }
  }
}
