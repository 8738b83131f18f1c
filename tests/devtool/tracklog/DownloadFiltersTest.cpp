#include "devtool/tracklog/DownloadFilters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

TrackPoints Points(std::initializer_list<std::pair<GpsTime, std::int32_t>> timeAndMetres) {
  TrackPoints points;
  for (auto [t, m] : timeAndMetres) {
    TrackPointRecord p;
    p.time = 1000000 + t;
    p.gpsAltitude = m * 10;
    p.latitude = static_cast<std::int32_t>(points.size());  // the original index
    points.push_back(p);
  }
  return points;
}

TrackPoints AtTimes(std::initializer_list<GpsTime> times) {
  TrackPoints points;
  for (GpsTime t : times)
    points.push_back(Points({{t, 0}})[0]);
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i].latitude = static_cast<int>(i);
  return points;
}

// The original indices of the points kept.
std::vector<int> Kept(const TrackPoints& points, int count) {
  std::vector<int> kept;
  for (int i = 0; i < count; ++i)
    kept.push_back(points[i].latitude);
  return kept;
}

}  // namespace

TEST(TimestampFilter, KeepsEveryPointNotEarlierThanTheLastKept) {
  struct Case {
    TrackPoints points;
    int reversals, first;
    std::vector<int> kept;
  };
  const Case cases[] = {
      {AtTimes({10, 20, 15, 20, 30}), 1, 2, {0, 1, 3, 4}},  // equal times are kept
      {AtTimes({10, 30, 20, 25, 40}), 2, 2, {0, 1, 4}},
      {AtTimes({10, 20, 30}), 0, -1, {0, 1, 2}},
      {AtTimes({30, 10}), 1, 1, {0}},
      {AtTimes({}), 0, -1, {}},
  };
  for (Case c : cases) {
    int first = 99;
    EXPECT_EQ(CountTimeReversals(c.points, &first), c.reversals);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(Kept(c.points, RemoveTimeReversals(c.points)), c.kept);
  }
}

TEST(VarioFilter, DropsPointsClimbingTooFastAndKeepsTheReference) {
  // Limit 10 m/s. 30 m in 2 s is dropped; the next point is compared with the same reference:
  // 30 m in 4 s passes and becomes the reference. A point at the reference's time is dropped,
  // as are a fast descent and a climb of exactly the limit.
  TrackPoints points =
      Points({{0, 100}, {2, 130}, {4, 130}, {4, 131}, {6, 100}, {6, 150}, {8, 130}});
  EXPECT_EQ(Kept(points, RemoveClimbOutliers(points, 10)), (std::vector<int>{0, 2, 6}));

  TrackPoints off = Points({{0, 0}, {1, 500}});
  EXPECT_EQ(RemoveClimbOutliers(off, 0), 2);
}

namespace {
TrackPoints gSpeedFilterSaw;
int RecordingSpeedFilter(std::span<TrackPointRecord> points) {
  gSpeedFilterSaw.assign(points.begin(), points.end());
  points[0] = points.back();  // keeps only the last point
  return 1;
}
int EmptyingSpeedFilter(std::span<TrackPointRecord>) {
  return 0;
}
}  // namespace

TEST(ApplyDownloadFilters, RunsTheEnabledFiltersInOrder) {
  // A time reversal at index 2 (also a vario outlier against index 1) and a climb at index 4.
  const TrackPoints original =
      Points({{0, 100}, {10, 100}, {5, 300}, {20, 100}, {21, 200}, {30, 100}});
  TrackLogSettings settings;
  settings.downloadFilter = true;
  settings.timestampFilter = true;
  settings.varioFilter = 10;
  settings.speedFilter = true;

  TrackPoints points = original;
  gSpeedFilterSaw.clear();
  DownloadFilterResult r = ApplyDownloadFilters(points, settings, RecordingSpeedFilter);
  EXPECT_EQ(Kept(gSpeedFilterSaw, int(gSpeedFilterSaw.size())), (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(Kept(points, int(points.size())), (std::vector<int>{5}));
  EXPECT_EQ(r.removed, 5);
  EXPECT_FALSE(r.keptUnfiltered);

  settings.speedFilter = false;
  points = original;
  gSpeedFilterSaw.clear();
  r = ApplyDownloadFilters(points, settings, RecordingSpeedFilter);
  EXPECT_TRUE(gSpeedFilterSaw.empty());
  EXPECT_EQ(r.removed, 2);

  settings.downloadFilter = false;  // the master switch
  points = original;
  r = ApplyDownloadFilters(points, settings, RecordingSpeedFilter);
  EXPECT_EQ(points.size(), original.size());
  EXPECT_EQ(r.removed, 0);
}

TEST(ApplyDownloadFilters, NeverLeavesAnEmptyLog) {
  const TrackPoints original = Points({{0, 100}, {10, 100}, {20, 100}});
  TrackLogSettings settings;
  settings.downloadFilter = true;
  settings.varioFilter = 10;
  TrackPoints points = original;
  const DownloadFilterResult r = ApplyDownloadFilters(points, settings, EmptyingSpeedFilter);
  EXPECT_TRUE(r.keptUnfiltered);
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(Kept(points, int(points.size())), (std::vector<int>{0, 1, 2}));
}
