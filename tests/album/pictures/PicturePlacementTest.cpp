// Placing pictures on a track by their capture time and the camera's time zone, a record's
// pictures, and writing the positions found into the pictures that lack one.

#include "album/common/Progress.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "album/pictures/PictureExif.h"
#include "album/pictures/PicturePlacement.h"
#include "album/track/GpsTrack.h"
#include "album/track/WayPoints.h"
#include "tests/album/pictures/TestPictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace pictures;

quint32 Utc(int h, int m, int s) {
  return quint32(QDateTime(QDate(2009, 5, 5), QTime(h, m, s), QTimeZone::utc()).toSecsSinceEpoch());
}

// A track of points at the given UTC times, 0.001 degrees apart.
void AddPoints(TGpsTrack& track, std::initializer_list<quint32> times) {
  for (quint32 t : times) {
    auto p = std::make_unique<TGpsPoint>();
    p->time = t;
    p->latitude = 46 + 0.001 * track.Points.Count();
    p->longitude = 7 + 0.001 * track.Points.Count();
    p->altitude = float(1000 + track.Points.Count());
    track.Points.Add(std::move(p));
  }
}

TEST(PicturePlacement, TheNearerOfTheTwoPointsAroundTheTimeInUtc) {
  TGpsTrack track;
  AddPoints(track, {Utc(10, 0, 20), Utc(10, 0, 50), Utc(10, 1, 50)});
  const struct {
    quint32 camera;
    qint64 zone;
    int index;
  } cases[] = {
      {Utc(12, 0, 30), 7200, 0},    // 10 s after the first point, 20 s before the second
      {Utc(12, 0, 35), 7200, 1},    // half-way: the later point
      {Utc(12, 0, 49), 7200, 1},
      {Utc(10, 0, 20), 0, 0},       // on a point
      {Utc(10, 1, 50), 0, 2},       // on the last point
      {Utc(5, 0, 30), -18000, 0},   // a camera west of Greenwich
      {Utc(12, 0, 19), 7200, -1},   // before the track
      {Utc(10, 1, 51), 0, -1},      // after it
      {0, 0, -1},                   // no time
  };
  for (const auto& c : cases)
    EXPECT_EQ(PicturePointIndex(track, c.camera, c.zone), c.index) << c.camera << " " << c.zone;
  // A camera time that lies before 1970 in UTC stays there: unsigned arithmetic would wrap it
  // to the end of the time range, onto this track.
  TGpsTrack late;
  AddPoints(late, {4294967000u, 4294967295u});
  EXPECT_EQ(PicturePointIndex(late, 100, 200), -1);
  EXPECT_EQ(PicturePointIndex(late, 4294967290u, -5), 1);
}

class RecordPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Pictures")));
    TXmlDocument doc;
    doc.Parse(R"(<logbook><table name="t"><field name="date" dataType="date"/>
        <field name="fotolink" dataType="picturelist"/></table></logbook>)");
    def.LoadFromNode(doc.Root(), false, doc);
    AddPoints(track, {Utc(10, 0, 20), Utc(10, 0, 50), Utc(10, 1, 50)});
    // Camera time is UTC + 2 h: "taken" at 10:00:30, 10:01:40 and 09:00:00 UTC.
    testpictures::MakePicture(Picture("timed.jpg"), "2009:05:05 12:00:30");
    testpictures::MakePicture(Picture("own.jpg"), "2009:05:05 12:01:40");
    testpictures::SetGps(Picture("own.jpg"), -33.5, 151.25);
    testpictures::MakePicture(Picture("early.jpg"), "2009:05:05 11:00:00");
    testpictures::MakeJpeg(dir.filePath("plain.jpg"));
    TTableDef& table = def.tables[0];
    table.Data.Row(table.Data.Append())[1] =
        QStringLiteral("timed.jpg; own.jpg;early.jpg;plain.jpg;missing.jpg;");
  }
  QString Picture(const QString& name) const { return dir.filePath("Pictures/" + name); }

  QTemporaryDir dir;
  TLogBookDef def;
  TGpsTrack track;
};

TEST_F(RecordPictures, OwnPositionsStayOthersArePlacedByTimeAndWrittenOnce) {
  const auto placed = PlaceRecordPictures(def.tables[0], 0, dir.path(), &track, 7200, false);
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->Count(), 2);
  EXPECT_EQ((*placed)[0].name, Picture("timed.jpg"));
  EXPECT_DOUBLE_EQ((*placed)[0].latitude, 46);  // the point of 10:00:20
  EXPECT_FLOAT_EQ((*placed)[0].altitude, 1000);
  EXPECT_EQ((*placed)[1].name, Picture("own.jpg"));
  EXPECT_NEAR((*placed)[1].latitude, -33.5, 1e-7);
  // Without a track only pictures with their own position are placed.
  EXPECT_EQ(PlaceRecordPictures(def.tables[0], 0, dir.path(), nullptr, 7200, false)->Count(), 1);

  QFile own(Picture("own.jpg"));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  const QByteArray ownBefore = own.readAll();
  own.close();
  QStringList errors;
  EXPECT_EQ(SetGpsCoordinatesInImages(*placed, NoProgress(), &errors), 1);
  EXPECT_TRUE(errors.isEmpty());
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_EQ(own.readAll(), ownBefore);  // a picture with its own position is not rewritten
  TGpsWayPoint wp;
  ASSERT_TRUE(ReadPicture(Picture("timed.jpg"), wp));
  EXPECT_NEAR(wp.latitude, 46, 1e-9);
  EXPECT_NEAR(wp.longitude, 7, 1e-9);
  EXPECT_FLOAT_EQ(wp.altitude, 1000);
  // Placed again, the written picture keeps its position whatever the track says.
  track.Points.Clear();
  EXPECT_EQ(PlaceRecordPictures(def.tables[0], 0, dir.path(), &track, 7200, false)->Count(), 2);
}

}  // namespace
