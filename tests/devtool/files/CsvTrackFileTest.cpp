// CSV track files: the derived columns of the writer (distances, bearing, speed and climb over a
// window), the heading detection and refusals of the reader, and the parameters dialog's checks.

#include "devtool/files/CsvTrackFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Every test point is timed from this start, so the first row of each file shows 10:00:00 on this
// date.
const GpsTime kStart = CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 0, 0));

// A point moved north and east [m] from 46 N 7 E (a degree of latitude is about 111.1 km there,
// one of longitude 77.4 km).
TrackPointRecord At(double north, double east, int second) {
  // North and east metres become degrees through the fixed factors, so 50 m east adds 50 / 77400,
  // about 0.000646 degrees of longitude.
  TrackPointRecord p;
  p.time = kStart + static_cast<GpsTime>(second);
  p.latitude = DegreesToSemicircles(46 + north / 111132.0);
  p.longitude = DegreesToSemicircles(7 + east / 77400.0);
  return p;
}

// The writer ends lines with CRLF: each line split off at LF must end in CR, which is dropped
// before the line is split at commas. getline drops a trailing empty field, so "a,b," yields two
// fields.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string f; std::getline(row, f, ',');)
      fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

std::string ParseError(const std::string& text) {
  TrackFileResult result;
  std::string error;
  // Every text passed here must be refused with -1, and the caller checks only the message.
  EXPECT_EQ(ParseCsvTrackText(text, result, error), -1) << text;
  return error;
}

}  // namespace

TEST(CsvTrackFile, WritesTheFixedColumnsAndEveryOptionalOne) {
  // The second point is 1000 m north and 3723 s later, which is 1:02:03 in the RelTime column.
  TrackPoints points = {At(0, 0, 0), At(1000, 0, 3723)};
  points[0].timeFraction = 250;
  // GPS altitudes are in tenths of a metre and are written as whole metres, so 14994 gives 1499
  // and -125 gives -13.
  points[0].gpsAltitude = -125;  // -12.5 m: half away from zero
  points[1].gpsAltitude = 14994;
  // The pressure altitude is written as given, 1490.
  points[0].pressureAltitude = 1490;
  CsvColumns all;
  all.absTime = all.relTime = all.relDist = all.accDist = true;
  all.bearingWindow = 10;
  all.speedWindow = 20;
  all.varioWindow = 30;
  const auto rows = Rows(BuildCsvTrackText(points, all));
  ASSERT_EQ(rows.size(), 3u);
  // The five fixed columns come first, and each optional column follows in a fixed order when it
  // is switched on; with no option set, only the five fixed columns are written.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Date/time", "Latitude", "Longitude", "H-GPS",
                                               "H-Baro", "AbsTime", "RelTime", "RelDist", "AccDist",
                                               "Bearing", "Speed", "Vario"}));
  // The first row carries zero distances, bearing, speed and climb, and its time shows the 250 ms
  // fraction in the ISO column but not in AbsTime.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2023-07-16T10:00:00.250Z", "46.000000", "7.000000",
                                               "-13", "1490", "16/7/2023  10:00:00", "0:00:00",
                                               "0.000", "0.000", "0", "0.0", "0.0"}));
  EXPECT_EQ(rows[2][0], "2023-07-16T11:02:03.000Z");
  EXPECT_EQ(rows[2][3], "1499");
  EXPECT_EQ(rows[2][5], "16/7/2023  11:02:03");
  EXPECT_EQ(rows[2][6], "1:02:03");
  const std::string km = FormatFixed(EllipsoidDistance(points[0], points[1]) / 1000, 3);
  EXPECT_EQ(km, "1.000");
  // With only two points, the distance from the previous point and the accumulated distance both
  // equal the single leg.
  EXPECT_EQ(rows[2][7], km);
  EXPECT_EQ(rows[2][8], km);

  const auto plain = Rows(BuildCsvTrackText(points, CsvColumns{}));
  EXPECT_EQ(plain[0].size(), 5u);
  EXPECT_EQ(plain[2].size(), 5u);
}

