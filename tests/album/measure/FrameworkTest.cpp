#include "MeasureTestSupport.h"
#include "album/measure/DetectRoute.h"
#include "album/measure/MeasureStats.h"
#include "album/measure/ResultRec.h"
#include "album/measure/TrackAreas.h"
#include "album/track/Geodesy.h"
#include "platform/ScriptedMessageBox.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace measuretest;

namespace {

constexpr TLatLon kOrigin{46.0, 7.0};

// Records the progress a measurement reports.
class TRecordingProgress : public IProgress {
 public:
  struct TRun {
    QString caption;
    int total;
    std::vector<int> positions;
  };
  void Start(const QString& caption, int total) override { runs.push_back({caption, total, {}}); }
  void Position(int done) override {
    if (!runs.empty()) runs.back().positions.push_back(done);
  }
  void Finish() override { ++finished; }
  std::vector<TRun> runs;
  int finished = 0;
};

TEST(MeasureLevelRadii, ChoosesLevelsFromSpacingAndCount) {
  struct TCase {
    int count;
    double spacing;
    std::vector<double> radii;
  } cases[] = {
      {2000, 10, {15, 75, 250, 1400}},   // the typical 1 s flight of a paraglider
      {10000, 10, {25, 75, 250, 1400}},  // c = 25: still four levels
      {10200, 10, {25.25, 250, 1400}},   // c just above 25: three levels
      {70000, 10, {100, 250, 1400}},     // c = 100: the finest level keeps c
      {70200, 10, {75, 250, 1400}},      // c above 100
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<double> radii = MeasureLevelRadii(c.count, c.spacing);
    ASSERT_EQ(radii.size(), c.radii.size());
    for (std::size_t i = 0; i < radii.size(); ++i)
      EXPECT_DOUBLE_EQ(radii[i], c.radii[i]);
  }
}

// Points of a flight along a line, every `step` metres.
std::unique_ptr<TGpsTrack> Line(int count, double step, double azimuth = 60) {
  TFlightBuilder b(kOrigin, step);
  b.To(Move(kOrigin, azimuth, step * (count - 1)));
  return b.Take();
}

TEST(TrackAreas, MeasurementOfTwoThousandPointsAtTenMetresUsesFourLevels) {
  std::unique_ptr<TGpsTrack> track = Line(2000, 10);
  track->AvgDistanceToPrev = 10;  // the spacing the level choice reads
  TMeasureTrackOptions options;
  TMeasureTrackStats stats;
  DetectRoute(*track, rtOD, options, NoProgress(), &stats);
  ASSERT_FALSE(stats.Info.isEmpty());
  EXPECT_TRUE(stats.Info.first().startsWith("area:3 count:")) << stats.Info.first().toStdString();
  EXPECT_EQ(stats.Info.first().count("\r\n"), 4);
}

TEST(TrackAreas, OnlyTheFlownPartTakesPart) {
  std::unique_ptr<TGpsTrack> track = Line(300, 20);
  TMeasureTrackStats stats;
  TTrackAreasAndDist ad(track->Points, stats, 50, 249);
  ad.CreateAreas({15, 75, 250, 1400});
  ASSERT_EQ(ad.LevelCount(), 4);
  for (int level = 0; level < ad.LevelCount(); ++level) {
    SCOPED_TRACE(level);
    const int below = level == 0 ? 200 : ad.AreaCount(level - 1);
    const int firstBelow = level == 0 ? 50 : 0;
    int next = firstBelow;
    for (int a = 0; a < ad.AreaCount(level); ++a) {
      EXPECT_EQ(ad.FirstElement(level, a), next);  // consecutive, nothing left out
      EXPECT_GE(ad.ElementCount(level, a), 1);
      next += ad.ElementCount(level, a);
    }
    EXPECT_EQ(next, firstBelow + below);
  }

  // The longest line of the track runs from point 0 to 299; only 50..249 may be used.
  track->RouteStartIdx = 50;
  track->RouteEndIdx = 249;
  TMeasureTrackOptions options;
  DetectRoute(*track, rtOD, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->Points[0].idx, 50);
  EXPECT_EQ(track->Route->Points[1].idx, 249);
}

TEST(TrackAreas, NoAreaHoldsMoreThanAHundredElements) {
  TFlightBuilder b(kOrigin);
  b.Repeat(449);  // 450 fixes at one place
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackStats stats;
  TTrackAreasAndDist ad(track->Points, stats, 0, 449);
  ad.CreateAreas({15, 75, 250, 1400});
  std::vector<int> counts;
  for (int a = 0; a < ad.AreaCount(0); ++a)
    counts.push_back(ad.ElementCount(0, a));
  EXPECT_EQ(counts, (std::vector<int>{100, 100, 100, 100, 50}));
  EXPECT_EQ(ad.AreaCount(1), 1);
  EXPECT_EQ(ad.Areas(0).Area(4).points.Count(), 50);
}

TEST(TrackAreas, AnEmptyFlownPartGivesLevelsWithoutAreasAndNoRoute) {
  for (auto [start, end] : {std::pair{200, 100}, std::pair{-1, -1}, std::pair{0, -1}}) {
    SCOPED_TRACE(start);
    std::unique_ptr<TGpsTrack> track = Line(300, 20);
    TMeasureTrackStats stats;
    TTrackAreasAndDist ad(track->Points, stats, start, end);
    ad.CreateAreas({75, 250, 1400});
    EXPECT_EQ(ad.GetStats(), "area:2 count:0\r\narea:1 count:0\r\narea:0 count:0\r\n");

    track->RouteStartIdx = start;
    track->RouteEndIdx = end;
    TMeasureTrackOptions options;
    for (TRouteType rt : {rtNone, rtOD, rtTriFAI}) {
      DetectRoute(*track, rt, options);
      EXPECT_EQ(track->Route, nullptr);
    }
  }
}

TEST(KDistance, RefreshesItsCoefficientsOnlyFromSlantingLines) {
  struct TCase {
    const char* name;
    TLatLon to;
    bool fault;
  } cases[] = {
      {"north-east", Move(kOrigin, 45, 5000), false},
      {"north", Move(kOrigin, 0, 5000), true},
      {"east", Move(kOrigin, 90, 5000), true},
      {"south, 4 degrees off", Move(kOrigin, 184, 5000), true},
      {"south-west", Move(kOrigin, 225, 5000), false},
      {"the same place", kOrigin, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMeasureTrackStats stats;
    TKCoef k;
    const TMeasurePos a = MakeMeasurePos(kOrigin.lat, kOrigin.lon);
    const TMeasurePos b = MakeMeasurePos(c.to.lat, c.to.lon);
    const double d = KDistance(stats, a, b, k);
    EXPECT_NEAR(d, Distance(kOrigin, c.to), 1e-6);
    EXPECT_EQ(stats.AccurateDistanceCalls, 1);
    EXPECT_EQ(stats.KLonLatFaults, c.fault ? 1 : 0);
    EXPECT_EQ(k.kx > 1e-4, !c.fault);

    // With coefficients the next distance nearby is planar and close to the ellipsoidal one.
    const TLatLon near = Move(c.to, 30, 700);
    const double planar = KDistance(stats, a, MakeMeasurePos(near.lat, near.lon), k);
    EXPECT_EQ(stats.InacurateDistanceCalls, c.fault ? 0 : 1);
    EXPECT_NEAR(planar, Distance(kOrigin, near), 5);
  }
}

TEST(TrackAreas, TablesHoldCentreDistancesAndTheLeastClosingDistance) {
  // A zigzag of 60 areas of 75 m radius: 300 m steps, turning back and forth; slanting, and
  // along a meridian, where no azimuth gives the planar scales and the local radii do.
  for (double azimuth : {20.0, 0.0}) {
    SCOPED_TRACE(azimuth);
    TFlightBuilder b(kOrigin, 300);
    for (int leg = 0; leg < 6; ++leg)
      b.To(Move(b.Last(), leg % 2 ? azimuth + 180 : azimuth, 3000));
    std::unique_ptr<TGpsTrack> track = b.Take();
    TMeasureTrackStats stats;
    TTrackAreasAndDist ad(track->Points, stats, 0, track->Points.Count() - 1);
    ad.CreateAreas({75, 250, 1400});
    const int n = ad.AreaCount(0);
    ASSERT_GT(n, 50);
    EXPECT_GT(stats.InacurateDistanceCalls, stats.AccurateDistanceCalls);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(ad.Distance(0, i, i), 0);
      for (int j = i + 1; j < n; ++j) {
        ASSERT_EQ(ad.Distance(0, i, j), ad.Distance(0, j, i));
        const TMeasurePos& a = ad.Centre(0, i);
        const TMeasurePos& c = ad.Centre(0, j);
        ASSERT_NEAR(ad.Distance(0, i, j), VincentyDistance(a.geo, c.geo), 1.0) << i << ' ' << j;
        // The least distance between an area up to i and an area from j on: the bound of the
        // gap between a start before the first turn point and a finish after the third.
        float least = 1e8f;
        for (int s = 0; s <= i; ++s)
          for (int f = j; f < n; ++f)
            least = std::min(least, ad.Distance(0, s, f));
        ASSERT_EQ(ad.MinLine(0, i, j), least) << i << ' ' << j;
      }
    }
  }
}

TEST(TrackAreas, ALevelBelowTheTopHoldsTheValuesOfAFullTable) {
  // Some 350 areas of 75 m radius: a closed triangle with a leg along a meridian, then out again
  // over its first leg. As the top level, the areas get a full table; below others, their
  // distances and closing bounds come on demand, here first far down the table: every value is
  // the same to the bit.
  TFlightBuilder b(kOrigin, 40);
  b.To(Move(b.Last(), 90, 10000));
  b.To(Move(b.Last(), 0, 10000));
  b.To(kOrigin);
  b.To(Move(b.Last(), 90, 10000));
  b.To(Move(b.Last(), 0, 8000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  const int last = track->Points.Count() - 1;
  TMeasureTrackStats fullStats, lazyStats;
  TTrackAreasAndDist full(track->Points, fullStats, 0, last);
  full.CreateAreas({75});
  TTrackAreasAndDist lazy(track->Points, lazyStats, 0, last);
  lazy.CreateAreas({75, 250, 1400});
  const int n = full.AreaCount(0);
  ASSERT_EQ(lazy.AreaCount(0), n);
  ASSERT_GT(n, 300);
  EXPECT_EQ(lazy.MinLine(0, n / 2, n - 5), full.MinLine(0, n / 2, n - 5));
  EXPECT_EQ(lazy.Distance(0, n - 1, 3), full.Distance(0, n - 1, 3));
  EXPECT_EQ(lazy.MinLine(0, 2, n - 1), full.MinLine(0, 2, n - 1));
  // So far only what those needed: far fewer ellipsoidal distances than the full table's.
  EXPECT_LT(lazyStats.AccurateDistanceCalls, fullStats.AccurateDistanceCalls / 2);
  for (int i = n - 1; i >= 0; --i)
    for (int j = i; j < n; ++j) {
      ASSERT_EQ(lazy.Distance(0, i, j), full.Distance(0, i, j)) << i << ' ' << j;
      ASSERT_EQ(lazy.MinLine(0, i, j), full.MinLine(0, i, j)) << i << ' ' << j;
    }
}

TEST(ResultRecList, KeepsWhatCanStillWinAndSortsByPossibleDistance) {
  auto rec = [](int id, float possible, float guaranteed, TAreasTriPossible atp) {
    TResultRec r;
    r.i1 = id;
    r.maxPossibleDist = possible;
    r.maxGuaranteedDist = guaranteed;
    r.atp = atp;
    return r;
  };
  TResultRecList list(10);
  list.AddRec(rec(1, 1000, 900, atpAlways));
  list.AddRec(rec(2, 800, 0, atpMaybe));         // below the best guaranteed: dropped
  list.AddRec(rec(3, 2000.0625f, 0, atpMaybe));  // uncertain: the guarantee stays
  list.AddRec(rec(6, 940, 0, atpMaybe));
  list.AddRec(rec(4, 2000, 950, atpAlways));
  list.AddRec(rec(5, 2000.25f, 0, atpMaybe));
  EXPECT_EQ(list.maxGuaranteededDist, 950);
  EXPECT_EQ(list.Count(), 5);
  list.ClearNotNeeded();  // 6 cannot reach 950 any more
  EXPECT_EQ(list.GetStats(), "a:2 m:2 n:1 t:5");
  list.Sort();
  std::vector<int> order;
  for (int i = 0; i < list.Count(); ++i)
    order.push_back(list[i].i1);
  // 2000.25 first; 2000.0625 and 2000 share a 0.1 m step and keep their order.
  EXPECT_EQ(order, (std::vector<int>{5, 3, 4, 1, 6}));

  TResultRecList all(10);
  all.dontCheckMaxMin = true;
  all.AddRec(rec(1, 1000, 1000, atpAlways));
  all.AddRec(rec(2, 10, 0, atpMaybe));
  all.ClearNotNeeded();
  EXPECT_EQ(all.GetStats(), "a:1 m:1 n:0 t:2");
}

TEST(DetectRoute, ReportsProgressEveryTwoHundredRecords) {
  // A long closed zigzag gives the searches thousands of records.
  TFlightBuilder b(kOrigin, 40);
  for (int leg = 0; leg < 12; ++leg)
    b.To(Move(b.Last(), leg * 97 % 360, 4000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TRecordingProgress progress;
  TMeasureTrackOptions options;
  DetectRoute(*track, rtNone, options, progress);
  ASSERT_TRUE(track->Route);
  std::vector<QString> captions;
  for (const auto& run : progress.runs) {
    if (captions.empty() || captions.back() != run.caption) captions.push_back(run.caption);
    // A run starts at 1 of 100 when the step is announced.
    for (int p : run.positions)
      EXPECT_TRUE(p <= run.total && (p % 200 == 0 || p == run.total || p == 1))
          << p << " of " << run.total;
  }
  // Every type wanted by default, in the order of the automatic mode (PPM Livingstone is not).
  EXPECT_EQ(captions,
            (std::vector<QString>{"Preparing...", "Calculating best \"Open Distance\"",
                                  "Calculating best \"Turn Points\"", "Calculating best \"Return\"",
                                  "Calculating best \"FAI Triangle\""}));
  EXPECT_EQ(progress.finished, 1);
}

TEST(DetectRoute, DebugAreasWritesItsDiagnosticsWhereItIsTold) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TFlightBuilder b(kOrigin, 100);
  b.To(Move(kOrigin, 30, 8000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  options.DebugAreas = true;
  options.DebugFolder = folder.path() + "/diagnostics";
  platform::ScopedMessageBox box;
  box->Answer(platform::mbOK);
  TMeasureTrackStats stats;
  DetectRoute(*track, rtOD, options, NoProgress(), &stats);

  ASSERT_TRUE(track->Route);
  ASSERT_TRUE(track->Route->Route);  // the areas of every level
  int areas = 0;
  TTrackAreasAndDist ad(track->Points, stats, 0, track->Points.Count() - 1);
  ad.CreateAreas(MeasureLevelRadii(track->Points.Count(), track->AvgDistanceToPrev));
  for (int l = 0; l < ad.LevelCount(); ++l)
    areas += ad.AreaCount(l);
  EXPECT_EQ(track->Route->Route->Points.Count(), areas);

  const QStringList files = QDir(options.DebugFolder).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files, (QStringList{"measure.log", "od-resPt.csv", "od-results[0].csv",
                                "od-results[1].csv", "od-results[2].csv"}));
  QFile log(options.DebugFolder + "/measure.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().startsWith("Time Spent (ms): "));
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_EQ(box->Messages()[0].icon, platform::MsgIcon::Information);
  const QStringList lines = box->Messages()[0].text.split("\r\n");
  EXPECT_EQ(lines[2].left(22), "AccurateDistanceCalls:");
  EXPECT_TRUE(lines.contains("area:0 count:" + QString::number(ad.AreaCount(0))));
  EXPECT_TRUE(lines[lines.size() - 2].startsWith("maxErr1: "));
}

}  // namespace
