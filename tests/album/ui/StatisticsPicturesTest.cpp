// Statistics and pictures as a user meets them: the demo project's statistics by year with the
// total line and the chart; a record with three pictures placed on its flight by their time
// (one geotagged by its camera), the positions written into the pictures, and the picture
// information dialog edited and saved, each result read back by the real ExifTool.
// Screenshots of the statistics page and the dialog land in <build>/screenshots.

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/pictures/ExifTool.h"
#include "album/pictures/PictureExif.h"
#include "album/project/Preferences.h"
#include "album/project/ProjectSettings.h"
#include "album/track/GpsTrack.h"
#include "album/track/WayPoints.h"
#include "album/ui/CoordsFrame.h"
#include "album/ui/ImageInfoDialog.h"
#include "album/ui/MainWindow.h"
#include "album/ui/PictureCommands.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/StatisticsPage.h"
#include "album/ui/TracksPage.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/album/pictures/TestPictures.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString ScreenshotFile(const char* name) {
  QDir().mkpath(QStringLiteral(ODYSSA_SCREENSHOTS));
  return QStringLiteral(ODYSSA_SCREENSHOTS "/") + QLatin1String(name);
}

QStringList Column(QTreeWidget* tree, int column) {
  QStringList texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(column);
  return texts;
}

struct TPosition {
  double latitude, longitude, altitude;
  bool known;
};

// The position ExifTool reads from a picture.
TPosition ExifToolPosition(const QString& path) {
  TGpsWayPoint wp;
  pictures::ResetPictureWaypoint(wp, path);
  QString error;
  EXPECT_TRUE(pictures::ReadWithExifTool({path}, {&wp}, &error)) << error.toStdString();
  return {wp.latitude, wp.longitude, wp.altitude, pictures::HasPosition(wp)};
}

class StatisticsPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalizationItems() = TLocalizationItems();
    project::SetLastUsedProject(QString());
    project::SetRecentProjects({});
    form = std::make_unique<TMainForm>(TLanguageFiles(sources.path(), platform::DataFolder()));
    form->InitTexts();
    form->resize(1280, 800);
    form->show();
    form->InitOnStart(false);
  }
  void TearDown() override {
    form->close();
    form.reset();
  }

  platform::ScopedMessageBox box;
  QTemporaryDir sources;
  std::unique_ptr<TMainForm> form;
};

TEST_F(StatisticsPictures, DemoStatisticsByYearWithTotalAndChart) {
  ASSERT_TRUE(form->Project().IsOpen());
  TStatisticsPage& stats = form->Statistics();
  form->Pages->setCurrentWidget(stats.Page);
  ASSERT_GE(stats.StatTypes->count(), 5);
  EXPECT_EQ(stats.StatTypes->itemText(0), "By year");
  stats.StatTypes->setCurrentIndex(0);
  QTreeWidget* grid = stats.StatGrid;
  EXPECT_EQ(Column(grid, 0), QStringList({"2010", "2019", "2024", "TOTAL:"}));
  EXPECT_EQ(Column(grid, 1), QStringList({"1", "2", "1", "4"}));  // flights
  ASSERT_TRUE(stats.Result().item);
  EXPECT_EQ(stats.Result().STotalValues[0].value, 4);
  EXPECT_EQ(grid->headerItem()->text(0), stats.Result().item->GroupByFields[0].Caption);
  EXPECT_EQ(grid->headerItem()->text(2), "Flight time");
  EXPECT_TRUE(grid->topLevelItem(1)->text(2).contains(':'));  // hours and minutes
  ASSERT_TRUE(stats.StatChart->isVisibleTo(form.get()));
  EXPECT_EQ(stats.StatChart->chart()->series().size(), 1);  // one bar series, a set per value
  EXPECT_EQ(stats.StatChart->chart()->title(), "By year");
  form->grab().save(ScreenshotFile("statistics-by-year.png"), "PNG");

  // The records of the logbook: one line per calculation with the record's date and site.
  const int records = stats.StatTypes->findData("records");
  ASSERT_GE(records, 0);
  stats.StatTypes->setCurrentIndex(records);
  EXPECT_EQ(grid->topLevelItemCount(), 4);
  EXPECT_FALSE(stats.StatChart->isVisibleTo(form.get()));
  EXPECT_EQ(grid->topLevelItem(0)->text(0), "Longest flight");
  EXPECT_NE(grid->topLevelItem(0)->text(2), "-");

  // A pie over the gliders.
  stats.StatTypes->setCurrentIndex(stats.StatTypes->findData("glider"));
  EXPECT_GE(stats.StatChart->chart()->series().size(), 2);
  form->grab().save(ScreenshotFile("statistics-by-glider.png"), "PNG");
  EXPECT_TRUE(box->Texts().isEmpty()) << box->Texts().join("; ").toStdString();
}

