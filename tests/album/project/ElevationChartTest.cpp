// The elevation chart without widgets: series values in the user's units, the point under the
// cursor, the marked stretch, the route labels, the zoom by eighths and the thinning.

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/ElevationChart.h"
#include "album/track/GpsTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A walk north, one point every 10 s starting at 10:00:00 UTC, about 111 m apart, at the given
// altitudes.
std::unique_ptr<TGpsTrack> Walk(const std::vector<double>& altitudes) {
  auto track = std::make_unique<TGpsTrack>();
  track->Name = "walk";
  const quint32 start = 1215856800;  // 2008-07-12 10:00:00
  for (std::size_t i = 0; i < altitudes.size(); ++i) {
    TGpsPoint& p = track->Points.AddNew();
    p.latitude = 47.0 + 0.001 * double(i);
    p.longitude = 8.5;
    p.altitude = float(altitudes[i]);
    p.time = start + quint32(10 * i);
    p.datetime = UnixToDateTime(p.time);
  }
  track->CalculateValues();
  track->CalculateProperties();
  return track;
}

std::unique_ptr<TGpsTrack> Walk(int points) {
  std::vector<double> altitudes;
  for (int i = 0; i < points; ++i)
    altitudes.push_back(500 + 3 * i);
  return Walk(altitudes);
}

class ElevationChartTest : public ::testing::Test {
 protected:
  TLocalizationItems translations;
  TOptions options{translations};
};

TEST_F(ElevationChartTest, SeriesValuesInTheUsersUnits) {
  // The first two altitudes are equal: the second shows 0.02 m higher, before conversion.
  auto track = Walk({500, 500, 510, 530});
  const TGpsPoint& p2 = track->Points[2];
  struct Case {
    TElevationCode code;
    TDistanceUnits d;
    TSpeedUnits s;
    TAltitudeUnits a;
    int i;
    double expected;
  };
  const Case cases[] = {
      {ecAltitude, duKM, suKMH, auM, 0, 500},
      {ecAltitude, duKM, suKMH, auM, 1, 500.02},
      {ecAltitude, duKM, suKMH, auFT, 1, 500.02 / 0.3048},
      {ecAltitude, duKM, suKMH, auM, 2, 510},
      {ecSpeed, duKM, suKMH, auM, 2, p2.calcHorizSpeed * 3.6},
      {ecVario, duKM, suKMH, auM, 2, p2.calcVertSpeed},
      {ecStartDistance, duKM, suKMH, auM, 2, p2.startDistance / 1000},
      {ecStartDistance, duMI, suKMH, auM, 3, track->Points[3].startDistance / 1609.344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " point " << c.i);
    options.DistanceUnits = c.d;
    options.SpeedUnits = c.s;
    options.AltitudeUnits = c.a;
    EXPECT_NEAR(ElevationValue(*track, c.i, c.code, options), c.expected, 1e-5);
    const TElevationSeries s = BuildElevationSeries(*track, c.code, options);
    ASSERT_EQ(s.Count(), 4);
    EXPECT_NEAR(s.y[std::size_t(c.i)], c.expected, 1e-5);
    EXPECT_DOUBLE_EQ(s.x[std::size_t(c.i)], 1215856800.0 + 10 * c.i);
  }
  // A start that climbs at once keeps its values.
  options.AltitudeUnits = auM;
  auto climbing = Walk({500, 501});
  EXPECT_NEAR(ElevationValue(*climbing, 1, ecAltitude, options), 501, 1e-9);
}

