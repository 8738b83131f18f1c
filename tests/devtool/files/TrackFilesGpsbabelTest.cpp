// GPSBabel as a second reader and writer of our track files, started as a real child process:
// it must find the same points in the .plt, GPX and KML files we write, and we must read the
// .plt and GPX files it writes. Points are compared after reading, never bytes.

#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/files/CsvTrackFile.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/KmlAnimationFile.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/files/MagellanTrackFile.h"
#include "devtool/files/PltFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

const CalendarTime kNow = MakeCalendarTime(2024, 3, 9, 14, 5, 7);

// Two logs: the sample north-east of the origin, and its mirror south-west of it.
std::vector<TrackPoints> Logs() {
  TrackPoints mirror = SampleLog(300);
  for (TrackPointRecord& p : mirror) {
    p.latitude = -p.latitude;
    p.longitude = -p.longitude - DegreesToSemicircles(60);
  }
  return {SampleLog(300), mirror};
}

// A GPSBabel table style that writes our CSV heading and columns (unicsv writes the date and the
// time as two columns, which are not one ISO time).
constexpr char kCsvStyle[] =
    "FIELD_DELIMITER COMMA\n"
    "RECORD_DELIMITER NEWLINE\n"
    "PROLOGUE Date/time,Latitude,Longitude,H-GPS\n"
    "IFIELD ISO_TIME_MS,\"\",\"%s\"\n"
    "IFIELD LAT_DECIMAL,\"\",\"%.6f\"\n"
    "IFIELD LON_DECIMAL,\"\",\"%.6f\"\n"
    "IFIELD ALT_METERS,\"\",\"%.1f\"\n";

// gpsbabel -t -i <format> -f <in> [filter...] -o <output> -F <out>.
void Convert(const char* format, const QString& in, const char* output, const QString& out,
             const QStringList& filter = {}) {
  std::string errors;
  ASSERT_EQ(RunProgram("gpsbabel",
                       QStringList{"-t", "-i", format, "-f", in} + filter +
                           QStringList{"-o", output, "-F", out},
                       &errors),
            0)
      << errors;
}

// Every track of a GPX file GPSBabel wrote.
GpxTracks ReadGpx(const QString& path) {
  GpxTracks tracks;
  std::string error;
  EXPECT_GT(ParseGpxTrackText(ReadBytes(path.toStdString()), tracks, error), 0) << error;
  return tracks;
}

// The points of a file GPSBabel wrote as "unicsv,utc=0": latitude, longitude, altitude and,
// when given, date and time (the second it shows, without its fraction).
TrackPoints ReadUnicsv(const QString& path) {
  std::istringstream in(ReadBytes(path.toStdString()));
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(line.starts_with("No,Latitude,Longitude,Altitude")) << line;
  TrackPoints points;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');)
      f.push_back(field);
    if (f.size() < 4) continue;
    TrackPointRecord p;
    p.latitude = DegreesToSemicircles(std::stod(f[1]));
    p.longitude = DegreesToSemicircles(std::stod(f[2]));
    p.gpsAltitude = static_cast<std::int32_t>(std::lround(std::stod(f[3]) * 10));
    if (f.size() >= 6) {
      int year, month, day, hour, minute, second;
      EXPECT_EQ(std::sscanf(f[4].c_str(), "%d/%d/%d", &year, &month, &day), 3) << line;
      EXPECT_EQ(std::sscanf(f[5].c_str(), "%d:%d:%d", &hour, &minute, &second), 3) << line;
      p.time = CalendarToGpsTime(MakeCalendarTime(year, month, day, hour, minute, second));
    }
    points.push_back(p);
  }
  return points;
}

struct Tolerance {
  int position;  // [semicircles]
  int altitude;  // [dm]
  bool times;
};

void ExpectSamePoints(const TrackPoints& ours, const TrackPoints& theirs, Tolerance tolerance,
                      const char* what) {
  ASSERT_EQ(theirs.size(), ours.size()) << what;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_NEAR(theirs[i].latitude, ours[i].latitude, tolerance.position) << what << " " << i;
    EXPECT_NEAR(theirs[i].longitude, ours[i].longitude, tolerance.position) << what << " " << i;
    EXPECT_NEAR(theirs[i].gpsAltitude, ours[i].gpsAltitude, tolerance.altitude) << what << " " << i;
    if (tolerance.times) {
      EXPECT_EQ(theirs[i].time, ours[i].time) << what << " " << i;
    }
  }
}

