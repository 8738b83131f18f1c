// Track trim: the take-off and landing tests on a ground-flight-ground log, each left out by a
// zero parameter, the trim with its question and undo, and the setup dialog's checks.

#include "devtool/commands/TrackTrim.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TransferContext.h"

#include <gtest/gtest.h>

namespace {

constexpr GpsTime kBase = 994323903;

TrackPointRecord At(double northMetres, GpsTime second, int altitudeMetres = 1000) {
  TrackPointRecord p;
  p.time = kBase + second;
  p.latitude = DegreesToSemicircles(46 + northMetres / 111132.0);
  p.longitude = DegreesToSemicircles(7);
  p.gpsAltitude = altitudeMetres * 10;
  return p;
}

// 200 s standing, 90 s flying north at 20 m/s (point k at (k - 199) x 20 m), 210 s standing
// at the landing place 1800 m north; a point a second.
TrackPoints GroundFlightGround() {
  TrackPoints points;
  for (GpsTime s = 0; s < 500; ++s) {
    const double north = s < 200 ? 0 : s < 290 ? (s - 199.0) * 20 : 1800;
    points.push_back(At(north, s));
  }
  points[0].flags = kPointNewSegment;
  return points;
}

// The defaults with speeds and a radius that no leg of the sample log equals.
TrimParameters Parameters() {
  TrimParameters p;
  p.takeoffSpeed = 7;
  p.landingSpeed = 5;
  p.sphereRadius = 290;
  return p;
}

class Lines {
 public:
  StatusLines context{[this](std::string_view t) { status.emplace_back(t); },
                      [](std::string_view) {}};
  std::vector<std::string> status;
};

}  // namespace

TEST(TrackTrim, BoundsOfEachTestAndTheirCombination) {
  const TrackPoints log = GroundFlightGround();
  // Sphere: leaves 290 m at point 214, moved back 60 s; speed: 8 m/s over 10 s from point 193
  // (6 m/s from 192 is not enough); landing: 6 m/s over the 10 s up to point 296 (4 m/s up to
  // 297 is not), moved on 10 s.
  EXPECT_EQ(FindTrimBounds(log, Parameters()), (TrimBounds{154, 306}));
  TrimParameters p = Parameters();
  p.sphereRadius = 0;
  EXPECT_EQ(FindTrimBounds(log, p), (TrimBounds{193, 306}));
  p.takeoffSpeed = 0;
  EXPECT_EQ(FindTrimBounds(log, p), (TrimBounds{0, 306}));
  p.landingInterval = 0;
  EXPECT_EQ(FindTrimBounds(log, p), (TrimBounds{0, 499}));
  p = Parameters();
  p.takeoffAdjust = 0;
  p.sphereAdjust = 0;
  p.landingAdjust = 0;
  EXPECT_EQ(FindTrimBounds(log, p), (TrimBounds{193, 296}));

  // All tests off: everything is kept and nothing is removed.
  const TrimParameters off{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FindTrimBounds(log, off), (TrimBounds{0, 499}));
  EXPECT_EQ(TrimQuestionText(log, {0, 499}), "Remove 0m 0s from start\nRemove 0m 0s from finish");
  EXPECT_EQ(TrimQuestionText(log, {154, 306}),
            "Remove 2m 34s from start\nRemove 3m 13s from finish");
  // A log of one point, or none.
  EXPECT_EQ(FindTrimBounds(std::span(log).first(1), Parameters()), (TrimBounds{0, 0}));
  EXPECT_EQ(FindTrimBounds({}, Parameters()), (TrimBounds{0, 0}));
}

TEST(TrackTrim, TakeoffLocationNeedsTwoPointsCloseTogether) {
  // Four points 20 s and 2 km apart (a window of 10 s holds one point each), then from 61 s
  // points a second apart standing 9 km away, then from 120 s a climb away at 30 m/s.
  TrackPoints log;
  for (GpsTime i = 0; i < 4; ++i)
    log.push_back(At(2000.0 * i, 20 * i));
  for (GpsTime s = 61; s < 120; ++s)
    log.push_back(At(9000, s));
  for (GpsTime s = 120; s < 160; ++s)
    log.push_back(At(9000 + 30.0 * (s - 119), s));
  TrimParameters p = Parameters();
  p.sphereRadius = 0;
  p.takeoffAdjust = 0;
  p.landingSpeed = 0;
  // The location is point 4, the first standing one; from there the speed test finds 90 m in
  // the 10 s from 112 s (point 55) on, 60 m from 111 s being too slow.
  EXPECT_EQ(FindTrimBounds(log, p).first, 55u);
  p.takeoffSpeed = 0;
  EXPECT_EQ(FindTrimBounds(log, p).first, 4u);
  p.startDistance = 0;
  EXPECT_EQ(FindTrimBounds(log, p).first, 0u);
}

