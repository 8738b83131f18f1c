// OziExplorer track files: the writer's exact text, the reader's round trip and its refusals,
// and a real file written by another program.

#include "devtool/files/PltFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"
#include "devtool/files/GpxTrackFile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A fixed clock keeps the written header stable, since it prints the time as "09.03.24 14:05:07".
const CalendarTime kNow = MakeCalendarTime(2024, 3, 9, 14, 5, 7);

std::string ParseError(std::string_view text) {
  TrackFileResult result;
  std::string error;
  EXPECT_EQ(ParsePltTrackText(text, result, error), -1) << text;
  return error;
}

const char kHeader[] =
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
    "0,2,255,09.03.24 14:05:07                  ,0,0,2,8421376\r\n";

}  // namespace

TEST(PltFile, WritesTheDocumentedText) {
  TrackPoints points = SampleLog(4);
  // A point in the middle of the log starts a segment, so the writer must mark it as well.
  points[2].flags = kPointNewSegment;
  // 1999-12-31 23:59:59 and a southern, western position.
  points[3].time = CalendarToGpsTime(MakeCalendarTime(1999, 12, 31, 23, 59, 59));
  points[3].latitude = DegreesToSemicircles(-33.9);
  points[3].longitude = DegreesToSemicircles(-70.25);
  ExpectGolden("sample.plt", BuildPltTrackText(points, kNow));

  // A one-point log: count 1 and the point starts a segment.
  const std::string one = BuildPltTrackText(SampleLog(1), kNow);
  // The fields are latitude, longitude, a flag (1 marks a segment start), whole feet, a day number
  // and a date and time. Here 0.4166667 is 10/24 of a day, for 10:00, and 3937 ft is about 1200 m.
  EXPECT_EQ(one,
            std::string(kHeader) +
                "1\r\n  46.500000,  7.530000,1,   3937,45123.4166667, 16-jul-23, 10:00:00\r\n");
}

TEST(PltFile, ReadsBackWhatItWrites) {
  const TrackPoints points = SampleLog(200);
  TrackFileResult result;
  std::string error;
  ASSERT_EQ(ParsePltTrackText(BuildPltTrackText(points, kNow), result, error), 200) << error;
  // After reading this format, utc is false.
  EXPECT_FALSE(result.utc);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord& p = result.points[i];
    EXPECT_EQ(p.time, points[i].time) << i;
    EXPECT_NEAR(p.latitude, points[i].latitude, 6) << i;  // 1e-6 deg = 11.9 semicircles
    EXPECT_NEAR(p.longitude, points[i].longitude, 6) << i;
    EXPECT_NEAR(p.gpsAltitude, points[i].gpsAltitude, 3) << i;  // whole feet
    // Every point read from this format gets a pressure altitude of 0.
    EXPECT_EQ(p.pressureAltitude, 0);
    EXPECT_EQ(p.flags, i == 0 ? kPointNewSegment : 0) << i;
  }
}

TEST(PltFile, RefusesMalformedFilesNamingTheLine) {
  const std::string header(kHeader);
  const std::string good = "  46.5,  7.5,0,  100,40000.5, x\r\n";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "Missing format line (1)"},
      {" \r\n\t", "Missing format line (1)"},
      {"OziExplorer Waypoint File\r\n", "Bad format line (1)"},
      {std::string("\x00\x01\x02\xFF binary", 11), "Bad format line (1)"},
      {"OziExplorer Track Point File", "Missing map datum line (2)"},
      {"OziExplorer Track Point File\r\nWGS 84 \r\nx\r\n", "Bad map datum line (2)"},
      {"OziExplorer Track Point File\nWGS 84\nAltitude is in Feet\n", "Bad line 4"},
      {header, "Bad line 6"},
      {header + "-1\r\n", "Bad line 6"},
      {header + "two\r\n", "Bad line 6"},
      {header + "2\r\n" + good, "Missing line(s)"},
      {header + "1\r\n  90.0,  7.5,0,  100,40000.5\r\n", "Bad line 7"},
      {header + "2\r\n" + good + "  -90.0,  7.5,0,  100,40000.5\r\n", "Bad line 8"},
      {header + "1\r\n  46.5,  180,0,  100,40000.5\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,  7.5,0,  30001,40000.5\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,  7.5,0,  -2001,40000.5\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,  7.5,0,  100,32872.9\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,  7.5,0,  100,99999999\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,  7.5,0,  100\r\n", "Bad line 7"},
      {header + "1\r\n  46.5,,0,  100,40000.5\r\n", "Bad line 7"},
      {header + "1\r\n  4 6,  7.5,0,  100,40000.5\r\n", "Bad line 7"},
      {header + "2\r\n\r\n" + good, "Bad line 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseError(c.text), c.error) << c.text;

  // Accepted: the limits themselves, LF or CR line ends, leading blanks, extra fields.
  TrackFileResult result;
  std::string error;
  EXPECT_EQ(ParsePltTrackText("\r\n  OziExplorer Track Point File\nWGS 84\rx\ny\nz\n1\n"
                              "  -89.999999,179.999999,1,30000,32873,more,fields\n",
                              result, error),
            1)
      << error;
  // Day number 32873 is the smallest accepted and reads as time 0.
  EXPECT_EQ(result.points[0].time, 0u);
  // 30000 ft × 0.3048 = 9144 m, which is 91440 tenths of a metre.
  EXPECT_EQ(result.points[0].gpsAltitude, 91440);
}

