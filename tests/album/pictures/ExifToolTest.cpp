// ExifTool: its output parsed as the album relies on it, and the real program reading the
// positions exiv2 wrote, in all four hemispheres.

#include "album/pictures/ExifTool.h"
#include "album/pictures/PictureExif.h"
#include "album/track/WayPoints.h"
#include "tests/album/pictures/TestPictures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace pictures;

// ParseExifToolOutput gives each "Name : value" line to the file named by the latest "========"
// header. The expectations show that "S" and "W" after the number make it negative, and "Below Sea
// Level" makes the altitude negative. Values that do not parse leave the point as
// ResetPictureWaypoint left it.
TEST(ExifToolOutput, LinesGiveTheValuesOfTheirFile) {
  // The names hold a space and a leading dash, and one header ends in "\r\n". So the test checks
  // that the header is matched on the whole path after the marker, with the line break removed.
  const QStringList files{"/p/a b.jpg", "/p/-c.jpg"};
  TGpsWayPoint a, c;
  ResetPictureWaypoint(a, files[0]);
  ResetPictureWaypoint(c, files[1]);
  // With two files, a line before the first header belongs to no file, so neither point gets
  // latitude 1.0.
  ParseExifToolOutput(QStringLiteral("GPS Latitude : 1.0 # N\n"  // before any file: nobody's
                                     "======== /p/a b.jpg\r\n"
                                     "GPS Latitude Ref                : South\n"
                                     "GPS Latitude                    : 46.12345678 # S\n"
                                     "GPS Longitude                   : 7.50000000 # E\n"
                                     "GPS Altitude                    : 12.5 m Below Sea Level\n"
                                     "Create Date                     : 2009:05:05 12:00:30\n"
                                     "Date/Time Original              : 2009:05:05 12:00:40\n"
                                     "======== /p/-c.jpg\n"
                                     "GPS Longitude                   : 70.25000000 # W\n"
                                     "GPS Altitude                    : 1234 m Above Sea Level\n"
                                     "Date/Time Original              : 0000:00:00 00:00:00\n"
                                     "Create Date                     : 2009:05:05 12:00:30\n"
                                     "GPS Latitude                    : no number # N\n"
                                     "    2 image files read\n"),
                      files, {&a, &c});
  EXPECT_DOUBLE_EQ(a.latitude, -46.12345678);
  EXPECT_DOUBLE_EQ(a.longitude, 7.5);
  EXPECT_FLOAT_EQ(a.altitude, -12.5f);
  // 1241524840 is 10 s after 1241524830, the Create Date value. In file a the Create Date line
  // comes first, yet Date/Time Original is used, so the line order does not decide.
  EXPECT_EQ(a.time, 1241524840u);  // the original time wins over the create date
  EXPECT_DOUBLE_EQ(c.longitude, -70.25);
  // "no number" does not parse, so the latitude keeps the kNoPosition marker from the reset.
  EXPECT_EQ(c.latitude, kNoPosition);
  EXPECT_FLOAT_EQ(c.altitude, 1234);
  EXPECT_EQ(c.time, 0u);  // year 0000: ignored, and the create date does not replace it

  // With one file its values need no "========" line.
  TGpsWayPoint one;
  ResetPictureWaypoint(one, "/x.jpg");
  // With a single file, lines before any header are taken as that file's.
  ParseExifToolOutput("GPS Latitude : 46.12345678 # S\n", {"/x.jpg"}, {&one});
  EXPECT_DOUBLE_EQ(one.latitude, -46.12345678);
}

TEST(ExifToolOutput, ArgumentsAreAbsolutePathsAfterTheOptions) {
  // The relative name "-n.jpg" must come back absolute, starting with '/', so that exiftool cannot
  // read it as an option.
  const QStringList arguments = ExifToolArguments({"-n.jpg", "/abs/x.jpg"});
  ASSERT_EQ(arguments.size(), 6);
  EXPECT_EQ(arguments.mid(0, 4), QStringList({"-c", "%.8f #", "-d", "%Y:%m:%d %H:%M:%S"}));
  EXPECT_TRUE(arguments[4].startsWith('/'));
  EXPECT_TRUE(arguments[4].endsWith("/-n.jpg"));
  EXPECT_EQ(arguments[5], "/abs/x.jpg");
}

// Each picture is written through exiv2 and then read back in one exiftool run. The names test a
// leading dash, spaces and a semicolon, and the equator case tests values smaller than 1e-7.
TEST(ExifToolRun, ReadsThePositionsExiv2WroteInAllFourHemispheres) {
  if (ExifToolProgram().isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  QTemporaryDir dir;
  const struct {
    const char* name;
    double latitude, longitude, altitude;
  } cases[] = {
      {"north east.jpg", 46.12345678, 7.98765432, 1234.5},
      {"-south east.jpg", -33.86881974, 151.20929551, 58},
      {"north west.jpg", 40.71277534, -74.00597281, -10.25},
      {"south west;.jpg", -22.90684673, -43.17289651, 0},
      {"equator.jpg", 0.00000005, -0.00000004, 3},
  };
  QStringList files;
  // unique_ptr keeps each point at a fixed address while the vector grows, so the raw pointers in
  // targets stay valid.
  std::vector<std::unique_ptr<TGpsWayPoint>> points;
  std::vector<TGpsWayPoint*> targets;
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromUtf8(c.name));
    testpictures::MakePicture(path, "2012:07:14 10:20:30");
    QString error;
    ASSERT_TRUE(WritePicturePosition(path, c.latitude, c.longitude, c.altitude, &error))
        << error.toStdString();
    files << path;
    points.push_back(std::make_unique<TGpsWayPoint>());
    ResetPictureWaypoint(*points.back(), path);
    targets.push_back(points.back().get());
  }
  QString error;
  ASSERT_TRUE(ReadWithExifTool(files, targets, &error)) << error.toStdString();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_NEAR(points[i]->latitude, c.latitude, 1e-7) << c.name;
    EXPECT_NEAR(points[i]->longitude, c.longitude, 1e-7) << c.name;
    // exiftool prints altitude to one decimal, so -10.25 can read back as -10.2 or -10.3, up to
    // 0.05 off.
    EXPECT_NEAR(points[i]->altitude, c.altitude, 0.051) << c.name;  // printed to 0.1 m
    // Every picture gets the same capture time from MakePicture, so all expect the same seconds
    // value.
    EXPECT_EQ(points[i]->time, 1342261230u) << c.name;
  }

  // Reading several pictures: the EXIF library first, ExifTool over the files that exist.
  const auto read = ReadPictures({files[1], dir.filePath("missing.jpg")});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_NEAR(read[0]->latitude, -33.86881974, 1e-7);
  EXPECT_FALSE(HasPosition(*read[1]));
}

}  // namespace
