// The Waypoints tab as a user drives it, offscreen: folders imported from a GPX and a SeeYou
// file, a waypoint edited and moved, all on the map; and the album closed and started again
// coming back on the same page, record, track and waypoint.

#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectPaths.h"
#include "album/track/WayPoints.h"
#include "album/ui/CoordsFrame.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapFrame.h"
#include "album/ui/MoveWaypointsDialog.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TracksPage.h"
#include "album/ui/WaypointEditor.h"
#include "album/ui/WaypointsPage.h"
#include "tests/album/ui/UiTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The folder item of a name, or null.
QTreeWidgetItem* FolderItem(QTreeWidget* tree, const QString& name) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == name) return tree->topLevelItem(i);
  return nullptr;
}

QStringList Names(const QString& file) {
  TGPSWayPointList list;
  QStringList names;
  if (list.LoadFromFile(file))
    for (const TGpsWayPoint& wp : list)
      names << wp.name;
  return names;
}

}  // namespace

TEST(WaypointsTab, ImportEditMoveAndTheMap) {
  DemoWindow demo;
  TMainForm& form = demo.form;
  ASSERT_TRUE(form.Project().IsOpen());
  form.Pages->setCurrentIndex(1);
  form.Pages->PagesWaypoints->setCurrentIndex(1);
  QTreeWidget* tree = form.Pages->WaypointTree;
  TWaypointsPage& page = form.Waypoints();
  // The "Unsorted" folder is always there.
  ASSERT_TRUE(FolderItem(tree, "Unsorted"));

  const QString real = QStringLiteral(ODYSSA_FIXTURES "/waypoints/real/");
  const QString lakes = demo.sources.filePath("Lakes.gpx");
  const QString fields = demo.sources.filePath("Fields.cup");
  ASSERT_TRUE(QFile::copy(real + "gpxpy__cerknicko-jezero.gpx", lakes));
  ASSERT_TRUE(QFile::copy(real + "aerofiles__simple.cup", fields));
  page.ImportWaypointFiles({lakes, fields});
  EXPECT_TRUE(demo.box->Texts().isEmpty()) << demo.box->Texts().join("; ").toStdString();
  QTreeWidgetItem* lakesItem = FolderItem(tree, "Lakes");
  QTreeWidgetItem* fieldsItem = FolderItem(tree, "Fields");
  ASSERT_TRUE(lakesItem && fieldsItem);
  ASSERT_GT(lakesItem->childCount(), 0);
  EXPECT_GT(fieldsItem->childCount(), 2);
  EXPECT_EQ(page.Files().Count(), tree->topLevelItemCount());
  const QString waypoints = project::WaypointsPath(form.Project().ProjectName());

  // Edit the first SeeYou waypoint: a name of blanks cannot be accepted.
  tree->setCurrentItem(fieldsItem->child(0));
  WhenModal([&](QDialog& dialog) {
    auto* editor = qobject_cast<TWaypointEditor*>(&dialog);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->OkBtn->isEnabled());  // nothing changed yet
    editor->NameEdit->setText("   ");
    EXPECT_FALSE(editor->OkBtn->isEnabled());
    editor->NameEdit->setText("Meiersberg airfield");
    EXPECT_TRUE(editor->OkBtn->isEnabled());
    editor->Coords->ElevationEdit()->setValue(170);
    editor->grab().save(ScreenshotPath("waypoint-editor"), "PNG");
    editor->OkBtn->click();
  });
  page.EditWaypointCommand();
  const QStringList fieldNames = Names(waypoints + "Fields.gpx");
  ASSERT_FALSE(fieldNames.isEmpty());
  EXPECT_EQ(fieldNames[0], "Meiersberg airfield");
  EXPECT_EQ(page.FocusedCaption(), "Meiersberg airfield");
  EXPECT_FLOAT_EQ(page.Files()[page.Files().FindFile("Fields")][0].altitude, 170);

  // Move it to "Unsorted": both files change.
  WhenModal([&](QDialog& dialog) {
    auto* move = qobject_cast<TMoveWPToDlg*>(&dialog);
    ASSERT_TRUE(move);
    move->FolderList->setCurrentRow(page.Files().FindFile("Unsorted"));
    move->OkBtn->click();
  });
  page.MoveToFolderCommand();
  EXPECT_FALSE(Names(waypoints + "Fields.gpx").contains("Meiersberg airfield"));
  EXPECT_TRUE(Names(waypoints + "Unsorted.gpx").contains("Meiersberg airfield"));
  EXPECT_EQ(page.FocusedCaption(), "Meiersberg airfield");

  // On the map: centred on the lakes, their names drawn in the waypoint colour.
  TMapFrame& map = *form.Pages->MapFrame;
  const TGpsWayPoint& lake = page.Files()[page.Files().FindFile("Lakes")][0];
  map.View().SetBase(lake.longitude, lake.latitude);
  map.View().Zoom = 1 << 16;
  map.Repaint();
  QImage image(map.Panel->size(), QImage::Format_RGB32);
  {
    QPainter p(&image);
    map.PaintMap(p, image.size());
  }
  const QPoint at = map.View().LonLat2ScrXY(lake.longitude, lake.latitude);
  int gray = 0;
  for (int dx = -2; dx <= 3; ++dx)
    for (int dy = -2; dy <= 3; ++dy)
      if (image.rect().contains(at + QPoint(dx, dy)) &&
          image.pixelColor(at + QPoint(dx, dy)) != QColor(Qt::white))
        ++gray;
  EXPECT_GT(gray, 0);
  tree->setCurrentItem(FolderItem(tree, "Lakes")->child(0));
  form.grab().save(ScreenshotPath("waypoints-tab"), "PNG");

  // Deleting the folder asks, then the file is gone.
  tree->setCurrentItem(FolderItem(tree, "Lakes"));
  demo.box->Answer(platform::mbYes);
  form.DeleteCommand();
  EXPECT_FALSE(FolderItem(tree, "Lakes"));
  EXPECT_FALSE(QFile::exists(waypoints + "Lakes.gpx"));
}

