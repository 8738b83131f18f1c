// The album as a user drives it: the demo project opened at the first start, tracks imported
// (a GPX file of three trips, an IGC file through GPSBabel), a flight measured and its task
// read, a track renamed and one deleted, and everything found again after a restart.
// With ODYSSA_SCREENSHOTS=<folder> the records and tracks pages are written there as PNG.

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectSettings.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapFrame.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/RoutesPage.h"
#include "album/ui/TracksPage.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/album/ui/UiTestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QByteArray TripsGpx(int trips) {
  QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><trkseg>";
  for (int t = 0; t < trips; ++t)
    for (int i = 0; i < 30; ++i)
      gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"8.5\"><ele>%2</ele><time>%3</time></trkpt>")
                 .arg(47.0 + i * 0.0005, 0, 'f', 6)
                 .arg(600 + 2 * i)
                 .arg(QDateTime(QDate(2008, 7, 12), QTime(10, 0), Qt::UTC)
                          .addSecs(t * 7200 + i * 10)
                          .toString(Qt::ISODate))
                 .toUtf8();
  return gpx + "</trkseg></trk></gpx>";
}

QString TaskRow(TMainForm& form, int tag) {
  for (QTreeWidgetItemIterator it(form.Pages->TrackProps); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == tag) return (*it)->text(1);
  return "<none>";
}

void Shot(QWidget& widget, const char* name) {
  const QByteArray folder = qgetenv("ODYSSA_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  widget.grab().save(QString::fromLocal8Bit(folder) + '/' + name, "PNG");
}

TEST(UserFlow, DemoImportMeasureRenameDeleteAndRestart) {
  DemoWindow demo;
  TMainForm& form = demo.form;
  platform::ScopedMessageBox& box = demo.box;
  const QTemporaryDir& sources = demo.sources;
  const TLanguageFiles& files = demo.files;
  ASSERT_TRUE(form.Project().IsOpen());
  EXPECT_EQ(form.Pages->LogDataList->topLevelItemCount(), 4);
  form.Pages->SelectRecordRow(0);
  Shot(form, "records.png");

  // Import: three trips become three tracks, the IGC file one more.
  QFile gpx(sources.path() + "/lake.gpx");
  ASSERT_TRUE(gpx.open(QIODevice::WriteOnly));
  gpx.write(TripsGpx(3));
  gpx.close();
  const QString igc = QString(ODYSSA_FIXTURES) + "/igc/goigc__0024.igc";
  form.Tracks().ImportTrackFiles({gpx.fileName(), igc}, false);
  for (const char* name : {"lake_1", "lake_2", "lake_3", "goigc__0024"})
    EXPECT_TRUE(form.Pages->FindTrackItem(name)) << name;
  EXPECT_TRUE(box->Texts().isEmpty()) << box->Texts().join("; ").toStdString();

  // Measure the D3P flight as an FAI triangle and read the task rows.
  form.Pages->setCurrentIndex(1);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("2019-06-15 D3P"));
  ASSERT_TRUE(form.Tracks().MapTrack());
  EXPECT_TRUE(form.Tracks().RenameTrackAction->isEnabled());
  EXPECT_TRUE(form.Routes().MeasureTrackAction->isEnabled());
  EXPECT_EQ(TaskRow(form, tagTaskType), "Turn Points");  // the route stored in the demo
  // The map shows the flight with its stored route; dragging a turnpoint gives a new distance.
  {
    TMapFrame& map = *form.Pages->MapFrame;
    ASSERT_EQ(map.Tracks().Count(), 1);
    EXPECT_EQ(&map.Tracks()[0], form.Tracks().MapTrack());
    TGpsTrack& flight = *form.Tracks().MapTrack();
    ASSERT_TRUE(flight.Route && flight.Route->Points.Count() >= 3);
    const QString before = TaskRow(form, tagTaskDistance);
    const TGpsPoint& tp = flight.Route->Points[1];
    const QPoint at = map.View().LonLat2ScrXY(tp.longitude, tp.latitude);
    ASSERT_TRUE(map.BeginDrag(at));
    map.DragTo(at + QPoint(25, 25));
    map.EndDrag();
    EXPECT_NE(TaskRow(form, tagTaskDistance), before);
    EXPECT_TRUE(form.Project().LogBook()->Modified());
  }
  form.Routes().MeasureTrackCommand(rtTriFAI);
  ASSERT_TRUE(form.Tracks().MapTrack()->Route);
  EXPECT_EQ(TaskRow(form, tagTaskType), "FAI Triangle");
  const QString distance = TaskRow(form, tagTaskDistance);
  EXPECT_EQ(distance, Options().FormatDistance(form.Tracks().MapTrack()->Route->RouteInfo.Distance, "0.00"));
  EXPECT_FALSE(TaskRow(form, tagTaskScore).isEmpty());
  Shot(form, "tracks.png");

  // Rename onto an existing name changes nothing; a new name renames file, record and item.
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("lake_1"));
  EXPECT_FALSE(form.Tracks().RenameSelectedTrack("lake_2"));
  EXPECT_TRUE(form.Pages->FindTrackItem("lake_1"));
  EXPECT_TRUE(form.Tracks().RenameSelectedTrack("Lake morning"));
  // Delete lake_3 (answered OK).
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("lake_3"));
  box->Answer(platform::mbOK);
  form.DeleteCommand();
  EXPECT_FALSE(form.Pages->FindTrackItem("lake_3"));
  const QString trackFolder = form.Project().ProjectName() + "/GPS Tracks/";
  EXPECT_FALSE(QFileInfo::exists(trackFolder + "lake_3.gpx"));
  EXPECT_TRUE(QFileInfo::exists(trackFolder + "Lake morning.gpx"));
  ASSERT_TRUE(form.close());

  // Restart: the project, its tracks and the measured route are there.
  TMainForm next(files);
  next.InitTexts();
  next.InitOnStart(false);
  ASSERT_TRUE(next.Project().IsOpen());
  for (const char* name : {"Lake morning", "lake_2", "goigc__0024", "2019-06-15 D3P"})
    EXPECT_TRUE(next.Pages->FindTrackItem(name)) << name;
  EXPECT_FALSE(next.Pages->FindTrackItem("lake_3"));
  next.Pages->setCurrentIndex(1);
  next.Pages->SelectTrackItem(next.Pages->FindTrackItem("2019-06-15 D3P"));
  EXPECT_EQ(TaskRow(next, tagTaskType), "FAI Triangle");
  EXPECT_EQ(TaskRow(next, tagTaskDistance), distance);
  EXPECT_EQ(box->Unanswered(), 0);
}

}  // namespace