class TrackFilesGpsbabel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("gpsbabel"))
      GTEST_FAIL() << "gpsbabel is not installed (scripts/bootstrap installs it)";
    ASSERT_TRUE(fFolder.isValid());
  }
  QString Path(const char* name) const { return fFolder.filePath(name); }

  QTemporaryDir fFolder;
};

}  // namespace

TEST_F(TrackFilesGpsbabel, ReadsOurPltGpxAndKmlWithTheSamePoints) {
  for (TrackPoints& log : Logs()) {
    // What our own readers find in our files is the reference: the files round positions to
    // 1e-6 degree and altitudes to feet, decimetres or metres.
    std::string error;
    TrackFileResult plt;
    const std::string pltText = BuildPltTrackText(log, kNow);
    ASSERT_GT(ParsePltTrackText(pltText, plt, error), 0) << error;
    WriteBytes(Path("ours.plt").toStdString(), pltText);
    Convert("ozi", Path("ours.plt"), "unicsv,utc=0", Path("plt.csv"));
    ExpectSamePoints(plt.points, ReadUnicsv(Path("plt.csv")), {1, 1, true}, "plt");

    GpxTracks gpx;
    const std::string gpxText = BuildGpxTrackText(log, kNow);
    ASSERT_EQ(ParseGpxTrackText(gpxText, gpx, error), 1) << error;
    WriteBytes(Path("ours.gpx").toStdString(), gpxText);
    Convert("gpx", Path("ours.gpx"), "unicsv,utc=0", Path("gpx.csv"));
    ExpectSamePoints(gpx.tracks[0], ReadUnicsv(Path("gpx.csv")), {1, 0, true}, "gpx");

    KmlTrip trip;
    trip.hash = trip.utc = trip.pressure = true;
    ASSERT_EQ(PrepareKmlTrip(log, {}, nullptr, trip), 0);
    std::string kmlText = kKmlDocumentHeader;
    ASSERT_EQ(BuildKmlTrip(trip, "Trip", "Unit", kmlText), 0);
    kmlText += kKmlDocumentFooter;
    TrackFileResult kml;
    ASSERT_GT(ReadKmlTrack(kmlText, true, nullptr, kml, &error), 0) << error;
    WriteBytes(Path("ours.kml").toStdString(), kmlText);
    // The routes are line strings too; only the track log's is compared.
    Convert("kml", Path("ours.kml"), "unicsv,utc=0", Path("kml.csv"),
            {"-x", "track,name=Tracklog"});
    ExpectSamePoints(kml.points, ReadUnicsv(Path("kml.csv")), {1, 0, false}, "kml");
  }
}

TEST_F(TrackFilesGpsbabel, WeReadThePltAndGpxFilesItWrites) {
  for (const TrackPoints& log : Logs()) {
    WriteBytes(Path("source.gpx").toStdString(), BuildGpxTrackText(log, kNow));
    Convert("gpx", Path("source.gpx"), "ozi", Path("theirs.plt"));
    Convert("gpx", Path("source.gpx"), "gpx", Path("theirs.gpx"));

    // GPSBabel writes the count line as 0 and the points after it, without blanks, altitudes
    // in tenths of a foot and times with milliseconds.
    TrackFileResult plt;
    std::string error;
    ASSERT_EQ(ParsePltTrackText(ReadBytes(Path("theirs.plt").toStdString()), plt, error),
              static_cast<int>(log.size()))
        << error;
    ExpectSamePoints(log, plt.points, {6, 1, true}, "their plt");

    const GpxTracks gpx = ReadGpx(Path("theirs.gpx"));
    ASSERT_EQ(gpx.tracks.size(), 1u);
    EXPECT_TRUE(gpx.utc[0]);
    ExpectSamePoints(log, gpx.tracks[0], {6, 0, true}, "their gpx");
  }
}