TEST(ViewState, TheAlbumStartsAgainOnTheSamePageRecordTrackAndWaypoint) {
  DemoWindow demo;
  TMainForm& form = demo.form;
  ASSERT_TRUE(form.Project().IsOpen());
  ASSERT_GE(form.Pages->LogDataList->topLevelItemCount(), 3);
  ASSERT_GE(form.Pages->TrackList->topLevelItemCount(), 2);

  // Page 1 with the waypoints tab, a track and a waypoint focused, grouped by year.
  form.Tracks().SetTrackGroupping(tgrYear);
  form.Pages->MapFrame->ColorBy->setCurrentIndex(3);
  QTreeWidgetItem* track = nullptr;
  for (QTreeWidgetItemIterator it(form.Pages->TrackList); *it; ++it)
    if ((*it)->data(0, kTagRole).toInt() != kGroupTag) track = *it;  // the last one
  ASSERT_TRUE(track);
  const QString trackName = track->text(0);
  form.Pages->SelectTrackItem(track);
  TGpsWayPoint wp;
  wp.name = "Spring";
  wp.longitude = 10.5;
  wp.latitude = 46.5;
  TGpsWayPointFiles& files = form.Waypoints().Files();
  auto copy = std::make_unique<TGpsWayPoint>();
  copy->Assign(wp);
  files[files.FindFile("Unsorted")].Add(std::move(copy));
  ASSERT_TRUE(files.UpdateFile(files.FindFile("Unsorted")));
  form.Waypoints().RefreshTree();
  form.Waypoints().FocusCaption("Spring");
  form.Pages->setCurrentIndex(1);
  form.Pages->PagesWaypoints->setCurrentIndex(1);
  ASSERT_TRUE(form.close());

  {
    TMainForm next(demo.files);
    next.InitTexts();
    next.InitOnStart(false);
    ASSERT_TRUE(next.Project().IsOpen());
    EXPECT_EQ(next.Pages->currentIndex(), 1);
    EXPECT_EQ(next.Pages->PagesWaypoints->currentIndex(), 1);
    EXPECT_EQ(next.Tracks().TrackGroupping(), tgrYear);
    EXPECT_EQ(next.Pages->MapFrame->ColorBy->currentIndex(), 3);
    ASSERT_TRUE(next.Pages->TrackList->currentItem());
    EXPECT_EQ(next.Pages->TrackList->currentItem()->text(0), trackName);
    ASSERT_TRUE(next.Tracks().MapTrack());
    EXPECT_EQ(next.Tracks().MapTrack()->Name, trackName);
    EXPECT_EQ(next.Waypoints().FocusedCaption(), "Spring");

    // Now on the records page with the third record selected.
    next.Pages->setCurrentIndex(0);
    next.Pages->SelectRecordRow(2);
    ASSERT_EQ(next.Pages->SelectedRecordRow(), 2);
    ASSERT_TRUE(next.close());
  }
  TMainForm again(demo.files);
  again.InitTexts();
  again.InitOnStart(false);
  ASSERT_TRUE(again.Project().IsOpen());
  EXPECT_EQ(again.Pages->currentIndex(), 0);
  EXPECT_EQ(again.Pages->SelectedRecordRow(), 2);
  ASSERT_TRUE(again.Pages->TrackList->currentItem());
  EXPECT_EQ(again.Pages->TrackList->currentItem()->text(0), trackName);
  EXPECT_EQ(demo.box->Unanswered(), 0);
}
