#include "TrackTestSupport.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using tracktest::AddFix;
using tracktest::TPath;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

std::unique_ptr<TGpsTrack> TrackOf(const std::vector<double>& altitudes,
                                   const std::vector<quint32>& times, double metresApart = 10) {
  auto track = std::make_unique<TGpsTrack>();
  double lat = 46, lon = 7;
  for (std::size_t k = 0; k < altitudes.size(); ++k) {
    AddFix(*track, lat, lon, altitudes[k], times[k]);
    GeographicLib::Geodesic::WGS84().Direct(lat, lon, 0, metresApart, lat, lon);
  }
  return track;
}

}  // namespace

TEST(TrackValues, OnePointTrack) {
  TGpsTrack track;
  AddFix(track, 46.5, 7.5, 812, 1000);
  tracktest::Compute(track);
  const TGpsPoint& p = track.Points[0];
  EXPECT_EQ(p.calcAltitude, 812.5);
  EXPECT_EQ(p.calcHorizSpeed, 0);
  EXPECT_EQ(p.calcVertSpeed, 0);
  EXPECT_EQ(track.AvgDistanceToPrev, -5);
  EXPECT_EQ(track.ProjectedDistance, 0);
  EXPECT_EQ(track.LinearDistance, 0);
  EXPECT_EQ(track.LinearSpeed, 0);
  EXPECT_EQ(track.StartHeight, 812.5);
  EXPECT_EQ(track.HeightDiff, 0);
  EXPECT_EQ(track.ProjectedGlide, 1000000);
  EXPECT_EQ(track.LinearGlide, 1000000);
  EXPECT_EQ(track.Duration, 0);
  tracktest::ExpectAllFinite(track);
}