TEST_F(TrackFilesGpsbabel, ReadsOurCsvAndAnimationWithTheSamePoints) {
  for (const TrackPoints& log : Logs()) {
    CsvColumns all;
    all.absTime = all.relTime = all.accDist = true;
    all.speedWindow = all.varioWindow = all.bearingWindow = 10;
    const std::string csvText = BuildCsvTrackText(log, all);
    TrackFileResult csv;
    std::string error;
    ASSERT_GT(ParseCsvTrackText(csvText, csv, error), 0) << error;
    WriteBytes(Path("ours.csv").toStdString(), csvText);
    // GPSBabel does not know the heading H-GPS: positions and times only.
    Convert("unicsv,utc=0", Path("ours.csv"), "gpx", Path("csv.gpx"));
    const GpxTracks fromCsv = ReadGpx(Path("csv.gpx"));
    ASSERT_EQ(fromCsv.tracks.size(), 1u);
    ExpectSamePoints(csv.points, fromCsv.tracks[0], {1, 1 << 30, true}, "csv");

    WriteBytes(Path("ours.kml").toStdString(), BuildKmlAnimationText(log, true));
    Convert("kml", Path("ours.kml"), "gpx", Path("kml.gpx"));
    const GpxTracks fromKml = ReadGpx(Path("kml.gpx"));
    ASSERT_EQ(fromKml.tracks.size(), 1u);
    TrackPoints expected = log;
    for (TrackPointRecord& p : expected)
      p.gpsAltitude = p.gpsAltitude / 10 * 10;
    ExpectSamePoints(expected, fromKml.tracks[0], {6, 0, true}, "kml animation");
  }
}

TEST_F(TrackFilesGpsbabel, WeReadTheCsvAndMagellanFilesItWrites) {
  WriteBytes(Path("style").toStdString(), kCsvStyle);
  const std::string xcsv = "xcsv,style=" + Path("style").toStdString();
  for (const TrackPoints& log : Logs()) {
    WriteBytes(Path("source.gpx").toStdString(), BuildGpxTrackText(log, kNow));
    Convert("gpx", Path("source.gpx"), xcsv.c_str(), Path("theirs.csv"));
    Convert("gpx", Path("source.gpx"), "magellan", Path("theirs.log"));

    TrackFileResult csv;
    std::string error;
    ASSERT_EQ(ParseCsvTrackText(ReadBytes(Path("theirs.csv").toStdString()), csv, error),
              static_cast<int>(log.size()))
        << error;
    EXPECT_TRUE(csv.utc);
    ExpectSamePoints(log, csv.points, {6, 0, true}, "their csv");

    // Its own CSV keeps the date and the time of day in two columns.
    Convert("gpx", Path("source.gpx"), "unicsv", Path("theirs-unicsv.csv"));
    TrackFileResult unicsv;
    ASSERT_EQ(ParseCsvTrackText(ReadBytes(Path("theirs-unicsv.csv").toStdString()), unicsv, error),
              static_cast<int>(log.size()))
        << error;
    ExpectSamePoints(log, unicsv.points, {6, 0, true}, "their unicsv");

    // Its KML: point placemarks with their times, and with track=1 a gx:Track beside them.
    for (const char* format : {"kml", "kml,track=1"}) {
      Convert("gpx", Path("source.gpx"), format, Path("theirs.kml"));
      TrackFileResult kml;
      ASSERT_EQ(ReadKmlTrack(ReadBytes(Path("theirs.kml").toStdString()), true, nullptr, kml, &error),
                static_cast<int>(log.size()))
          << format << ": " << error;
      EXPECT_TRUE(kml.utc);
      ExpectSamePoints(log, kml.points, {6, 0, true}, format);
    }

    // Positions in thousandths of a minute, altitudes in whole metres.
    TrackFileResult magellan;
    ASSERT_EQ(ParseMagellanTrackText(ReadBytes(Path("theirs.log").toStdString()), magellan, error),
              static_cast<int>(log.size()))
        << error;
    ExpectSamePoints(log, magellan.points, {200, 5, true}, "their magellan");
  }
}
