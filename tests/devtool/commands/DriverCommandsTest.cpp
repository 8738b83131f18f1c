// The main window's commands without the window: the waypoint edit check, the graphs' samples
// and geometry, the completion of a track log read, the busy rule, the list rows.

#include "devtool/access/HandOver.h"
#include "devtool/commands/DeviceCommands.h"
#include "devtool/commands/DriverSession.h"
#include "devtool/commands/Graphs.h"
#include "devtool/commands/ListRows.h"
#include "devtool/commands/WaypointEdit.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

WaypointFields GoodFields() {
  WaypointFields f;
  f.id = " summit";
  f.comment = "Top (north)";
  f.height = "-12";
  f.timestamp = "2024-06-01T10:20:30";
  f.latitude = "N 47 30 15.25";
  f.longitude = "E 008 45,5";
  return f;
}

TrackPoints Climb(int seconds, int step = 1) {
  TrackPoints points;
  for (int t = 0; t <= seconds; t += step) {
    TrackPointRecord p;
    p.time = 1000000 + static_cast<GpsTime>(t);
    p.latitude = 560000000 + t * 300;
    p.longitude = 130000000;
    p.gpsAltitude = 10000 + t * 10;  // 1 m/s up
    points.push_back(p);
  }
  return points;
}

}  // namespace

TEST(WaypointEdit, ChecksFieldsInOrderAndKeepsTheFirstError) {
  WaypointRecord w;
  ASSERT_EQ(CheckWaypointFields(GoodFields(), w), "");
  EXPECT_EQ(w.identifier, "SUMMIT");
  EXPECT_EQ(w.comment, "Top -north-");
  EXPECT_EQ(w.altitude, -12);
  EXPECT_GT(w.latitude, 0);

  struct Case {
    std::function<void(WaypointFields&)> change;
    const char* error;
  };
  const Case cases[] = {
      {[](WaypointFields& f) { f.id = "  "; }, "Missing ID input"},
      {[](WaypointFields& f) { f.id = "TOOLONG"; }, "Bad ID"},
      {[](WaypointFields& f) { f.id = "A B"; }, "Bad ID"},
      {[](WaypointFields& f) { f.id = "A_1"; }, "Bad ID"},
      {[](WaypointFields& f) { f.height = ""; }, "Missing height input"},
      {[](WaypointFields& f) { f.height = "12m"; }, "Bad height"},
      {[](WaypointFields& f) { f.timestamp = " "; }, "Missing timestamp input"},
      {[](WaypointFields& f) { f.timestamp = "2024-13-01T00:00:00"; }, "Bad timestamp input"},
      {[](WaypointFields& f) { f.latitude = ""; }, "Missing latitude input"},
      {[](WaypointFields& f) { f.latitude = "N 90"; }, "Bad latitude input"},
      {[](WaypointFields& f) { f.longitude = ""; }, "Missing longitude input"},
      {[](WaypointFields& f) { f.longitude = "E 180"; }, "Bad longitude input"},
      // The ID is checked before a bad height.
      {[](WaypointFields& f) {
         f.id = "";
         f.height = "x";
       },
       "Missing ID input"},
  };
  for (const Case& c : cases) {
    WaypointFields f = GoodFields();
    c.change(f);
    WaypointRecord unchanged;
    EXPECT_EQ(CheckWaypointFields(f, unchanged), c.error);
    EXPECT_EQ(unchanged, WaypointRecord()) << c.error;
  }

  WaypointFields utm = GoodFields();
  SwitchPositionForm(utm, true);
  ASSERT_EQ(CheckWaypointFields(utm, w), "");
  const std::pair<std::function<void(WaypointFields&)>, const char*> utmCases[] = {
      {[](WaypointFields& f) { f.zone = ""; }, "Missing zone input"},
      {[](WaypointFields& f) { f.zone = "32I"; }, "Bad zone input"},
      {[](WaypointFields& f) { f.easting = ""; }, "Missing easting input"},
      {[](WaypointFields& f) { f.easting = "12x"; }, "Bad easting character"},
      {[](WaypointFields& f) { f.easting = "1000001"; }, "Easting value out of range"},
      {[](WaypointFields& f) { f.northing = ""; }, "Missing northing input"},
      {[](WaypointFields& f) { f.northing = "5e3"; }, "Bad northing character"},
      {[](WaypointFields& f) { f.northing = "-1"; }, "Northing value out of range"},
  };
  for (const auto& [change, error] : utmCases) {
    WaypointFields f = utm;
    change(f);
    EXPECT_EQ(CheckWaypointFields(f, w), error);
  }
}

TEST(WaypointEdit, ANewWaypointWithATakenIdAsksBeforeReplacing) {
  ScopedDriverUi ui;
  Waypoints list(2);
  list[0].identifier = "A";
  list[1].identifier = "B";
  WaypointRecord w;
  w.identifier = "B";
  w.altitude = 7;
  ui->Answer(platform::mbNo);
  EXPECT_EQ(StoreWaypoint(list, w, -1), 2);
  ui->Answer(platform::mbYes);
  EXPECT_EQ(StoreWaypoint(list, w, -1), 1);
  EXPECT_EQ(list[1].altitude, 7);
  EXPECT_EQ(ui->Texts()[0], "Waypoint B already exists, overwrite ?");
}