TEST(CsvTrackFile, BearingPointsFromTheWindowStartAndRepeatsUnderTenMetres) {
  struct Case {
    double north, east;
    // The bearing is given in degrees and, with bearing400 set, in 400ths of a circle, so 90
    // degrees is 100; the tolerance of 1 absorbs the 269 and 299 found for due west.
    int degrees, parts400;
  } cases[] = {{50, 0, 0, 0},      {0, 50, 90, 100}, {-50, 0, 180, 200},
               {0, -50, 269, 299}, {50, 50, 45, 50}, {-50, -50, 225, 250}};
  for (const Case& c : cases) {
    CsvColumns columns;
    columns.bearingWindow = 5;
    const TrackPoints points = {At(0, 0, 0), At(c.north, c.east, 5)};
    // Only the bearing option is on, so the bearing is column 5 of the data rows.
    EXPECT_NEAR(std::stoi(Rows(BuildCsvTrackText(points, columns))[2][5]), c.degrees, 1)
        << c.north << " " << c.east;
    columns.bearing400 = true;
    EXPECT_NEAR(std::stoi(Rows(BuildCsvTrackText(points, columns))[2][5]), c.parts400, 1)
        << c.north << " " << c.east;
  }
  // East 20 m, then 5 m north: the second bearing repeats the first; a window of 2 s reaching
  // back to the start of the log takes the first point.
  CsvColumns columns;
  columns.bearingWindow = 1;
  // The second leg is 5 m north, under ten metres, so the point at 2 s repeats the 90 of the point
  // before it; the last leg runs 20 m due north, so the point at 3 s gives 0.
  const TrackPoints points = {At(0, 0, 0), At(0, 20, 1), At(5, 20, 2), At(25, 20, 3)};
  const auto rows = Rows(BuildCsvTrackText(points, columns));
  EXPECT_EQ(rows[2][5], "90");
  EXPECT_EQ(rows[3][5], "90");
  EXPECT_EQ(rows[4][5], "0");
}

TEST(CsvTrackFile, SpeedAndClimbCountThePartOfTheLegInsideTheWindow) {
  // 20 m and 2 s per leg, climbing 1 m/s (GPS) and 2 m/s (pressure).
  TrackPoints points;
  for (int i = 0; i < 5; ++i) {
    // The points lie 20 m apart, 2 s apart, climbing 20 tenths (2 m) per leg; speed is written in
    // km/h, metres per second times 3.6.
    TrackPointRecord p = At(20.0 * i, 0, 2 * i);
    p.gpsAltitude = 10000 + 20 * i;
    points.push_back(p);
  }
  CsvColumns columns;
  columns.speedWindow = 3;
  columns.varioWindow = 3;
  auto rows = Rows(BuildCsvTrackText(points, columns));
  const double leg = EllipsoidDistance(points[2], points[3]);
  // At 6 s the window starts at 3 s, halfway along the second leg: a leg and a half.
  EXPECT_EQ(rows[4][5], FormatFixed(1.5 * leg * 3.6 / 3, 1));
  // The point at 6 s climbed 3 m over the 3 s window, which gives 1.0.
  EXPECT_EQ(rows[4][6], "1.0");
  // At 2 s the window reaches back before the first point: what there is, over the window.
  EXPECT_EQ(rows[2][5], FormatFixed(EllipsoidDistance(points[0], points[1]) * 3.6 / 3, 1));
  // At 2 s only the first leg's 2 m of climb lies in the window, and it is still divided by 3 s:
  // 0.67, written as 0.7.
  EXPECT_EQ(rows[2][6], FormatFixed(2.0 / 3, 1));

  // Pressure altitude climbs 4 m per 2 s leg; once it is set, the climb column follows it and
  // gives 6 m over 3 s, written as 2.0.
  for (int i = 0; i < 5; ++i)
    points[i].pressureAltitude = 500 + 4 * i;
  rows = Rows(BuildCsvTrackText(points, columns));
  EXPECT_EQ(rows[4][6], "2.0");
}

