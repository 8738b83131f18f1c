#include "album/track/Datum.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsPoint.h"
#include "album/track/MapProjection.h"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

const GeographicLib::Geodesic& Oracle() {
  // The datum's own a and f: its b (6356752.3142) differs from a (1 - f) by 0.05 mm.
  static const GeographicLib::Geodesic geodesic(6378137.0, 1 / 298.257223563);
  return geodesic;
}

// Azimuth difference wrapped into [-pi, pi].
double AzimuthError(double a, double b) {
  return std::remainder(a - b, 2 * kPi);
}

struct TOracleResult {
  double distance, azimuth, arc;  // [m], [rad] at point 2, [deg] on the auxiliary sphere
};
TOracleResult Inverse(double lat1, double lon1, double lat2, double lon2) {
  double s12 = 0, azi1 = 0, azi2 = 0;
  const double arc = Oracle().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
  return {s12, azi2 * kDeg, arc};
}

// Nearly antipodal pairs (within 0.5 degree of arc of the antipode) have an ill-conditioned
// azimuth: the stopping rule of the iteration (1e-12 on the longitude) leaves it a few 1e-9 rad
// off there.
double AzimuthTolerance(double arc) {
  return arc < 179.5 ? 1e-9 : 5e-9;
}

}  // namespace

TEST(Geodesy, DatumsAndTheirNames) {
  const TDatum& wgs = DefaultDatum();
  EXPECT_EQ(wgs.Names, QStringList({"WGS 84", "WGS 1984", "WGS84", "WGS1984"}));
  EXPECT_EQ(wgs.a, 6378137.0);
  EXPECT_EQ(wgs.b, 6356752.3142);
  EXPECT_EQ(wgs.f, 1 / 298.257223563);
  EXPECT_EQ(ED84Datum().Names, QStringList({"ED84"}));
  EXPECT_EQ(ED84Datum().a, 6378388.0);
  EXPECT_EQ(ED84Datum().f, 1.0 / 297);
  EXPECT_EQ(&DefaultDatum(), &wgs);
}