TEST_F(StatisticsPictures, RecordPicturesPlacedByTimeWrittenAndEditedInTheDialog) {
  if (pictures::ExifToolProgram().isEmpty()) GTEST_SKIP() << "exiftool is not installed";
  ASSERT_TRUE(form->Project().IsOpen());
  // Show the D3P flight; its record gets three pictures.
  form->Pages->setCurrentIndex(1);
  form->Pages->SelectTrackItem(form->Pages->FindTrackItem("2019-06-15 D3P"));
  TGpsTrack* track = form->Tracks().MapTrack();
  ASSERT_TRUE(track);
  ASSERT_GT(track->Points.Count(), 1000);
  TLogBookDef* book = form->Project().LogBook();
  TTableDef& table = book->tables[0];
  const int entry = book->Tracks.FindTrack("2019-06-15 D3P.gpx");
  ASSERT_GE(entry, 0);
  const int row = book->Tracks[entry].RecordID;
  ASSERT_GE(row, 0);

  Preferences().CameraTimeZone = 7200;  // the camera runs on UTC + 2 h
  const QString folder = form->Project().ProjectName() + "/Pictures/";
  const auto camera = [](quint32 utc) {
    return QDateTime::fromSecsSinceEpoch(utc + 7200, QTimeZone::utc())
        .toString("yyyy:MM:dd HH:mm:ss")
        .toStdString();
  };
  testpictures::MakePicture(folder + "launch.jpg", camera(track->Points[100].time), Qt::darkGreen);
  testpictures::MakePicture(folder + "summit.jpg", camera(track->Points[1000].time), Qt::darkBlue);
  testpictures::MakePicture(folder + "sydney.jpg", camera(track->Points[500].time), Qt::darkRed);
  testpictures::SetGps(folder + "sydney.jpg", -33.8568, 151.2153);
  table.Data.Row(row)[std::size_t(table.GetPictureFieldIndex())] =
      QStringLiteral("launch.jpg;summit.jpg;sydney.jpg;");

  TGPSWayPointList* placed = form->PictureCommands().RecordPictures(row);
  ASSERT_TRUE(placed);
  ASSERT_EQ(placed->Count(), 3);
  for (int i : {0, 1}) {
    const TGpsPoint& p = track->Points[i == 0 ? 100 : 1000];
    EXPECT_DOUBLE_EQ((*placed)[i].latitude, p.latitude);
    EXPECT_DOUBLE_EQ((*placed)[i].longitude, p.longitude);
  }
  EXPECT_NEAR((*placed)[2].latitude, -33.8568, 1e-6);  // the camera's own position

  // "Set GPS Coordinates In Images" writes the two placed positions; ExifTool reads them.
  form->SetActionsEnabled();
  ASSERT_TRUE(form->PictureCommands().SetGpsCoordinatesInImagesAction->isEnabled());
  form->PictureCommands().SetGpsCoordinatesInImagesAction->trigger();
  for (auto [name, index] : {std::pair{"launch.jpg", 100}, std::pair{"summit.jpg", 1000}}) {
    const TPosition read = ExifToolPosition(folder + name);
    EXPECT_NEAR(read.latitude, track->Points[index].latitude, 1e-7) << name;
    EXPECT_NEAR(read.longitude, track->Points[index].longitude, 1e-7) << name;
    EXPECT_NEAR(read.altitude, track->Points[index].altitude, 0.051) << name;  // to 0.1 m
  }
  EXPECT_NEAR(ExifToolPosition(folder + "sydney.jpg").longitude, 151.2153, 1e-6);

  // The information dialog: the EXIF rows, the position typed anew and saved.
  TImageInfoDlg dialog(form.get());
  dialog.Load(folder + "sydney.jpg");
  const QStringList tags = Column(dialog.ExifTree, 0);
  EXPECT_TRUE(tags.contains("Camera Model"));
  EXPECT_EQ(dialog.ExifTree->findItems("Camera Model", Qt::MatchExactly)[0]->text(1),
            "Test Camera");
  EXPECT_FALSE(dialog.SaveButton->isEnabled());
  dialog.show();
  dialog.grab().save(ScreenshotFile("image-info-exif.png"), "PNG");
  dialog.Tabs->setCurrentIndex(1);
  EXPECT_EQ(dialog.Coords->LatitudeEdit()->text(), "-33.856800");
  dialog.Coords->LatitudeEdit()->setText("-34.25");
  dialog.Coords->LongitudeEdit()->setText("150.75");
  EXPECT_TRUE(dialog.SaveButton->isEnabled());
  dialog.grab().save(ScreenshotFile("image-info-gps.png"), "PNG");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  TPosition read = ExifToolPosition(folder + "sydney.jpg");
  EXPECT_NEAR(read.latitude, -34.25, 1e-7);
  EXPECT_NEAR(read.longitude, 150.75, 1e-7);

  // Clearing the longitude removes the position, whatever the latitude holds.
  TImageInfoDlg again(form.get());
  again.Load(folder + "sydney.jpg");
  again.Coords->LongitudeEdit()->clear();
  again.accept();
  EXPECT_EQ(again.result(), QDialog::Accepted);
  read = ExifToolPosition(folder + "sydney.jpg");
  EXPECT_FALSE(read.known);

  // A position typed into a picture without one is written.
  TImageInfoDlg third(form.get());
  third.Load(folder + "sydney.jpg");
  EXPECT_TRUE(third.Coords->LatitudeEdit()->text().isEmpty());
  third.Coords->LatitudeEdit()->setText("-33.9");
  third.Coords->LongitudeEdit()->setText("151.1");
  third.Coords->ElevationEdit()->setValue(42);
  third.accept();
  read = ExifToolPosition(folder + "sydney.jpg");
  EXPECT_NEAR(read.latitude, -33.9, 1e-7);
  EXPECT_NEAR(read.longitude, 151.1, 1e-7);
  EXPECT_NEAR(read.altitude, 42, 0.051);
  EXPECT_TRUE(box->Texts().isEmpty()) << box->Texts().join("; ").toStdString();
}

}  // namespace