TEST_F(ElevationChartTest, PointUnderTheCursor) {
  auto track = Walk(5);  // times t0, t0+10, ..., t0+40
  const TElevationSeries s = BuildElevationSeries(*track, ecAltitude, options);
  const double t0 = s.x[0];
  struct Case {
    double x;
    int point;
  };
  const Case cases[] = {
      {t0 - 100, 0},  // left of the first point
      {t0, 0},        // point 0 itself is a point
      {t0 + 0.5, 1},  {t0 + 10, 1},    {t0 + 39, 4},
      {t0 + 40, 4},   {t0 + 40.5, -1},  // right of the last point: none, not point 0
      {t0 + 1e6, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointAtTime(s, c.x), c.point) << c.x - t0;

  // A time that runs back: still the first point at or after the cursor.
  TElevationSeries back;
  back.x = {0, 20, 10, 30};
  back.y = {0, 0, 0, 0};
  back.xReach = {0, 20, 20, 30};
  EXPECT_EQ(PointAtTime(back, 15), 1);
  EXPECT_EQ(PointAtTime(back, 25), 3);

  EXPECT_EQ(PointAtTime(TElevationSeries(), 0), -1);
}

TEST_F(ElevationChartTest, CursorReadout) {
  auto track = Walk(3);
  const TCursorReadout r = CursorReadout(*track, 1, options);
  EXPECT_EQ(r.time, "10:00:10");
  EXPECT_EQ(r.altitude, options.FormatAltitude(503));
  EXPECT_EQ(r.speed, options.FormatSpeed(track->Points[1].calcHorizSpeed));
  EXPECT_EQ(r.vario, options.FormatVario(track->Points[1].calcVertSpeed));
  for (int none : {-1, 3}) {
    const TCursorReadout empty = CursorReadout(*track, none, options);
    EXPECT_TRUE(empty.time.isEmpty() && empty.speed.isEmpty() && empty.altitude.isEmpty() &&
                empty.vario.isEmpty());
  }
}

std::vector<int> Marked(const TGpsTrack& track) {
  std::vector<int> marked;
  for (int i = 0; i < track.Points.Count(); ++i)
    if (track.Points[i].ElevationMarked) marked.push_back(i);
  return marked;
}

TEST_F(ElevationChartTest, DraggingMarksTheInnerPointsEitherWay) {
  auto track = Walk(10);
  TElevationMarking m;
  m.ShowTrack(track.get());
  struct Case {
    int from, to;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {2, 6, {3, 4, 5}},
      {6, 2, {3, 4, 5}},  // right to left: the same stretch
      {3, 4, {}},         // neighbours: nothing strictly between
      {7, -1, {8}},       // past the last point: the stretch ends there, not at 0
      {0, 9, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    m.MouseDown(c.from);
    EXPECT_TRUE(m.Dragging());
    m.DragTo(c.from + 1);
    m.DragTo(c.to);
    m.MouseUp();
    EXPECT_FALSE(m.Dragging());
    EXPECT_EQ(Marked(*track), c.marked);
    EXPECT_EQ(std::min(m.StartPoint(), m.EndPoint()), std::min(c.from, c.to < 0 ? 9 : c.to));
  }

  // The copy of the stretch holds the ends and what lies between, with its own values.
  m.MouseDown(2);
  m.DragTo(6);
  m.MouseUp();
  const std::unique_ptr<TGpsTrack> stretch = m.MarkedStretch();
  ASSERT_TRUE(stretch);
  ASSERT_EQ(stretch->Points.Count(), 5);
  EXPECT_EQ(stretch->Points[0].time, track->Points[2].time);
  EXPECT_EQ(stretch->Points[4].time, track->Points[6].time);
  EXPECT_NEAR(stretch->ProjectedDistance,
              track->Points[6].startDistance - track->Points[2].startDistance, 0.01);

  // A click without dragging clears the stretch and every mark; so does a press right of the
  // last point, which starts no drag.
  m.MouseDown(4);
  EXPECT_TRUE(Marked(*track).empty());
  m.MouseUp();
  EXPECT_FALSE(m.Marked());
  EXPECT_FALSE(m.MarkedStretch());
  m.MouseDown(2);
  m.DragTo(6);
  m.MouseUp();
  m.MouseDown(-1);
  EXPECT_FALSE(m.Dragging());
  EXPECT_FALSE(m.Marked());
  EXPECT_TRUE(Marked(*track).empty());
}

TEST_F(ElevationChartTest, EachTrackKeepsItsStretch) {
  auto first = Walk(10);
  auto second = Walk(8);
  TElevationMarking m;
  m.ShowTrack(first.get());
  m.MouseDown(2);
  m.DragTo(7);
  m.MouseUp();
  m.ShowTrack(second.get());
  EXPECT_FALSE(m.Marked());
  m.MouseDown(1);
  m.DragTo(3);
  m.MouseUp();
  m.ShowTrack(first.get());
  EXPECT_EQ(m.StartPoint(), 2);
  EXPECT_EQ(m.EndPoint(), 7);
  EXPECT_EQ(Marked(*first), (std::vector<int>{3, 4, 5, 6}));
  m.ShowTrack(second.get());
  EXPECT_EQ(m.EndPoint(), 3);

  // Points deleted meanwhile: a stretch that no longer fits is dropped.
  m.ShowTrack(nullptr);
  for (int i = first->Points.Count() - 1; i >= 5; --i)
    first->Points.Delete(i);
  m.ShowTrack(first.get());
  EXPECT_FALSE(m.Marked());
  EXPECT_FALSE(m.MarkedStretch());
}

TEST_F(ElevationChartTest, RouteLabelsStandAtTheirPoints) {
  auto track = Walk(20);
  EXPECT_TRUE(RouteLabels(*track).empty());
  track->Route = std::make_unique<TGpsTrack>();
  const std::pair<const char*, int> route[] = {{"S", 1}, {"2", 5}, {"3", 9}, {"4", 25}, {"F", 19}};
  for (const auto& [name, idx] : route) {
    TGpsPoint& p = track->Route->Points.AddNew();
    p.name = name;
    p.idx = idx;
  }
  const std::vector<TRouteLabel> labels = RouteLabels(*track);
  ASSERT_EQ(labels.size(), 4u);  // idx 25 lies outside the track
  EXPECT_EQ(labels[0].text, " S ");
  EXPECT_EQ(labels[0].point, 1);
  EXPECT_EQ(labels[2].text, " 3 ");
  EXPECT_EQ(labels[3].text, " F ");
  EXPECT_EQ(labels[3].point, 19);

  struct Case {
    std::vector<double> x, widths;
    std::vector<bool> below;
  };
  const Case cases[] = {
      {{10, 100, 200}, {20, 20, 20}, {false, false, false}},
      {{10, 25, 200}, {20, 20, 20}, {false, true, false}},  // 15 px from its neighbour
      {{10, 30, 45}, {20, 20, 20}, {false, false, true}},   // exactly its width away stays up
      {{200, 190}, {20, 20}, {false, true}},                // a route that runs back in time
      {{}, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelsBelowAxis(c.x, c.widths), c.below);
}

TEST_F(ElevationChartTest, ZoomByEighths) {
  struct Case {
    TPlotSpan span, in, out;
  };
  const Case cases[] = {
      {{40, 840}, {140, 753}, {-60, 952}},
      {{0, 8}, {1, 8}, {-1, 9}},
      {{10, 13}, {10, 13}, {10, 13}},
  };
  for (const Case& c : cases) {
    const TPlotSpan in = ZoomInSpan(c.span), out = ZoomOutSpan(c.span);
    EXPECT_EQ(in.left, c.in.left);
    EXPECT_EQ(in.right, c.in.right);
    EXPECT_EQ(out.left, c.out.left);
    EXPECT_EQ(out.right, c.out.right);
  }
}

TEST_F(ElevationChartTest, ThinningKeepsWhatAPlotCanShow) {
  // 36,000 points of a wavy series with one spike.
  TElevationSeries s;
  for (int i = 0; i < 36000; ++i) {
    s.x.push_back(i);
    s.y.push_back(std::sin(i / 300.0) * 100 + (i == 12345 ? 900 : 0));
    s.xReach.push_back(i);
  }
  const int columns = 600;
  const std::vector<int> all = VisiblePoints(s, 0, 35999, columns);
  EXPECT_LE(all.size(), std::size_t(4 * columns));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), 12345));  // the spike stays
  EXPECT_EQ(all.front(), 0);
  EXPECT_EQ(all.back(), 35999);
  // Every column's extremes are among the points.
  for (int c = 0; c < columns; ++c) {
    const int from = int(std::ceil(c * 35999.0 / columns)), to = int((c + 1) * 35999.0 / columns);
    double lo = 1e9, hi = -1e9;
    for (int i = from; i <= to && i < 36000; ++i) {
      lo = std::min(lo, s.y[std::size_t(i)]);
      hi = std::max(hi, s.y[std::size_t(i)]);
    }
    double shownLo = 1e9, shownHi = -1e9;
    for (int i : all)
      if (i >= from && i <= to) {
        shownLo = std::min(shownLo, s.y[std::size_t(i)]);
        shownHi = std::max(shownHi, s.y[std::size_t(i)]);
      }
    EXPECT_LE(shownLo, lo + 1e-9) << c;
    EXPECT_GE(shownHi, hi - 1e-9) << c;
  }
  // A zoomed range: the neighbours outside it carry the line to the edges.
  const std::vector<int> zoomed = VisiblePoints(s, 1000.5, 1100.5, columns);
  ASSERT_FALSE(zoomed.empty());
  EXPECT_EQ(zoomed.front(), 1000);
  EXPECT_EQ(zoomed.back(), 1101);
  EXPECT_EQ(zoomed.size(), 102u);  // few points: all of them
  EXPECT_TRUE(VisiblePoints(s, 10, 10, columns).empty());
  EXPECT_TRUE(VisiblePoints(TElevationSeries(), 0, 1, columns).empty());
}

}  // namespace
