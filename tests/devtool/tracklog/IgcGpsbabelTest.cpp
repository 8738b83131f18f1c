// GPSBabel as a second reader of the IGC files we write: started as a real child process, it
// must find the same fixes (time, position, both altitudes) as our own reader.

#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/IgcFile.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CsvFix {
  double latitude, longitude, altitude;
  std::string date, time;
};

// gpsbabel -t -i igc -f <igc> -o unicsv,utc=0 -F <csv>; the rows of the CSV file.
std::vector<CsvFix> ReadWithGpsbabel(const QString& igc, const QString& csv) {
  QProcess gpsbabel;
  gpsbabel.start(QStringLiteral("gpsbabel"),
                 {"-t", "-i", "igc", "-f", igc, "-o", "unicsv,utc=0", "-F", csv});
  EXPECT_TRUE(gpsbabel.waitForFinished(30000));
  EXPECT_EQ(gpsbabel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(gpsbabel.exitCode(), 0) << gpsbabel.readAllStandardError().toStdString();
  std::ifstream in(csv.toStdString());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, 40), "No,Latitude,Longitude,Altitude,Date,Time");
  std::vector<CsvFix> fixes;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');)
      fields.push_back(field);
    if (fields.size() < 6) continue;
    fixes.push_back(
        {std::stod(fields[1]), std::stod(fields[2]), std::stod(fields[3]), fields[4], fields[5]});
  }
  return fixes;
}

}  // namespace

TEST(IgcGpsbabel, ReadsEveryFileWeWriteWithTheSameFixes) {
  if (QStandardPaths::findExecutable(QStringLiteral("gpsbabel")).isEmpty())
    GTEST_FAIL() << "gpsbabel is not installed (scripts/bootstrap installs it)";
  // Five minutes around midnight, south-west of the origin and north-east of it, with both
  // altitudes; a second of silence in the middle.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-3000, 3000);
  TrackPoints points;
  TrackPointRecord p;
  p.time = CalendarToGpsTime(MakeCalendarTime(2022, 7, 16, 23, 57, 30));
  p.latitude = DegreesToSemicircles(-0.01);
  p.longitude = DegreesToSemicircles(-0.02);
  p.gpsAltitude = 15004;
  p.pressureAltitude = 1480;
  for (int i = 0; i < 300; ++i) {
    points.push_back(p);
    p.time += i == 150 ? 2 : 1;
    p.latitude += step(random) * 10;
    p.longitude += step(random) * 10;
    p.gpsAltitude += step(random) / 100;
    p.pressureAltitude += step(random) / 1000;
    p.depth = static_cast<float>(i % 7);
  }

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const bool plain : {true, false}) {
    IgcWriteInput in;
    in.points = points;
    in.origin = kOriginDownload;
    in.sign = plain;
    in.addEnl = !plain;
    in.pilot = "Ann";
    in.productDescription = "Test unit";
    std::string text;
    ASSERT_GT(WriteIgcText(in, text), 0);
    IgcParseResult ours;
    ASSERT_EQ(ParseIgcText(text, ours), static_cast<int>(points.size())) << ours.error;

    const QString igc = folder.filePath(plain ? "plain.igc" : "enl.igc");
    {
      std::ofstream out(igc.toStdString(), std::ios::binary);
      out << text;
    }
    const std::vector<CsvFix> theirs = ReadWithGpsbabel(igc, igc + ".csv");
    // One track with the pressure altitudes, then one with the GPS altitudes.
    ASSERT_EQ(theirs.size(), 2 * points.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      const std::size_t k = i % points.size();
      const TrackPointRecord& q = ours.points[k];
      const CalendarTime t = GpsTimeToCalendar(q.time);
      char date[32], time[32];
      std::snprintf(date, sizeof date, "%d/%02d/%02d", t.year, t.month, t.day);
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      EXPECT_EQ(theirs[i].date, date) << i;
      EXPECT_EQ(theirs[i].time, time) << i;
      EXPECT_NEAR(theirs[i].latitude, SemicirclesToDegrees(q.latitude), 1e-6) << i;
      EXPECT_NEAR(theirs[i].longitude, SemicirclesToDegrees(q.longitude), 1e-6) << i;
      const double altitude = i < points.size() ? q.pressureAltitude : q.gpsAltitude / 10.0;
      EXPECT_EQ(theirs[i].altitude, altitude) << i;
      // Our reader kept what was written: positions within half a thousandth of a minute.
      EXPECT_NEAR(q.latitude, points[k].latitude, kSemicirclesPerMilliMinute / 2 + 1);
      EXPECT_EQ(q.time, points[k].time);
    }
  }
}
