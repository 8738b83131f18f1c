// The track file formats (a round trip through every track format's writer and reader) and the
// safe whole-file write under them: a write that fails halfway leaves the previous file and no
// temporary file, and the writer reports the failure.

#include "devtool/files/TrackFileFormats.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

TEST(TrackFileFormats, FiltersNameTheirExtension) {
  for (const FileFormat& format : TrackFileFormats()) {
    EXPECT_NE(std::string(format.filter).find(std::string("(*.") + format.extension + ")"),
              std::string::npos)
        << format.name;
    EXPECT_TRUE(format.content & kContentTrackLog) << format.name;
  }
}

TEST(TrackFileFormats, EveryTrackFormatReadsBackWhatItWrites) {
  ScopedDriverUi ui;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const TrackPoints points = SampleLog(120);
  for (const FileFormat& format : TrackFileFormats()) {
    if (!format.writeTrack || !format.readTrack) continue;
    const std::string path = folder.filePath(QString("log.") + format.extension).toStdString();
    TrackFileWrite in;
    in.points = points;
    in.description.utc = true;
    in.description.origin = kOriginDownload;
    in.description.pressureAltitude = true;
    in.description.productDescription = "Unit";
    ASSERT_EQ(format.writeTrack(path, FileCreation::New, in), 0) << format.name;
    TrackFileResult result;
    ASSERT_EQ(format.readTrack(ReadBytes(path), nullptr, result), static_cast<int>(points.size()))
        << format.name;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(result.points[i].time, points[i].time) << format.name << i;
      EXPECT_NEAR(result.points[i].latitude, points[i].latitude, 6) << format.name << i;
      EXPECT_NEAR(result.points[i].longitude, points[i].longitude, 6) << format.name << i;
      EXPECT_NEAR(result.points[i].gpsAltitude, points[i].gpsAltitude, 5) << format.name << i;
    }
    const bool kml = std::string(format.extension) == "kml";
    EXPECT_EQ(result.hashState, kml ? kHashVerified : kHashNone) << format.name;
    // A DOS end-of-file byte (Ctrl-Z) after a text, as old programs write it, changes nothing.
    if (const std::string ext = format.extension; ext == "plt" || ext == "gpx" || ext == "csv" || kml) {
      TrackFileResult marked;
      EXPECT_EQ(format.readTrack(ReadBytes(path) + '\x1A', nullptr, marked),
                static_cast<int>(points.size()))
          << format.name << " + Ctrl-Z";
    }
    EXPECT_EQ(TrackFileReadStatus(static_cast<int>(result.points.size()), result.hashState),
              kml ? "120 positions read (Signature ok)" : "120 positions read");
  }
  EXPECT_EQ(TrackFileReadStatus(0, kHashNone), "No positions found");
  EXPECT_EQ(TrackFileReadStatus(7, kHashMismatch), "7 positions read");
  EXPECT_TRUE(ui->Boxes().empty());
}

TEST(TrackFileFormats, AWriteThatFailsHalfwayKeepsThePreviousFile) {
  ScopedDriverUi ui;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("log.plt").toStdString();
  const std::string previous = "the previous file\r\n";
  WriteBytes(path, previous);
  const TrackPoints points = SampleLog(400);  // about 30 kB of text
  const FileFormat& plt = TrackFileFormats()[0];
  ASSERT_STREQ(plt.extension, "plt");
  TrackFileWrite in;
  in.points = points;
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    EXPECT_EQ(WriteFileSafely(path, std::string(10000, 'x'), FileCreation::Replace),
              FileWriteResult::WriteFailed);
    EXPECT_EQ(plt.writeTrack(path, FileCreation::Replace, in), -1);
  }
  EXPECT_EQ(ReadBytes(path), previous);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"log.plt"});
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Save track log");
  EXPECT_EQ(ui->Boxes()[0].text, "File write error");

  // A new file that cannot be completed is not left behind either.
  const std::string fresh = folder.filePath("fresh.plt").toStdString();
  {
    FileSizeLimit limit(4096);
    EXPECT_EQ(plt.writeTrack(fresh, FileCreation::New, in), -1);
  }
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"log.plt"});

  // Without the limit both succeed and replace or create the whole file.
  ASSERT_EQ(plt.writeTrack(path, FileCreation::Replace, in), 0);
  ASSERT_EQ(plt.writeTrack(fresh, FileCreation::New, in), 0);
  EXPECT_EQ(ReadBytes(path).size(), ReadBytes(fresh).size());
  EXPECT_GT(ReadBytes(path).size(), 20000u);
}