TEST(TrackValues, DeQuantisedAltitude) {
  struct Case {
    const char* what;
    std::vector<double> altitudes;
    std::vector<quint32> times;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"toward the middle of the next metre", {100, 100, 101}, {0, 1, 2}, {100.5, 101, 101.5}},
      {"held inside the metre read", {100, 100, 110}, {0, 1, 2}, {100.5, 101, 110.5}},
      {"no time between the neighbours", {100, 103, 104}, {5, 5, 5}, {100.5, 103, 104}},
      {"uneven steps", {100, 102, 106}, {0, 1, 3}, {100.5, 102.5, 106.5}},
      // Point 1 lies before point 0: no time has passed for it, it keeps the previous value.
      {"time running backwards", {100, 100, 110}, {10, 5, 20}, {100.5, 100.5, 110.5}},
      {"below sea level", {-500, -500, -499}, {0, 1, 2}, {-499.5, -499, -498.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto track = TrackOf(c.altitudes, c.times);
    track->CalculateValues();
    for (std::size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_DOUBLE_EQ(track->Points[static_cast<int>(k)].calcAltitude, c.expected[k]) << k;
  }
}

TEST(TrackValues, VerticalSpeedUsesTheTimeFromThePreviousPoint) {
  // c = 100.5, 102.5, 106.5: slopes 2 and 4 m/s, both taken over the first second.
  auto track = TrackOf({100, 102, 106}, {0, 1, 3});
  track->CalculateValues();
  EXPECT_DOUBLE_EQ(track->Points[1].calcVertSpeed, std::tan((std::atan(2.0) + std::atan(4.0)) / 2));
  EXPECT_EQ(track->Points[0].calcVertSpeed, 0);
  EXPECT_EQ(track->Points[2].calcVertSpeed, track->Points[1].calcVertSpeed);
  // 10 m in one second, then 10 m in two.
  EXPECT_NEAR(track->Points[0].calcHorizSpeed, 10, 1e-6);
  EXPECT_NEAR(track->Points[1].calcHorizSpeed, 5, 1e-6);
  EXPECT_EQ(track->Points[2].calcHorizSpeed, track->Points[1].calcHorizSpeed);
}

TEST(TrackValues, NoTimeBetweenPointsGivesZeroSpeeds) {
  struct Case {
    const char* what;
    std::vector<quint32> times;
  };
  for (const Case& c : {Case{"same time", {100, 100, 101}}, Case{"backwards", {100, 90, 101}}}) {
    SCOPED_TRACE(c.what);
    auto track = TrackOf({500, 520, 540}, c.times, 50);
    track->CalculateValues();
    EXPECT_EQ(track->Points[0].calcHorizSpeed, 0);
    EXPECT_EQ(track->Points[1].calcVertSpeed, 0);
    EXPECT_EQ(track->Points[2].calcVertSpeed, 0);  // copied from the point before
    EXPECT_EQ(track->Points[2].calcHorizSpeed, track->Points[1].calcHorizSpeed);
    EXPECT_GT(track->Points[1].calcHorizSpeed, 0);
  }
}

TEST(TrackValues, SpacingBinsAndDistances) {
  // Spacings of 4, 14 and 2000 m fall into the bins 1, 2 and 101.
  TGpsTrack track;
  TPath(track, 46, 7, 500, 0).Move(1, 4, 90).Move(1, 14, 90).Move(1, 2000, 90);
  track.CalculateDistToPrev();
  EXPECT_DOUBLE_EQ(track.AvgDistanceToPrev, ((1 + 2 + 101) / 4.0 - 0.5) * 10);
  EXPECT_NEAR(track.ProjectedDistance, 2018, 1e-6);
  EXPECT_EQ(track.Points[0].distanceToPrev, 0);
  EXPECT_EQ(track.Points[0].heading, 0);
  EXPECT_NEAR(track.Points[3].distanceToPrev, 2000, 1e-6);
  EXPECT_NEAR(track.Points[3].heading, kPi / 2, 1e-3);  // east, bent by the meridians
  track.CalculateDistToPrev();                          // again: the sums start over
  EXPECT_NEAR(track.ProjectedDistance, 2018, 1e-6);

  TGpsTrack empty;
  empty.ProjectedDistance = 5;
  empty.CalculateDistToPrev();
  EXPECT_EQ(empty.ProjectedDistance, 0);
  EXPECT_EQ(empty.AvgDistanceToPrev, 0);
}

TEST(TrackValues, DistancesAreThoseOfCalcDistanceBetweenThePoints) {
  // A wandering track with a pause in one place: every stored distance and azimuth equals the
  // one CalcDistance gives for its pair of points, taken in the same order.
  TGpsTrack track;
  TPath(track, -33.9, 18.4, 30, 0)
      .Move(5, 12, 10, 1)
      .Stand(3)
      .Turn(12, 25, 40, 15, 0.5)
      .Move(4, 300, 200, -3);
  for (TGpsPoint& p : track.Points)
    p.linDist.fill(-1);  // "left as it was" shows as -1
  track.CalculateValues();
  const int n = track.Points.Count();
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(testing::Message() << "point " << k);
    const TGpsPoint& p = track.Points[k];
    EXPECT_EQ(p.startDistance, CalcDistance(track.Points[0], p).Distance);
    if (k > 0) {
      const TDistAz fromPrev = CalcDistance(track.Points[k - 1], p);
      EXPECT_EQ(p.distanceToPrev, fromPrev.Distance);
      EXPECT_EQ(p.calcDistToPrev, fromPrev.Distance);
      EXPECT_EQ(p.heading, fromPrev.Azimuth);
    }
    for (int i = 1; i <= LinPoints; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      if (k < i) {
        EXPECT_EQ(p.linDist[at], -1);
        EXPECT_EQ(p.linGlideAngle[at], 0);
        continue;
      }
      const TGpsPoint& earlier = track.Points[k - i];
      const double d = CalcDistance(p, earlier).Distance;
      EXPECT_EQ(p.linDist[at], d) << i;
      const double climb = p.calcAltitude - earlier.calcAltitude;
      EXPECT_EQ(p.linGlideAngle[at], d < 1e-5 ? (climb > 0   ? kPi / 2
                                                 : climb < 0 ? -kPi / 2
                                                             : 0)
                                              : std::atan2(climb, d))
          << i;
    }
  }
  track.CalculateProperties();
  EXPECT_EQ(track.LinearDistance, CalcDistance(track.Points[0], track.Points[n - 1]).Distance);
}

TEST(TrackValues, BankFollowsTurnsAtALimitedRate) {
  // 20 m/s north, a sudden right turn to the east, a steady left turn of 10 degrees a second.
  TGpsTrack track;
  TPath(track, 46, 7, 1000, 0)
      .Move(10, 20, 0)
      .Move(10, 20, 90)
      .Turn(12, 20, 90, -10)
      .Move(8, 20, -30);
  track.CalculateValues();
  const int n = track.Points.Count();
  for (int k = 0; k < 10; ++k)
    EXPECT_NEAR(track.Points[k].gliderBank, 0, 1e-6) << k;
  // The corner: the target is 45 degrees to the left, reached by 10 degrees, then 5 a second.
  EXPECT_NEAR(track.Points[10].gliderBank, -10 * kDeg, 1e-9);
  double leftmost = 0, rightmost = 0;
  for (int k = 1; k < n; ++k) {
    const double bank = track.Points[k].gliderBank, before = track.Points[k - 1].gliderBank;
    // Steeper on the same side: 5 degrees a second; toward the other side: 10.
    const bool steeper = bank * before > 0 && std::fabs(bank) > std::fabs(before);
    EXPECT_LE(std::fabs(bank - before), (steeper ? 5 : 10) * kDeg + 1e-9) << k;
    EXPECT_LE(std::fabs(bank), kPi / 4 + 1e-12) << k;
    leftmost = std::min(leftmost, bank);
    rightmost = std::max(rightmost, bank);
  }
  // A right turn banks left, but a single corner only for one step.
  EXPECT_NEAR(leftmost, -10 * kDeg, 1e-9);
  EXPECT_NEAR(track.Points[11].gliderBank, 0, 1e-6);
  // Into the steady turn: 10 degrees, then 5 more each second.
  // 10 degrees a second is below pi/16 of turn: 4 times the turn, 40 degrees to the right.
  EXPECT_NEAR(rightmost, 40 * kDeg, 0.5 * kDeg);
  EXPECT_EQ(track.Points[n - 1].gliderBank, 0);
}

TEST(TrackValues, BankHoldsWhenNoTimePasses) {
  TGpsTrack track;
  TPath(track, 46, 7, 1000, 100).Move(3, 20, 0).Move(3, 20, 90);
  track.Points[3].time = 50;  // the corner point lies in the past
  track.CalculateValues();
  EXPECT_EQ(track.Points[3].gliderBank, track.Points[2].gliderBank);
}

TEST(TrackValues, TrackProperties) {
  auto track = TrackOf({100, 105, 103, 110, 108}, {1000, 1010, 1020, 1030, 1040}, 100);
  track->CalculateValues();
  track->CalculateProperties();
  const TGpsTrack& t = *track;
  EXPECT_EQ(t.StartTime, t.Points[0].datetime);
  EXPECT_NEAR(t.Duration * 86400, 40, 1e-6);
  EXPECT_EQ(t.Accumulated, 12);  // +5 and +7 of the raw altitudes
  EXPECT_EQ(t.StartHeight, 100.5);
  EXPECT_EQ(t.MinHeight, 100.5);
  EXPECT_DOUBLE_EQ(t.MaxHeight, t.Points[3].calcAltitude);
  EXPECT_DOUBLE_EQ(t.HeightDiff, t.MaxHeight - t.MinHeight);
  EXPECT_DOUBLE_EQ(t.AboveStart, t.MaxHeight - 100.5);
  EXPECT_NEAR(t.LinearDistance, 400, 0.01);
  EXPECT_NEAR(t.ProjectedDistance, 400, 0.01);
  EXPECT_DOUBLE_EQ(t.LinearSpeed, t.LinearDistance / 40);
  EXPECT_NEAR(t.AvgSpeed, 10, 0.01);
  EXPECT_NEAR(t.MaxSpeed, 10, 0.01);
  EXPECT_DOUBLE_EQ(t.ProjectedGlide, t.ProjectedDistance / t.HeightDiff);
  EXPECT_DOUBLE_EQ(t.LinearGlide, t.LinearDistance / t.HeightDiff);
  EXPECT_EQ(t.MinLon, 7);
  EXPECT_EQ(t.MaxLon, 7);
  EXPECT_EQ(t.MinLat, 46);
  EXPECT_EQ(t.MaxLat, t.Points[4].latitude);
  double sumVario = 0;
  for (const TGpsPoint& p : t.Points)
    sumVario += p.calcVertSpeed;
  EXPECT_DOUBLE_EQ(t.AvgVario, sumVario / 5);

  // Last point before the first: no linear speed.
  track->Points[4].time = 900;
  track->CalculateProperties();
  EXPECT_EQ(track->LinearSpeed, 0);
}

TEST(TrackValues, TrackBelowSeaLevel) {
  // Along the shore of a lake 400 m below sea level.
  auto track = TrackOf({-420, -415, -418}, {0, 10, 20}, 30);
  track->CalculateValues();
  track->CalculateProperties();
  EXPECT_LT(track->MaxHeight, -400);
  EXPECT_DOUBLE_EQ(track->MaxHeight, track->Points[1].calcAltitude);
  EXPECT_EQ(track->MinHeight, -419.5);
  EXPECT_GT(track->HeightDiff, 4);
  EXPECT_LT(track->HeightDiff, 6);
  EXPECT_LT(track->LinearGlide, 100);
}

TEST(TrackValues, EmptyTrackResetsItsProperties) {
  TGpsTrack track;
  track.MaxHeight = track.MinLat = track.AvgSpeed = track.Accumulated = 7;
  track.LinearDistance = 3;
  track.CalculateValues();
  track.CalculateProperties();
  EXPECT_EQ(track.MaxHeight, 0);
  EXPECT_EQ(track.MinLat, 0);
  EXPECT_EQ(track.AvgSpeed, 0);
  EXPECT_EQ(track.Accumulated, 0);
  EXPECT_EQ(track.LinearDistance, 3);  // not among the values reset
}

TEST(TrackValues, BadInputGivesFiniteValues) {
  struct Case {
    const char* what;
    std::vector<double> lat, lon, alt;
    std::vector<quint32> time;
  };
  const Case cases[] = {
      {"no points", {}, {}, {}, {}},
      {"one point", {46}, {7}, {500}, {100}},
      {"two points", {46, 46.001}, {7, 7}, {500, 510}, {100, 101}},
      {"two points at one time", {46, 46.001}, {7, 7}, {500, 510}, {100, 100}},
      {"repeated times",
       {46, 46.001, 46.002, 46.003},
       {7, 7, 7, 7},
       {500, 510, 505, 520},
       {100, 100, 100, 100}},
      {"no times at all", {46, 46.001, 46.002}, {7, 7, 7}, {500, 510, 520}, {0, 0, 0}},
      {"identical positions", {46, 46, 46, 46}, {7, 7, 7, 7}, {500, 500, 501, 499}, {1, 2, 3, 4}},
      {"one point far away",
       {46, 46.0001, -46, 46.0002, 46.0003},
       {7, 7, -173, 7, 7},
       {500, 500, 500, 500, 500},
       {1, 2, 3, 4, 5}},
      {"deep and high",
       {46, 46.01, 46.02, 46.03},
       {7, 7, 7, 7},
       {-500, 9000, -500, 9000},
       {1, 2, 3, 4}},
      {"times running backwards",
       {46, 46.001, 46.002, 46.003},
       {7, 7, 7, 7},
       {500, 510, 520, 530},
       {100, 50, 4000000000u, 10}},
      {"at the poles", {90, 89.9999, -90, -89.9999}, {0, 180, 0, 45}, {0, 0, 0, 0}, {1, 2, 3, 4}},
      {"across the date line",
       {0, 0.001, 0.002},
       {179.9999, -179.9999, 179.9999},
       {5, 5, 5},
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGpsTrackList list;
    auto track = std::make_unique<TGpsTrack>();
    for (std::size_t k = 0; k < c.lat.size(); ++k)
      AddFix(*track, c.lat[k], c.lon[k], c.alt[k], c.time[k]);
    TGpsTrack& t = *track;
    list.Add(std::move(track));
    for (bool air : {true, false}) {
      t.CalculateValues();
      list.CalculateProperties();
      t.CalculateProperties();
      t.DetectPointTypes(air);
      tracktest::ExpectAllFinite(t);
      for (double v : {list.MinVario, list.MaxVario, list.MinSpeed, list.MaxSpeed, list.MinHeight,
                       list.MaxHeight, list.MinLon, list.MaxLon, list.MinLat, list.MaxLat})
        EXPECT_TRUE(std::isfinite(v));
      const int n = t.Points.Count();
      if (n == 0) {
        EXPECT_EQ(t.RouteStartIdx, 0);
        EXPECT_EQ(t.RouteEndIdx, -1);
      } else {
        EXPECT_TRUE(t.RouteStartIdx >= 0 && t.RouteStartIdx < n) << t.RouteStartIdx;
        EXPECT_TRUE(t.RouteEndIdx >= 0 && t.RouteEndIdx < n) << t.RouteEndIdx;
      }
      for (const TGpsPoint& p : t.Points)
        EXPECT_NE(p.ptType, ptNone);
    }
  }
}

TEST(TrackListValues, ExtremesAndThePlainUnionOfTheBoxes) {
  TGpsTrackList list;
  auto alps = std::make_unique<TGpsTrack>();
  TPath(*alps, 46, 7, 3000, 0).Move(60, 10, 45, 2);
  auto deadSea = std::make_unique<TGpsTrack>();
  TPath(*deadSea, 31.5, 35.5, -420, 5000).Move(60, 3, 180, -0.1);
  auto empty = std::make_unique<TGpsTrack>();
  for (TGpsTrack* t : {alps.get(), deadSea.get(), empty.get()}) {
    t->CalculateValues();
    t->CalculateProperties();
  }
  const TGpsTrack& a = *alps;
  const TGpsTrack& d = *deadSea;
  list.Add(std::move(alps));
  list.Add(std::move(empty));  // its reset fields are no measurement: ignored
  list.Add(std::move(deadSea));
  list.CalculateProperties();
  EXPECT_EQ(list.MinLon, a.MinLon);
  EXPECT_EQ(list.MaxLon, d.MaxLon);
  EXPECT_EQ(list.MinLat, d.MinLat);
  EXPECT_EQ(list.MaxLat, a.MaxLat);
  EXPECT_EQ(list.MinHeight, d.MinHeight);
  EXPECT_EQ(list.MaxHeight, a.MaxHeight);
  EXPECT_EQ(list.MinVario, std::min(a.MinVario, d.MinVario));
  EXPECT_EQ(list.MaxVario, a.MaxVario);
  EXPECT_EQ(list.MinSpeed, std::min(a.MinSpeed, d.MinSpeed));
  EXPECT_EQ(list.MaxSpeed, a.MaxSpeed);

  // Only the track below sea level: its highest point is below sea level too.
  list.Delete(0);
  list.CalculateProperties();
  EXPECT_EQ(list.MaxHeight, d.MaxHeight);
  EXPECT_LT(list.MaxHeight, -400);
  EXPECT_EQ(list.MinLon, d.MinLon);
  EXPECT_EQ(list.MaxLon, d.MaxLon);
}

TEST(TrackListValues, EmptyList) {
  TGpsTrackList list;
  list.MaxHeight = list.MinLat = 5;
  list.CalculateProperties();
  for (double v : {list.MinVario, list.MinSpeed, list.MinHeight, list.MinLon, list.MinLat,
                   list.MaxSpeed, list.MaxHeight})
    EXPECT_EQ(v, 0);
  for (double v : {list.MaxVario, list.MaxLon, list.MaxLat}) {
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(std::signbit(v));
  }
}