TEST(TrackTrim, TrimAsksKeepsTheFlightAndUndoRestoresTheLogBeforeTheLastTrim) {
  ScopedDriverUi ui;
  Lines lines;
  TrackLog log;
  TrimUndo undo;
  EXPECT_EQ(TrimTrack(log, undo, Parameters(), &lines.context), -1);
  EXPECT_EQ(UndoTrimTrack(log, undo, &lines.context), -1);
  EXPECT_EQ(ui->Texts(), (std::vector<std::string>{"No track to trim", "No track to restore"}));

  const TrackPoints whole = GroundFlightGround();
  log.points = whole;
  ui->Clear();
  ui->Answer(platform::mbCancel);
  EXPECT_EQ(TrimTrack(log, undo, Parameters(), &lines.context), 0);
  EXPECT_EQ(log.points.size(), 500u);
  EXPECT_FALSE(undo.points);

  ui->Answer(platform::mbOK);
  EXPECT_EQ(TrimTrack(log, undo, Parameters(), &lines.context), 1);
  ASSERT_EQ(log.points.size(), 153u);
  EXPECT_EQ(log.points.front().time, whole[154].time);
  EXPECT_EQ(log.points.back().time, whole[306].time);
  EXPECT_EQ(log.points.front().flags, kPointNewSegment);
  EXPECT_EQ(lines.status.back(), "153 positions");
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[1].caption, "Trim track");
  EXPECT_EQ(ui->Boxes()[1].text, "Remove 2m 34s from start\nRemove 3m 13s from finish");

  // A second trim with the sphere off; undo gives the log of before it, then nothing more.
  const TrackPoints once = log.points;
  TrimParameters p = Parameters();
  p.sphereRadius = 0;
  ui->Answer(platform::mbOK);
  EXPECT_EQ(TrimTrack(log, undo, p, &lines.context), 1);
  EXPECT_LT(log.points.size(), once.size());
  EXPECT_EQ(UndoTrimTrack(log, undo, &lines.context), 0);
  ASSERT_EQ(log.points.size(), once.size());
  EXPECT_EQ(log.points.front().time, once.front().time);
  EXPECT_EQ(lines.status.back(), "153 positions");
  EXPECT_EQ(UndoTrimTrack(log, undo, &lines.context), -1);
  EXPECT_EQ(log.points.size(), once.size());
}

namespace {

class TypedTrimSetup : public ITrimSetupDialog {
 public:
  std::optional<TrimFields> Ask(const TrimFields& fields) override {
    shown.push_back(fields);
    if (typed.empty()) return std::nullopt;
    TrimFields next = typed.front();
    typed.erase(typed.begin());
    return next;
  }
  std::vector<TrimFields> typed;
  std::vector<TrimFields> shown;
};

}  // namespace

TEST(TrackTrim, SetupChecksEveryFieldAndStoresAllTen) {
  ResetSettings();
  ScopedDriverUi ui;
  TrimParameters p;
  const TrimFields good = {"1", " 2", "3 ", " 4 ", "5", "6", "7", "8", "9", "0"};
  EXPECT_EQ(CheckTrimFields(good, p), 0);
  EXPECT_EQ(p, (TrimParameters{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  struct Bad {
    std::size_t field;
    const char* text;
  } bad[] = {{0, ""}, {2, "  "}, {4, "-5"}, {6, "1 0"}, {7, "2.5"}, {9, "x"}, {9, "4294967296"}};
  for (const Bad& b : bad) {
    TrimFields fields = good;
    fields[b.field] = b.text;
    EXPECT_EQ(CheckTrimFields(fields, p), static_cast<int>(b.field + 1)) << b.text;
  }

  // A bad field keeps the dialog open with what was typed; OK with good fields stores them.
  TypedTrimSetup dialog;
  TrimFields wrong = good;
  wrong[2] = "fast";
  dialog.typed = {wrong, good};
  EXPECT_EQ(EditTrimParameters(dialog), 0);
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[0], TrimFieldsOf(TrimParameters{}));
  EXPECT_EQ(dialog.shown[1], wrong);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Parameter 3 error"});
  EXPECT_EQ(ui->Boxes()[0].caption, "Check parameters");
  EXPECT_EQ(TrimParametersFromSettings(), (TrimParameters{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));

  TypedTrimSetup cancelled;
  EXPECT_EQ(EditTrimParameters(cancelled), -1);
  EXPECT_EQ(TrimParametersFromSettings().startInterval, 1u);

  // "Set default": all fourteen back, the cylinder values included.
  SetSettingNumber(Setting::TrimTrackSylinderTop, 5);
  ResetTrimSettings();
  EXPECT_EQ(TrimParametersFromSettings(), TrimParameters{});
  EXPECT_EQ(SettingNumber(Setting::TrimTrackSylinderTop), 100u);
  ResetSettings();
}