// A file written by another program (its count line promises more than it holds), and the
// reading of the same file by GPSBabel as GPX.
TEST(PltFile, ReadsARealFileAsGpsbabelDoes) {
  std::string text = ReadBytes(FixturePath("gpsbabel__20070813_short.plt"));
  ASSERT_FALSE(text.empty());
  // The count line promises 2390 points, but the file holds fewer, so the parse fails.
  EXPECT_EQ(ParseError(text), "Missing line(s)");
  const std::size_t count = text.find("\r\n2390\r\n");
  ASSERT_NE(count, std::string::npos);
  // The 8 characters replaced are "\r\n2390\r\n" with both line ends, and the new count is 44.
  text.replace(count, 8, "\r\n44\r\n");
  TrackFileResult ours;
  std::string error;
  ASSERT_EQ(ParsePltTrackText(text, ours, error), 44) << error;
  GpxTracks theirs;
  ASSERT_EQ(
      ParseGpxTrackText(ReadBytes(FixturePath("gpsbabel__20070813_short-plt.gpx")), theirs, error),
      1)
      << error;
  ASSERT_EQ(theirs.tracks[0].size(), 44u);
  for (std::size_t i = 0; i < 44; ++i) {
    const TrackPointRecord &a = ours.points[i], &b = theirs.tracks[0][i];
    EXPECT_EQ(a.latitude, b.latitude) << i;
    EXPECT_EQ(a.longitude, b.longitude) << i;
    // The file gives altitude in feet, so a difference of one tenth of a metre from rounding is
    // allowed.
    EXPECT_NEAR(a.gpsAltitude, b.gpsAltitude, 1) << i;
    // Their times carry a fraction of a second the day numbers do not show.
    EXPECT_NEAR(a.time, b.time, 1) << i;
  }
}

TEST(PltFile, WriterReportsFailuresInABox) {
  ScopedDriverUi ui;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("log.plt").toStdString();
  // FileCreation::New succeeds only when no file exists at the path. The second call fails with
  // "File already exists", and Replace into a folder that does not exist fails with "File creation
  // error"; both show a box captioned "Save track log".
  ASSERT_EQ(WriteOziTrack(path, FileCreation::New, SampleLog(3)), 0);
  EXPECT_EQ(WriteOziTrack(path, FileCreation::New, SampleLog(3)), -1);
  EXPECT_EQ(WriteOziTrack(folder.filePath("missing/log.plt").toStdString(), FileCreation::Replace,
                          SampleLog(3)),
            -1);
  ASSERT_EQ(ui->Boxes().size(), 2u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Save track log");
  EXPECT_EQ(ui->Boxes()[0].text, "File already exists");
  EXPECT_EQ(ui->Boxes()[1].text, "File creation error");

  TrackFileResult result;
  EXPECT_EQ(ReadOziTrack(ReadBytes(path), result), 3);
  // A failed read returns 0, shows a decoding box and leaves result as it was.
  EXPECT_EQ(ReadOziTrack("nothing", result), 0);
  EXPECT_EQ(ui->Boxes().back().caption, "Decoding track log file");
  EXPECT_EQ(result.points.size(), 3u);  // unchanged by the failed read
}