TEST(CsvTrackFile, ReadsBackWhatItWritesToSixDecimalsAndWholeMetres) {
  TrackPoints points = SampleLog(50);
  points[7].timeFraction = 400;
  CsvColumns all;
  all.absTime = all.relTime = all.relDist = all.accDist = true;
  all.bearingWindow = all.speedWindow = all.varioWindow = 10;
  TrackFileResult read;
  std::string error;
  // With every column written, the reader still finds its own columns and returns all 50 points.
  ASSERT_EQ(ParseCsvTrackText(BuildCsvTrackText(points, all), read, error), 50) << error;
  EXPECT_TRUE(read.utc);
  EXPECT_TRUE(read.pressureAltitude);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(read.points[i].time, points[i].time) << i;
    // Positions survive to six decimals of a degree, and GPS altitude survives only as whole
    // metres scaled back to tenths.
    EXPECT_EQ(Degrees6(read.points[i].latitude), Degrees6(points[i].latitude)) << i;
    EXPECT_EQ(Degrees6(read.points[i].longitude), Degrees6(points[i].longitude)) << i;
    EXPECT_EQ(read.points[i].gpsAltitude, 10 * AltitudeMetres(points[i].gpsAltitude)) << i;
    EXPECT_EQ(read.points[i].pressureAltitude, points[i].pressureAltitude) << i;
    // The reader flags only the first point as the start of a segment.
    EXPECT_EQ(read.points[i].flags, i == 0 ? kPointNewSegment : 0) << i;
  }
}

TEST(CsvTrackFile, FindsItsColumnsByHeadingWithCommaOrSemicolon) {
  struct Case {
    const char* text;
    int latitude;  // [deg] of the one point, or -1 for "Could not determine items from header"
    int altitude;  // [m]
  } cases[] = {
      {"time;lat;lon\n2023-07-16T10:00:00Z;46;7\n", -1, 0},
      {"Date/time;Latitude;Longitude\n2023-07-16T10:00:00Z;46;7\n", 46, 0},
      {"Date/time;Latitude;Longitude;Height\r\n2023-07-16T10:00:00Z;46;7;812\r\n", 46, 812},
      // The fields of other programs, in another order, quoted and with blanks.
      {"\"No\", \"Altitude\" , \"Longitude\",\"Latitude\",\"UTC Time\"\n"
       "1 , \"95\" ,  \"7.5\" , -12.25 , \"2023-07-16T10:00:00Z\"\n",
       -12, 95},
      // A column the time, latitude or longitude shares with the altitude is refused.
      {"Time,Latitude,Longitude height\n2023-07-16T10:00:00Z,46,7\n", -1, 0},
      {"Date/time,Longitude\n2023-07-16T10:00:00Z,7\n", -1, 0},
      {"", -1, 0},
  };
  for (const Case& c : cases) {
    TrackFileResult read;
    std::string error;
    const int count = ParseCsvTrackText(c.text, read, error);
    if (c.latitude == -1) {
      EXPECT_EQ(count, -1) << c.text;
      EXPECT_EQ(error, "Could not determine items from header") << c.text;
      continue;
    }
    ASSERT_EQ(count, 1) << c.text << error;
    EXPECT_EQ(static_cast<int>(SemicirclesToDegrees(read.points[0].latitude)), c.latitude);
    // A missing altitude column gives altitude 0, and no pressure altitude is reported in any of
    // these texts.
    EXPECT_EQ(read.points[0].gpsAltitude, 10 * c.altitude) << c.text;
    EXPECT_FALSE(read.pressureAltitude);
  }
}