TEST(Geodesy, KnownDistancesAndAzimuths) {
  struct Case {
    const char* what;
    double lat1, lon1, lat2, lon2, distance, azimuth;
  };
  const Case cases[] = {
      {"same point", 47.1, 8.2, 47.1, 8.2, 0, 0},
      {"1 degree east on the equator", 0, 1, 0, 2, 111319.49079327357, kPi / 2},
      {"1 degree west on the equator", 0, 2, 0, 1, 111319.49079327357, -kPi / 2},
      {"due north", 45, 7, 46, 7, 111141.5484, 0},
      {"due south", 46, 7, 45, 7, 111141.5484, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TDistAz r = CalcDistanceLL(DefaultDatum(), c.lat2, c.lon2, c.lat1, c.lon1);
    EXPECT_NEAR(r.Distance, c.distance, 1e-3);
    EXPECT_NEAR(std::fabs(AzimuthError(r.Azimuth, c.azimuth)), 0, 1e-12);
  }
}

TEST(Geodesy, CalcDistanceTakesPointsInOrderAAndB) {
  TGpsPoint a, b;
  a.latitude = 46.5;
  a.longitude = 7.5;
  b.latitude = 46.6;
  b.longitude = 7.7;
  const TDistAz ab = CalcDistance(a, b);
  const TDistAz ll =
      CalcDistanceLL(DefaultDatum(), b.latitude, b.longitude, a.latitude, a.longitude);
  EXPECT_EQ(ab.Distance, ll.Distance);
  EXPECT_EQ(ab.Azimuth, ll.Azimuth);
  const TOracleResult o = Inverse(a.latitude, a.longitude, b.latitude, b.longitude);
  EXPECT_NEAR(ab.Azimuth, o.azimuth, 1e-9);
  const TDistAz ba = CalcDistance(b, a);
  EXPECT_NEAR(ba.Distance, ab.Distance, 1e-6);
  EXPECT_NEAR(ba.Azimuth, Inverse(b.latitude, b.longitude, a.latitude, a.longitude).azimuth, 1e-9);
}

TEST(Geodesy, AgreesWithGeographicLibOnChosenPairs) {
  struct Case {
    const char* what;
    double lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {
      {"1 m", 46.0, 7.0, 46.000009, 7.0},
      {"10 m diagonal", 46.0, 7.0, 46.00006, 7.00009},
      {"1 km", -33.9, 18.4, -33.905, 18.41},
      {"100 km", 51.5, -0.1, 52.3, 0.8},
      {"across the date line", 10, 179.9, 10.1, -179.95},
      {"across the date line, long", -20, 170, -10, -170},
      {"across the equator and meridian 0", -0.5, -0.5, 0.5, 0.5},
      {"near the north pole", 89.9, 0, 89.9, 90},
      {"over the north pole", 89.5, 10, 89.5, -170},
      {"near the south pole", -89.99, 45, -89.98, -135},
      {"pole to equator", 90, 0, 0, 45},
      {"long", 40.6, -73.8, 51.5, -0.5},
      {"quarter of the way round", 0, 0, 45, 90},
      {"along a meridian across the equator", 60, 30, -59.9, 30},
      {"nearly antipodal, 19 iterations", 30, 0, -29, 179},
      {"nearly antipodal, 0.9 degree off", 30, 0, -29.8, 178.5},
      {"nearly antipodal, near the poles", 80, 20, -80.2, -160.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int iterations = 0;
    const TDistAz r =
        VincentyInverse(PrepareGeoPosition(c.lat1, c.lon1), PrepareGeoPosition(c.lat2, c.lon2),
                        DefaultDatum(), &iterations);
    const TOracleResult o = Inverse(c.lat1, c.lon1, c.lat2, c.lon2);
    ASSERT_GT(r.Distance, 0) << "did not converge in " << iterations << " iterations";
    EXPECT_NEAR(r.Distance, o.distance, 1e-3);
    EXPECT_NEAR(AzimuthError(r.Azimuth, o.azimuth), 0, AzimuthTolerance(o.arc));
  }
}

TEST(Geodesy, AgreesWithGeographicLibOnRandomPairs) {
  std::mt19937_64 rng(20240601);
  std::uniform_real_distribution<double> unit(-1, 1), lon(-180, 180);
  auto randomLat = [&] { return std::asin(unit(rng)) / kDeg; };  // uniform on the sphere
  double worstDistance = 0, worstAzimuth = 0, worstAzimuthNearAntipode = 0;
  int converged = 0, nearAntipode = 0;
  for (int i = 0; i < 6000; ++i) {
    const double lat1 = randomLat(), lon1 = lon(rng);
    double lat2 = randomLat(), lon2 = lon(rng);
    if (i % 3 == 0) {  // within about a degree of the antipode
      lat2 = -lat1 + unit(rng);
      lon2 = lon1 + 180 + unit(rng);
    } else if (i % 3 == 1) {  // short lines, up to a few km
      lat2 = std::clamp(lat1 + unit(rng) * 0.03, -90.0, 90.0);
      lon2 = lon1 + unit(rng) * 0.03;
    }
    const TDistAz r = CalcDistanceLL(DefaultDatum(), lat2, lon2, lat1, lon1);
    if (r.Distance == 0) {  // Vincenty did not settle: only nearly antipodal pairs may do that
      ASSERT_EQ(i % 3, 0) << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
      continue;
    }
    ++converged;
    const TOracleResult o = Inverse(lat1, lon1, lat2, lon2);
    const double distanceError = std::fabs(r.Distance - o.distance);
    const double azimuthError = std::fabs(AzimuthError(r.Azimuth, o.azimuth));
    worstDistance = std::max(worstDistance, distanceError);
    if (o.arc < 179.5) {
      worstAzimuth = std::max(worstAzimuth, azimuthError);
    } else {
      ++nearAntipode;
      worstAzimuthNearAntipode = std::max(worstAzimuthNearAntipode, azimuthError);
    }
    ASSERT_LT(distanceError, 1e-3) << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
    ASSERT_LT(azimuthError, AzimuthTolerance(o.arc))
        << lat1 << " " << lon1 << " " << lat2 << " " << lon2;
  }
  EXPECT_GT(converged, 4500);
  std::cout << "[ oracle   ] " << converged << " converged pairs: worst distance error "
            << worstDistance * 1000 << " mm, worst azimuth error " << worstAzimuth
            << " rad; within 0.5 degree of the antipode (" << nearAntipode << " pairs) "
            << worstAzimuthNearAntipode << " rad\n";
}

TEST(Geodesy, AntipodalPairsThatDoNotSettleGiveZero) {
  struct Case {
    double lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {{0, 0, 0, 180}, {0, 0, 0.5, 179.7}, {40, 10, -40, -170}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat2 << " " << c.lon2);
    const TDistAz r = CalcDistanceLL(DefaultDatum(), c.lat2, c.lon2, c.lat1, c.lon1);
    EXPECT_EQ(r.Distance, 0);
    EXPECT_EQ(r.Azimuth, 0);
  }
}

TEST(Geodesy, PairThatSettlesInTheLastIterationKeepsItsDistance) {
  const double lat1 = -78.106070689874855, lon1 = 113.67287050179669;
  const double lat2 = 78.17742585530975, lon2 = 293.56728224824684;
  int iterations = 0;
  const TDistAz r = VincentyInverse(PrepareGeoPosition(lat1, lon1), PrepareGeoPosition(lat2, lon2),
                                    DefaultDatum(), &iterations);
  ASSERT_EQ(iterations, 20);
  const TOracleResult o = Inverse(lat1, lon1, lat2, lon2);
  EXPECT_NEAR(r.Distance, o.distance, 1e-3);
  EXPECT_NEAR(AzimuthError(r.Azimuth, o.azimuth), 0, 5e-9);
}

TEST(Geodesy, InputsThatAreNotNumbersGiveZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const TDistAz r : {CalcDistanceLL(DefaultDatum(), nan, 0, 0, 0),
                          CalcDistanceLL(DefaultDatum(), 0, nan, 0, 0)}) {
    EXPECT_EQ(r.Distance, 0);
    EXPECT_EQ(r.Azimuth, 0);
  }
}

TEST(Geodesy, DestinationAndBackReturnTheDistance) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> unit(-1, 1), lon(-180, 180), azimuth(-kPi, kPi);
  struct Case {
    double distance, bound;  // [m]
  };
  for (const Case c : {Case{10e3, 0.005}, Case{100e3, 0.05}, Case{1000e3, 0.5}}) {
    double worst = 0;
    for (int i = 0; i < 3000; ++i) {
      const double lat = std::asin(unit(rng)) / kDeg, lon1 = lon(rng), az = azimuth(rng);
      const TLonLat end = CalcDestination(DefaultDatum(), az, c.distance, lat, lon1);
      const double back =
          CalcDistanceLL(DefaultDatum(), end.Latitude, end.Longitude, lat, lon1).Distance;
      worst = std::max(worst, std::fabs(back - c.distance));
      // The series and the direct solution land in the same place.
      double lat2 = 0, lon2 = 0, miss = 0;
      Oracle().Direct(lat, lon1, az / kDeg, c.distance, lat2, lon2);
      Oracle().Inverse(lat2, lon2, end.Latitude, end.Longitude, miss);
      ASSERT_LT(miss, c.bound) << lat << " " << lon1 << " " << az;
    }
    EXPECT_LT(worst, c.bound);
    std::cout << "[ oracle   ] destination and back over " << c.distance / 1000
              << " km: worst error " << worst * 1000 << " mm\n";
  }
}

TEST(Geodesy, DestinationKeepsTheQuadrantOverThePoleAndWestward) {
  struct Case {
    const char* what;
    double lat, lon, azimuthDeg, distance;
  };
  const Case cases[] = {
      {"over the north pole", 80, 10, 0, 2000e3},
      {"over the south pole", -85, -100, 180, 1500e3},
      {"east, a quarter round", 0, 0, 90, 10019000},
      {"west, a quarter round", 0, 0, -90, 10019000},
      {"north-west, far", 30, 50, -45, 9000e3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLonLat end =
        CalcDestination(DefaultDatum(), c.azimuthDeg * kDeg, c.distance, c.lat, c.lon);
    double lat2 = 0, lon2 = 0, miss = 0;
    Oracle().Direct(c.lat, c.lon, c.azimuthDeg, c.distance, lat2, lon2);
    Oracle().Inverse(lat2, lon2, end.Latitude, end.Longitude, miss);
    EXPECT_LT(miss, 2.0) << end.Latitude << " " << end.Longitude;
  }
}

TEST(Geodesy, DestinationBeyondAQuarterMeridianIsZero) {
  for (double distance :
       {10019148.06, -10019148.06, 2e7, std::numeric_limits<double>::quiet_NaN()}) {
    const TLonLat end = CalcDestination(DefaultDatum(), 0.3, distance, 45, 7);
    EXPECT_EQ(end.Longitude, 0);
    EXPECT_EQ(end.Latitude, 0);
  }
  const TLonLat atLimit = CalcDestination(DefaultDatum(), 0, 10019148.059, -45, 7);
  double lat2 = 0, lon2 = 0;
  Oracle().Direct(-45, 7, 0, 10019148.059, lat2, lon2);
  EXPECT_NEAR(atLimit.Latitude, lat2, 1e-5);
  EXPECT_NEAR(atLimit.Longitude, 7, 1e-9);
}

TEST(Geodesy, DistanceTables) {
  const TDistanceTables& t = DistanceTables();
  for (int i = 0; i <= 176; ++i) {
    const double lat = i * 0.5 + 0.00001;
    const double alongKm = Inverse(lat, 1, lat, 2).distance / 1000;
    const double acrossKm = Inverse(lat, 1, lat + 1, 1).distance / 1000;
    EXPECT_NEAR(t.LonDegreeKmSqr[static_cast<std::size_t>(i)] / (alongKm * alongKm), 1, 1e-9) << i;
    EXPECT_NEAR(t.LatDegreeKmSqr[static_cast<std::size_t>(i)] / (acrossKm * acrossKm), 1, 1e-9)
        << i;
  }
  EXPECT_NEAR(std::sqrt(t.LonDegreeKmSqr[0]), 111.3195, 1e-4);  // a degree on the equator
  for (int i = 177; i < DistanceTableSize; ++i) {
    EXPECT_EQ(t.LonDegreeKmSqr[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(t.LatDegreeKmSqr[static_cast<std::size_t>(i)], 0);
  }
  EXPECT_EQ(LookupDegreeKmSqr(t.LonDegreeKmSqr, -60.2), t.LonDegreeKmSqr[120]);
  EXPECT_EQ(LookupDegreeKmSqr(t.LonDegreeKmSqr, 90.5), t.LonDegreeKmSqr[0]);  // band 181
  EXPECT_EQ(LookupDegreeKmSqr(t.LonDegreeKmSqr, std::numeric_limits<double>::quiet_NaN()),
            t.LonDegreeKmSqr[0]);
}

TEST(Geodesy, FastDistanceIsCloseToTheEllipsoidalOne) {
  struct Case {
    const char* what;
    double lat1, lon1, lat2, lon2, relTolerance;
  };
  const Case cases[] = {
      {"short, mid latitude", 46.5, 7.5, 46.52, 7.53, 0.003},
      {"one band, 50 km (averaged ends)", 46.1, 7.0, 46.4, 7.6, 0.005},
      {"several bands north", 45.0, 7.0, 47.5, 7.2, 0.003},
      {"several bands south", -20.0, -50.0, -22.2, -49.0, 0.003},
      {"across the equator", -0.7, 30.0, 0.8, 30.5, 0.003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double exact = CalcDistanceLL(DefaultDatum(), c.lat2, c.lon2, c.lat1, c.lon1).Distance;
    const double fast = std::sqrt(FastDistanceSqr(c.lat1, c.lon1, c.lat2, c.lon2)) * 1000;
    EXPECT_NEAR(fast / exact, 1, c.relTolerance) << fast << " vs " << exact;
  }
  // The tables end at 88.5 degrees: further north east-west distances read as 0.
  EXPECT_EQ(FastDistanceSqr(89.0, 0.0, 89.0, 1.0), 0);
  // Latitudes beyond the poles keep the walk over the bands short and give a number.
  EXPECT_TRUE(std::isfinite(FastDistanceSqr(120, 0, -1000, 1)));
}

TEST(Geodesy, AngleAndHeadingDifferences) {
  struct Case {
    double a, b, angleDiff, headingDiff;
  };
  const Case cases[] = {
      {kPi - 0.1, -kPi + 0.1, -0.2, -0.2},
      {-0.1, 0.1, -0.2, -0.2},
      {0.1, -0.1, 0.2, 0.2},
      {1.0, 0.5, 0.5, 0.5},
      {-kPi + 0.1, kPi - 0.1, 0.2, 0.2},
      {kPi, 0, kPi, kPi},
      {0, kPi, -kPi, kPi},  // heading difference of -pi is taken as +pi
      {-kPi / 2, kPi / 2, -kPi, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " - " << c.b);
    EXPECT_NEAR(AngleDiff(c.a, c.b), c.angleDiff, 1e-12);
    EXPECT_NEAR(HeadingDiff(c.a, c.b), c.headingDiff, 1e-12);
  }
}

TEST(Geodesy, MapCoordinates) {
  EXPECT_EQ(LatToY(0), 0.5);
  EXPECT_EQ(LonToX(-180), 0);
  EXPECT_EQ(LonToX(180), 1);
  EXPECT_EQ(LonToX(0), 0.5);
  EXPECT_NEAR(LatToY(85.05112878), 0, 1e-9);  // the top of the square map
  EXPECT_NEAR(LatToY(-85.05112878), 1, 1e-9);
  for (double lat = -89.5; lat <= 89.5; lat += 0.25)
    EXPECT_NEAR(YToLat(LatToY(lat)), lat, 1e-9) << lat;
  for (double lon = -180; lon <= 180; lon += 7.5)
    EXPECT_NEAR(XToLon(LonToX(lon)), lon, 1e-12);
  // The poles and beyond: finite, and south mirrors north.
  for (double lat : {90.0, -90.0, 95.0, -1000.0})
    EXPECT_TRUE(std::isfinite(LatToY(lat))) << lat;
  EXPECT_EQ(LatToY(-90), 1 - LatToY(90));
  EXPECT_EQ(LatToY(-30), 1 - LatToY(30));
  EXPECT_EQ(YToLat(-1e6), 90);
  EXPECT_EQ(YToLat(1e6), -90);
}