TEST(Graphs, VarioSamplesOneValueASecondAfterTheInterval) {
  GraphSeries series;
  ASSERT_EQ(BuildGraphSeries(Climb(900, 4), GraphKind::Vario, {}, series), "");
  ASSERT_EQ(series.values.size(), 901u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(series.values[static_cast<std::size_t>(i)], 0) << i;
  EXPECT_NEAR(series.values[20], 1.0, 1e-9);
  EXPECT_NEAR(series.maximum, 1.0, 1e-9);
  EXPECT_EQ(series.maximumTime, 1000020u);

  EXPECT_EQ(BuildGraphSeries(Climb(20), GraphKind::Vario, {}, series),
            "Flight time less than the climb rate interval (20 s)");
  EXPECT_EQ(BuildGraphSeries(Climb(20), GraphKind::Glide, {20, 25, 1}, series),
            "Flight time less than the glide rate interval (25 s)");
  TrackPoints same = Climb(100);
  same[50].time = same[49].time;
  EXPECT_EQ(BuildGraphSeries(same, GraphKind::Vario, {}, series), "Time error");
  EXPECT_EQ(BuildGraphSeries(same, GraphKind::Glide, {}, series), "Time error");
  // The polar skips the pair instead.
  std::vector<PolarPoint> polar;
  EXPECT_EQ(BuildPolarPoints(same, {}, polar), "");
  EXPECT_EQ(polar.size(), 99u);
  EXPECT_EQ(BuildPolarPoints(Climb(1), {20, 20, 2}, polar),
            "Position count less than the polar interval (2)");
}

TEST(Graphs, FramesGuardEqualValuesAndSmallWindows) {
  GraphSeries flat;
  flat.duration = 100;
  flat.values.assign(101, 0.25);
  flat.maximum = flat.minimum = 0.25;  // a glide series without range
  const GraphFrame frame = SeriesFrame(801, 501, flat);
  EXPECT_TRUE(std::isfinite(frame.scale));
  const GraphPicture picture = DrawSeries(frame, flat, GraphKind::Glide);
  ASSERT_FALSE(picture.curve.empty());
  for (const GraphLine& line : picture.curve) {
    EXPECT_GE(line.to.y, 0);
    EXPECT_LT(line.to.y, 501);
  }
  // Under 201 pixels: axes and labels, no curve.
  GraphSeries series;
  ASSERT_EQ(BuildGraphSeries(Climb(300), GraphKind::Vario, {}, series), "");
  const GraphPicture small = DrawSeries(SeriesFrame(200, 400, series), series, GraphKind::Vario);
  EXPECT_TRUE(small.curve.empty());
  EXPECT_FALSE(small.axes.empty());
  EXPECT_EQ(small.labels.size(), 2u);
  EXPECT_EQ(small.labels[0], "13:47:00:  1.00 (max)");
}

TEST(DriverSession, AFailedReadKeepsTheLogAndASuccessfulOneReplacesIt) {
  ScopedDriverUi ui;
  ResetSettings();
  TrackLog previous;
  previous.points = Climb(10);
  ReplaceCurrentTrackLog(std::move(previous));
  DriverSession session;
  session.busy = true;
  session.view = ViewMode::Waypoints;

  TransferResult failed;
  failed.result = -1;
  EXPECT_EQ(FinishTrackLogRead(session, failed, nullptr), -1);
  EXPECT_FALSE(session.busy);
  EXPECT_EQ(CurrentTrackLog().points.size(), 11u);

  TransferResult ok;
  ok.type = 0;
  ok.result = 31;
  ok.data = Climb(30);
  ok.description.makerName = "Garmin";
  EXPECT_EQ(FinishTrackLogRead(session, ok, nullptr), 31);
  EXPECT_EQ(CurrentTrackLog().points.size(), 31u);
  EXPECT_FALSE(CurrentTrackLog().saved);
  EXPECT_EQ(CurrentTrackLog().description.makerName, "Garmin");
  EXPECT_EQ(session.view, ViewMode::TrackLog);

  // While busy every device command is refused and nothing starts.
  session.busy = true;
  EXPECT_EQ(StartTrackLogRead(session, nullptr, 0, 0, {}), -1);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Busy GPS driver"});
  ReplaceCurrentTrackLog({});
}

TEST(DeviceCommands, TableRowsAndNamingModes) {
  EXPECT_EQ(DeviceCommands().size(), 25u);
  const DeviceCommand* syride = FindDeviceCommand(40204);
  ASSERT_NE(syride, nullptr);
  EXPECT_EQ(syride->type, 20);
  EXPECT_EQ(FindDeviceCommand(40091)->parameter, 57600);
  EXPECT_EQ(FindDeviceCommand(12345), nullptr);

  Waypoints w(1);
  w[0].identifier = "ABC";
  EXPECT_EQ(ApplyNamingMode(w, NamingMode::OnlyName)[0].comment, "ABC");
  w[0].comment = std::string(40, 'x');
  EXPECT_EQ(ApplyNamingMode(w, NamingMode::IdAndName)[0].comment, "ABC " + std::string(36, 'x'));
  EXPECT_EQ(ApplyNamingMode(w, NamingMode::OnlyId)[0].comment, "ABC");
}

TEST(ListRows, TrackAndWaypointRows) {
  TrackPoints points = Climb(120);
  points[0].flags = kPointNewSegment;
  points[100].gpsAltitude = -125;
  const std::vector<std::string> first = TrackLogRow(points, 0, false, false);
  EXPECT_EQ(first[0], "1990-01-11");
  EXPECT_EQ(first[1], "13:46:40");
  EXPECT_EQ(first[6], "START");
  EXPECT_EQ(first[5], "");
  EXPECT_EQ(TrackLogRow(points, 100, false, false)[4], "-13");
  EXPECT_EQ(TrackLogRow(points, 100, true, true).size(), 8u);

  WaypointRecord w;
  w.identifier = "AF1";
  w.airport = true;
  w.altitude = 512;
  const std::vector<std::string> row = WaypointRow(w, false);
  EXPECT_EQ(row[3], "512");
  EXPECT_EQ(row[4], "A");
  EXPECT_EQ(row[6], "1989-12-31T00:00:00");
}