TEST(CsvTrackFile, RefusesTheWholeFileAtTheFirstBadLine) {
  const std::string heading = "Date/time,Latitude,Longitude,H-GPS,H-Baro\r\n";
  const std::string good = "2023-07-16T10:00:00Z,46.5,7.5,1200,1190\r\n";
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"2023-07-16T10:00:00Z,\"46.5,7.5,1200,1190", "Error parsing line 3"},
      {"2023-07-16T10:00:00Z,46\"5,7.5,1200,1190", "Error parsing line 3"},
      {"2023-07-16 10:00:00,46.5,7.5,1200,1190", "Error decoding time on line 3"},
      {",46.5,7.5,1200,1190", "Error decoding time on line 3"},
      {"2023-07-16T10:00:00Z,north,7.5,1200,1190", "Error decoding latitude on line 3"},
      {"2023-07-16T10:00:00Z,46.5,,1200,1190", "Error decoding longitude on line 3"},
      {"2023-07-16T10:00:00Z,90,7.5,1200,1190", "Latitude out of range on line 3"},
      {"2023-07-16T10:00:00Z,46.5,-180,1200,1190", "Longitude out of range on line 3"},
      {"2023-07-16T10:00:00Z,46.5,7.5,12O0,1190", "Bad GPS height data on line 3"},
      {"2023-07-16T10:00:00Z,46.5,7.5,1200,x", "Bad pressure height data on line 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseError(heading + good + c.line + "\r\n" + good), c.error) << c.line;

  // An empty altitude field is 0, an empty line is skipped; the box shows the error, the result
  // is left as it was.
  TrackFileResult read;
  std::string error;
  // The blank line after the heading and the line of blanks at the end are both skipped, so only
  // one point is read.
  ASSERT_EQ(
      ParseCsvTrackText(heading + "\r\n2023-07-16T10:00:00,46.5,7.5,,\r\n  \r\n", read, error), 1)
      << error;
  EXPECT_EQ(read.points[0].gpsAltitude, 0);
  EXPECT_FALSE(read.utc);
  ScopedDriverUi ui;
  // ReadCsvTrack reports a refusal by returning 0 and showing a box, and the result keeps the
  // point from the earlier read.
  EXPECT_EQ(ReadCsvTrack(heading + "bad\r\n", read), 0);
  EXPECT_EQ(read.points.size(), 1u);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Read CSV track log file");
  EXPECT_EQ(ui->Boxes()[0].text, "Error decoding time on line 2");
}

namespace {

// Records the fields the dialog was opened with and answers with the preset fields; a nullopt
// answer stands for Cancel.
class TypedCsvParameters : public ICsvParametersDialog {
 public:
  explicit TypedCsvParameters(std::optional<CsvParameterFields> typed) : fTyped(std::move(typed)) {}
  std::optional<CsvParameterFields> Ask(const CsvParameterFields& fields) override {
    shown = fields;
    return fTyped;
  }
  CsvParameterFields shown;

 private:
  std::optional<CsvParameterFields> fTyped;
};

}  // namespace

TEST(CsvTrackFile, ParametersDialogChecksTheWindowsAndStoresAtOk) {
  // Settings are reset at the start and at the end, so the stored columns do not leak into other
  // tests.
  ResetSettings();
  ScopedDriverUi ui;
  CsvParameterFields typed;
  typed.relDist = true;
  typed.speed = " 30 ";
  typed.vario = "";
  typed.bearing = "12";
  typed.bearing400 = true;
  TypedCsvParameters dialog(typed);
  // Blanks around " 30 " are accepted, and an empty vario field stores a window of 0.
  EXPECT_EQ(EditCsvParameters(dialog), 0);
  // After a reset, the dialog opened with an empty speed field.
  EXPECT_EQ(dialog.shown.speed, "");
  CsvColumns stored = CsvColumnsFromSettings();
  EXPECT_TRUE(stored.relDist && stored.bearing400 && !stored.absTime);
  EXPECT_EQ(stored.speedWindow, 30);
  EXPECT_EQ(stored.varioWindow, 0);
  EXPECT_EQ(stored.bearingWindow, 12);

  struct Bad {
    const char *speed, *vario, *bearing, *error;
  } bad[] = {{"1", "2", "-3", "Bad bearing input"},
             {"1 0", "2", "3", "Bad speed input"},
             {"1", "2.5", "3", "Bad vario input"},
             {"x", "y", "3", "Bad speed input"}};
  for (const Bad& b : bad) {
    ui->Clear();
    typed.speed = b.speed;
    typed.vario = b.vario;
    typed.bearing = b.bearing;
    TypedCsvParameters wrong(typed);
    EXPECT_EQ(EditCsvParameters(wrong), -1);
    // Each refusal leaves the stored settings as they were, so the dialog keeps opening with the
    // stored speed of 30.
    EXPECT_EQ(wrong.shown.speed, "30");
    ASSERT_EQ(ui->Texts(), std::vector<std::string>{b.error});
    EXPECT_EQ(CsvColumnsFromSettings(), stored);
  }
  ui->Clear();
  TypedCsvParameters cancelled(std::nullopt);
  // Cancel returns -1 without a box.
  EXPECT_EQ(EditCsvParameters(cancelled), -1);
  EXPECT_TRUE(ui->Boxes().empty());
  ResetSettings();
}
