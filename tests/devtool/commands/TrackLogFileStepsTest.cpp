// LOGFILE and DAT2KML: the reader chosen by the exact extension, the read errors, the status
// text, and a .dat file turned into a KML track file.

#include "devtool/commands/TrackLogFileSteps.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/CsvTrackFile.h"
#include "devtool/files/DatTrackFile.h"
#include "devtool/files/KmlTrackFile.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

TrackPoints Log(int count) {
  TrackPoints points;
  for (int i = 0; i < count; ++i) {
    TrackPointRecord p;
    p.time = 994323903 + static_cast<GpsTime>(i);
    p.latitude = DegreesToSemicircles(46.5 + i * 1e-4);
    p.longitude = DegreesToSemicircles(7.5 + i * 2e-4);
    p.gpsAltitude = 12000 + 10 * i;
    points.push_back(p);
  }
  return points;
}

}  // namespace

TEST(TrackLogFileSteps, LogFileReadsByTheExactExtension) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto path = [&](const char* name) { return folder.filePath(name).toStdString(); };
  const std::string csv = BuildCsvTrackText(Log(12), CsvColumns{});
  WriteBytes(path("log.csv"), csv);
  WriteBytes(path("log.CSV"), csv);
  WriteBytes(path("empty.csv"), "");
  WriteBytes(path("heading.csv"), "Date/time,Latitude,Longitude\r\n");
  WriteBytes(path("log.dat"), BuildDatTrackBytes(Log(7), true));

  ScopedDriverUi ui;
  TrackFileResult read;
  std::string status;
  EXPECT_EQ(ReadTrackLogFile(path("log.csv"), nullptr, read, status), 12);
  EXPECT_EQ(status, "12 positions read (Signature ignored)");
  EXPECT_EQ(ReadTrackLogFile(path("log.dat"), nullptr, read, status), 7);
  EXPECT_EQ(ReadTrackLogFile(path("heading.csv"), nullptr, read, status), 0);
  EXPECT_EQ(status, "No positions found");
  EXPECT_TRUE(ui->Boxes().empty()) << ui->Texts().front();

  struct Case {
    std::string path;
    std::string error;
  } cases[] = {{path("noextension"), "Missing track log file extension"},
               {path("log.CSV"), "Unsupported track log file extension"},
               {path("log.txt"), "Unsupported track log file extension"},
               {path("missing.csv"), "Error opening file\n"},
               {path("empty.csv"), "File is empty"}};
  for (const Case& c : cases) {
    ui->Clear();
    EXPECT_EQ(ReadTrackLogFile(c.path, nullptr, read, status), -1) << c.path;
    ASSERT_EQ(ui->Boxes().size(), 1u) << c.path;
    EXPECT_TRUE(ui->Boxes()[0].text.starts_with(c.error)) << ui->Boxes()[0].text;
  }
}

TEST(TrackLogFileSteps, Dat2KmlWritesTheKmlTrackBesideIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string name = folder.filePath("flight").toStdString();
  const TrackPoints log = Log(30);
  WriteBytes(name + ".dat", BuildDatTrackBytes(log, true));
  ScopedDriverUi ui;
  ASSERT_EQ(ConvertDatToKml(name, {}), 0);
  TrackFileResult kml;
  ASSERT_EQ(ReadKmlTrack(ReadBytes(name + ".kml"), true, nullptr, kml), 30);
  EXPECT_TRUE(kml.utc);
  EXPECT_EQ(kml.points[29].time, log[29].time);
  EXPECT_NEAR(kml.points[29].latitude, log[29].latitude, 200);

  // The KML file must be new; a broken .dat file shows the reader's box; a missing one the
  // open error.
  EXPECT_EQ(ConvertDatToKml(name, {}), -1);
  std::string broken = BuildDatTrackBytes(log, true);
  broken[20] ^= 1;
  WriteBytes(name + "2.dat", broken);
  EXPECT_EQ(ConvertDatToKml(name + "2", {}), -1);
  EXPECT_EQ(ConvertDatToKml(name + "3", {}), -1);
  const auto boxes = ui->Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "File already exists");
  EXPECT_EQ(boxes[1].text, "Checksum verification failed");
  EXPECT_TRUE(boxes[2].text.starts_with("Error opening .dat Log File")) << boxes[2].text;
  EXPECT_EQ(boxes[2].caption, "Reading .dat log file");
}
