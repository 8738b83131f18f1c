#include "devtool/analysis/SpeedAnalysis.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/DownloadFilters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kMetresPerDegree = 111132.0;  // of latitude at 45 degrees

// count points walking north at metresPerSecond, one a second, climbing 0.5 m/s.
TrackPoints Walk(int count, double metresPerSecond) {
  TrackPoints points;
  for (int i = 0; i < count; ++i) {
    TrackPointRecord p;
    p.time = 500000 + i;
    p.latitude = DegreesToSemicircles(45 + i * metresPerSecond / kMetresPerDegree);
    p.longitude = DegreesToSemicircles(6);
    p.gpsAltitude = 10000 + 5 * i;
    points.push_back(p);
  }
  points[0].flags = kPointNewSegment;
  return points;
}

}  // namespace

TEST(SpeedFilter, DropsASpikeAndKeepsTheRest) {
  TrackPoints points = Walk(100, 1.5);
  points[50].longitude += DegreesToSemicircles(5000 / kMetresPerDegree);  // 5 km off the path
  const TrackPoints before = points;
  const TrackPointFilter filter = RemoveSpeedSpikes;  // plugs into the download filters
  ASSERT_EQ(filter(points), 99);
  for (int i = 0; i < 99; ++i) {
    const int original = i < 50 ? i : i + 1;
    EXPECT_EQ(points[i].time, before[original].time) << i;
    EXPECT_EQ(points[i].flags, before[original].flags) << i;  // the mark is gone
  }

  // Fewer than 20 points are left alone, spike or not.
  TrackPoints short_ = Walk(19, 1.5);
  short_[9].longitude += DegreesToSemicircles(0.1);
  EXPECT_EQ(RemoveSpeedSpikes(short_), 19);

  // 1 km every second: the limit is 301 m/s and no step is below it, so nothing is kept.
  TrackPoints fast = Walk(30, 1000);
  EXPECT_EQ(RemoveSpeedSpikes(fast), 0);
  for (const TrackPointRecord& p : fast)
    EXPECT_EQ(p.flags & 0x80000000u, 0u);
}

TEST(WindowStatistics, CoverTheLastSecondsInsideTheSegment) {
  TrackPoints points = Walk(200, 2);
  points[100].flags |= kPointNewSegment;
  double speed = -1, climb = -1;

  // A full window: 2 m/s is 7.2 km/h over 10 s and over 60 s; climbing 0.5 m/s.
  ASSERT_EQ(WindowSpeed(points, 90, speed, 10), 0);
  EXPECT_NEAR(speed, 7.2, 0.01);
  ASSERT_EQ(WindowSpeedAndClimb60(points, 90, speed, climb), 0);
  EXPECT_NEAR(speed, 7.2, 0.01);
  EXPECT_NEAR(climb, 0.5, 1e-3);

  // 30 s into a segment: the distance of those 30 s times 0.06, the other half standing still.
  ASSERT_EQ(WindowSpeedAndClimb60(points, 130, speed, climb), 0);
  double metres = 0;
  for (int i = 101; i <= 130; ++i)
    metres += EllipsoidDistance(points[i - 1], points[i]);
  EXPECT_NEAR(speed, metres * 0.06, 1e-9);
  EXPECT_NEAR(climb, (points[130].gpsAltitude - points[100].gpsAltitude) * 0.001666667, 1e-9);

  // The first point of a segment has nothing behind it; an index outside the track fails.
  ASSERT_EQ(WindowSpeedAndClimb60(points, 100, speed, climb), 0);
  EXPECT_EQ(speed, 0);
  EXPECT_EQ(climb, 0);
  EXPECT_EQ(WindowSpeed(points, 200, speed, 10), -1);

  // A leg that crosses the window's start counts in proportion: points 7 s apart.
  TrackPoints sparse = Walk(20, 2);
  for (std::size_t i = 0; i < sparse.size(); ++i)
    sparse[i].time = 500000 + 7 * static_cast<GpsTime>(i);
  ASSERT_EQ(WindowSpeed(sparse, 19, speed, 10), 0);
  EXPECT_NEAR(speed,
              (EllipsoidDistance(sparse[18], sparse[19]) +
               EllipsoidDistance(sparse[17], sparse[18]) * 3 / 7) *
                  3.6 / 10,
              1e-9);
  ASSERT_EQ(WindowSpeedAndClimb60(sparse, 19, speed, climb), 0);
  EXPECT_NEAR(climb, (5 * 8 + 5 * 4.0 / 7) * 0.001666667, 1e-9);  // 60 s = 8 legs + 4/7 of one

  // A point at the time of the one before adds nothing.
  TrackPoints doubled = Walk(100, 2);
  TrackPointRecord copy = doubled[80];
  copy.gpsAltitude += 300;
  doubled.insert(doubled.begin() + 81, copy);
  double speedDoubled, climbDoubled;
  ASSERT_EQ(WindowSpeedAndClimb60(doubled, 99, speedDoubled, climbDoubled), 0);
  ASSERT_EQ(WindowSpeedAndClimb60(points, 98, speed, climb), 0);
  EXPECT_NEAR(speedDoubled, speed, 1e-9);
  EXPECT_NEAR(climbDoubled, climb, 1e-9);
}
