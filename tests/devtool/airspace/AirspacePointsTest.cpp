// Boundaries as points: chords within the accuracy, the counts of the rules, identifiers,
// dropped and closing points.

#include "devtool/airspace/AirspacePoints.h"
#include "devtool/airspace/OpenAirFile.h"
#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

double Lat(const WaypointRecord& w) {
  return SemicirclesToRadians(w.latitude);
}
double Lon(const WaypointRecord& w) {
  return SemicirclesToRadians(w.longitude);
}
double DistanceTo(const WaypointRecord& w, double latDeg, double lonDeg) {
  return EllipsoidDistance(Lat(w), Lon(w), latDeg * kDegree, lonDeg * kDegree);
}

Airspace Parse(std::string_view text) {
  Airspaces list;
  std::string error;
  EXPECT_EQ(ParseOpenAirText(text, list, error), 1) << error;
  return list.empty() ? Airspace{} : list[0];
}

}  // namespace

TEST(AirspaceToPoints, ArcOfNinetyDegreesAtTenKilometresHasEightChordsWithinTheAccuracy) {
  // 10 km = 10000 / 1852.185 NM; int((pi/2) / sqrt(8 x 50 / 10000)) + 1 = 8 chords.
  const Airspace a = Parse("AC C\nAN Arc\nV X=47 N 8 E\nDA " +
                           std::to_string(10000 / kOpenAirNauticalMile) + ",0,90\n");
  Waypoints points;
  // 9 points of the arc and the first again to close it.
  ASSERT_EQ(AirspaceToPoints(a, 0, 50, 1234, points), 10);
  EXPECT_EQ(points.front().latitude, points.back().latitude);
  EXPECT_EQ(points.front().longitude, points.back().longitude);
  for (int i = 0; i < 9; ++i) {
    // On the circle (the plane's scale factor aside) and clockwise from north to east.
    EXPECT_NEAR(DistanceTo(points[i], 47, 8), 10000, 15) << i;
    if (i > 0) {
      EXPECT_GT(points[i].longitude, points[i - 1].longitude);
      EXPECT_LT(points[i].latitude, points[i - 1].latitude);
    }
    EXPECT_EQ(points[i].time, 1234u);
  }
  // The middle of each chord is no farther than the accuracy inside the arc.
  for (int i = 0; i + 1 < 9; ++i) {
    const double midLat = (Lat(points[i]) + Lat(points[i + 1])) / 2;
    const double midLon = (Lon(points[i]) + Lon(points[i + 1])) / 2;
    EXPECT_GT(EllipsoidDistance(midLat, midLon, 47 * kDegree, 8 * kDegree), 10000 - 50 - 15);
  }
  // Counter-clockwise the same arc goes the long way round.
  const Airspace back = Parse("AC C\nAN Arc\nV D=-\nV X=47 N 8 E\nDA " +
                              std::to_string(10000 / kOpenAirNauticalMile) + ",0,90\n");
  ASSERT_GT(AirspaceToPoints(back, 0, 50, 0, points), 20);
  EXPECT_LT(points[1].longitude, points[0].longitude);
}

TEST(AirspaceToPoints, CirclesAreRingsAndIdentifiersCountAirspacesAndPoints) {
  const struct {
    double radius;  // [m]
    int accuracy;
  } rings[] = {{5 * 1852.185, 10}, {5000, 50}, {200, 1}, {20000, 1000}};
  for (const auto& r : rings) {
    Airspace a;
    AirspaceSegment c;
    c.type = SegmentType::Circle;
    c.latitude = -33.9;
    c.longitude = 151.2;
    c.radius = r.radius;
    AirspaceSegment ignored;  // after a circle nothing else counts
    a.segments = {c, ignored};
    Waypoints points;
    const int n = static_cast<int>(std::sqrt(r.radius / r.accuracy) * 2.22 + 0.5);
    ASSERT_EQ(AirspaceToPoints(a, 27, r.accuracy, 0, points), n + 1) << r.radius;
    EXPECT_EQ(points.front().latitude, points.back().latitude);
    for (const WaypointRecord& p : points) EXPECT_NEAR(DistanceTo(p, -33.9, 151.2), r.radius, r.radius * 0.002);
    EXPECT_EQ(points[0].identifier, "CBBAAA");
    if (points.size() > 27) {
      EXPECT_EQ(points[27].identifier, "CBBABB");
    }
  }
  Airspace big;
  big.segments.resize(700);
  for (int i = 0; i < 700; ++i) big.segments[i].latitude = i * 0.001;
  Waypoints points;
  ASSERT_EQ(AirspaceToPoints(big, 0, 10, 0, points), 701);
  EXPECT_EQ(points[677].identifier, "CAABAB");
}

TEST(AirspaceToPoints, ClosePointsAreDroppedAndTooFewFail) {
  Waypoints points = {WaypointRecord{}};
  EXPECT_EQ(AirspaceToPoints(Airspace{}, 0, 10, 0, points), -1);
  EXPECT_TRUE(points.empty());
  // Points 5 m apart collapse into one: too few.
  const Airspace close = Parse("AC C\nAN X\nDP 47:00:00 N 8 E\nDP 47:00:00.1 N 8 E\n");
  EXPECT_EQ(AirspaceToPoints(close, 0, 10, 0, points), -1);
  // A closed polygon is not closed again; an open one is.
  const Airspace closed =
      Parse("AC C\nAN X\nDP 47 N 8 E\nDP 47:10 N 8 E\nDP 47:10 N 8:10 E\nDP 47 N 8 E\n");
  EXPECT_EQ(AirspaceToPoints(closed, 0, 10, 0, points), 4);
  const Airspace open = Parse("AC C\nAN X\nDP 47 N 8 E\nDP 47:10 N 8 E\nDP 47:10 N 8:10 E\n");
  EXPECT_EQ(AirspaceToPoints(open, 0, 10, 0, points), 4);
  EXPECT_EQ(points[3].latitude, points[0].latitude);
  EXPECT_EQ(points[3].longitude, points[0].longitude);
  EXPECT_EQ(points[3].identifier, "CAAAAD");
  const TrackPoints outline = AirspaceOutline(points, 100);
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_EQ(outline[0].flags, kPointNewSegment);
  EXPECT_EQ(outline[3].time, 115u);
  EXPECT_EQ(outline[2].latitude, points[2].latitude);
}
