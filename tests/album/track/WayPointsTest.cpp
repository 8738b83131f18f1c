#include "album/track/WayPoints.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(WayPoints, NamesFromAttributesBecomeElementsAndFilesRoundTrip) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Alps.gpx");
  Write(file,
        "<gpx><wpt lat=\"46.5\" lon=\"7.25\" name=\"Eiger\"><ele>3967</ele></wpt>"
        "<wpt lat=\"45.8326\" lon=\"6.8652\" name=\"ignored\"><name>Mont Blanc</name>"
        "<cmt>highest</cmt><desc>4808 m</desc></wpt><rte><rtept lat=\"1\" lon=\"1\"/></rte></gpx>");
  TGPSWayPointList list;
  QString error;
  ASSERT_TRUE(list.LoadFromFile(file, &error)) << error.toStdString();
  EXPECT_EQ(list.Name(), QString("Alps"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].name, QString("Eiger"));
  EXPECT_EQ(list[0].altitude, 3967.0f);
  EXPECT_EQ(list[1].name, QString("Mont Blanc"));
  EXPECT_EQ(list[1].Comment, QString("highest"));

  const QString saved = dir.filePath("saved.gpx");
  ASSERT_TRUE(list.SaveToFile(saved));
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.contains("<name>Eiger</name>"));
  EXPECT_EQ(bytes.count("<cmt>"), 1);  // only where there is one
  QProcess lint;
  lint.start("xmllint", {"--noout", "--schema", ODYSSA_FIXTURES "/gpx/gpx10.xsd", saved});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  TGPSWayPointList again;
  ASSERT_TRUE(again.LoadFromFile(saved));
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again[1].Description, QString("4808 m"));
  EXPECT_EQ(again[1].latitude, 45.8326);
}

TEST(WayPoints, FoldersLoadByNameSkippingBadFiles) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("Waypoints");
  ASSERT_TRUE(QDir().mkpath(folder));
  Write(folder + "/b.gpx", "<gpx><wpt lat=\"1\" lon=\"2\"><name>B1</name></wpt></gpx>");
  Write(folder + "/a.gpx", "<gpx><wpt lat=\"3\" lon=\"4\"><name>Z\xFCrich</name></wpt></gpx>");
  Write(folder + "/bad.gpx", "<gpx><wpt lat=\"north\" lon=\"4\"/></gpx>");
  TGpsWayPointFiles files;
  QStringList errors;
  files.LoadWaypoints(folder, &errors);
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files[0].Name(), QString("a"));
  EXPECT_EQ(files[0][0].name, QString("Zürich"));  // no declaration, not UTF-8: Windows-1252
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("bad.gpx"));
  EXPECT_EQ(files.FindFile("b"), 1);
  EXPECT_EQ(files.FindFile("/somewhere/b"), 1);
  EXPECT_EQ(files.FindFile("B"), -1);

  TGpsWayPoint here;
  here.latitude = 3;
  here.longitude = 4;
  EXPECT_TRUE(files.ContainsWaypoint(here));
  here.altitude = 1;  // one metre higher is another waypoint
  EXPECT_FALSE(files.ContainsWaypoint(here));

  files[0].MovePoint(0, files[1]);
  EXPECT_EQ(files[0].Count(), 0);
  ASSERT_EQ(files[1].Count(), 2);
  ASSERT_TRUE(files.UpdateFile(1));
  TGPSWayPointList reread;
  ASSERT_TRUE(reread.LoadFromFile(folder + "/b.gpx"));
  EXPECT_EQ(reread[1].name, QString("Zürich"));

  TGpsWayPointFiles created;
  created.LoadWaypoints(dir.filePath("new/Waypoints"));
  EXPECT_TRUE(QDir(dir.filePath("new/Waypoints")).exists());
}
