#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/ui/MainWindow.h"
#include "album/ui/NewProjectDialog.h"
#include "album/ui/PreferencesDialog.h"
#include "album/ui/ProjectOptionsDialog.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList MenuTitles(const TMainForm& form) {
  return {form.FileMenu->title(), form.LanguageMenu->title(), form.HelpMenu->title()};
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { LocalizationItems() = TLocalizationItems(); }
  void TearDown() override { LocalizationItems() = TLocalizationItems(); }

  QTemporaryDir user;
  TLanguageFiles files{user.path(), platform::DataFolder()};
  platform::ScopedMessageBox box;
};

}  // namespace

TEST_F(MainWindowTest, StartsInEnglishAndSwitchesLanguage) {
  TMainForm form(files);
  form.InitTexts();
  EXPECT_EQ(form.windowTitle(), QString("Odyssa"));
  EXPECT_EQ(MenuTitles(form), QStringList({"&File", "&Language", "&Help"}));
  EXPECT_EQ(form.ExitAction->text(), QString("Exit"));

  QStringList languages;
  QString checked;
  for (QAction* a : form.LanguageMenu->actions()) {
    languages << a->text();
    if (a->isChecked()) checked = a->text();
  }
  EXPECT_EQ(languages, QStringList({"English", "German"}));
  EXPECT_EQ(checked, QString("English"));

  ASSERT_TRUE(form.ChooseLanguage("German"));
  EXPECT_EQ(MenuTitles(form), QStringList({"&Datei", "&Sprache", "&Hilfe"}));
  EXPECT_EQ(form.ExitAction->text(), QString("Beenden"));
  EXPECT_EQ(Options().UnitText(utAltitude), QString("m"));
  EXPECT_EQ(Options().GetRouteTypeText(rtOD), QString("Freie Strecke"));
  for (QAction* a : form.LanguageMenu->actions())
    EXPECT_EQ(a->isChecked(), a->text() == "German") << a->text().toStdString();

  // The choice is kept: a new start comes up in German.
  TMainForm again(files);
  again.InitTexts();
  EXPECT_EQ(again.ExitAction->text(), QString("Beenden"));
  EXPECT_TRUE(box->Messages().empty());
}

TEST_F(MainWindowTest, ItemsMissingFromALanguageFallBackToEnglish) {
  TMainForm form(files);
  form.InitTexts();
  ASSERT_TRUE(form.ChooseLanguage("German"));
  // A language file that only knows the menu titles.
  Write(files.ActiveFile(), "[Main]\r\nFileMenu=&Fichier\r\n");
  form.InitTexts();
  EXPECT_EQ(form.FileMenu->title(), QString("&Fichier"));
  EXPECT_EQ(form.ExitAction->text(), QString("Exit"));
  EXPECT_EQ(form.HelpMenu->title(), QString("&Help"));
}

TEST_F(MainWindowTest, AFailedCopyKeepsTheLanguageAndSaysSo) {
  TMainForm form(files);
  form.InitTexts();
  EXPECT_FALSE(form.ChooseLanguage("Vanished"));
  ASSERT_EQ(box->Texts(), QStringList({"File is locked by another application."}));
  EXPECT_EQ(box->Messages()[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(form.ExitAction->text(), QString("Exit"));
}

TEST_F(MainWindowTest, ABrokenLanguageFileIsReportedOnceAndTheWindowStillComesUp) {
  Write(files.ActiveFile(), "\xEF\xBB\xBF[Main]\r\nExit=Quit\r\ngarbage\r\n");
  TMainForm form(files);
  form.InitTexts();
  EXPECT_EQ(form.ExitAction->text(), QString("Quit"));
  EXPECT_EQ(form.HelpAction->text(), QString("Help"));
  form.ReportLanguageProblems();
  form.ReportLanguageProblems();
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains("line 3")) << box->Messages()[0].text.toStdString();
  EXPECT_EQ(box->Messages()[0].icon, platform::MsgIcon::Warning);
  // The byte-order mark is gone from the file.
  QFile f(files.ActiveFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("[Main]"));
}

TEST_F(MainWindowTest, NoShippedLanguagesStillGivesAnEnglishWindow) {
  TMainForm form(TLanguageFiles(user.path(), user.path() + "/missing"));
  form.InitTexts();
  EXPECT_EQ(form.windowTitle(), QString("Odyssa"));
  EXPECT_TRUE(form.LanguageMenu->actions().isEmpty());
  form.ReportLanguageProblems();
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains("could not be read"));
}

// Every text the program asks for so far is in every shipped language file.
TEST_F(MainWindowTest, ShippedLanguagesHoldEveryTextTheProgramAsksFor) {
  TLocalizationItems& collected = LocalizationItems();
  collected.DefaultItemsToFile = true;
  {
    TMainForm form(files);
    form.InitTexts();
    form.ChooseLanguage("Vanished");
    TOptions& options = Options();
    for (int u = 0; u < 4; ++u) {
      options.DistanceUnitName(u);
      options.SpeedUnitName(u);
      options.AltitudeUnitName(u);
      options.VarioUnitName(u);
    }
    for (int rt = 0; rt < RouteTypeCount; ++rt)
      options.GetRouteTypeText(TRouteType(rt));
    TLanguageFileProblems all;
    all.BrokenLines = all.InvalidUtf8 = 1;
    DescribeLanguageFileProblems(all, "x");
    all.NotIni = true;
    DescribeLanguageFileProblems(all, "x");
    all.ReadError = "x";
    DescribeLanguageFileProblems(all, "x");
  }
  // Texts asked for by frames and messages not reached above.
  for (const char* item :
       {"WaypointsList.Latitude", "WaypointsList.Longitude", "WaypointsList.Elevation"})
    collected.TranslateItem("Main", item);
  collected.TranslateItem("WaypointEditor", "InvalidLatitude");
  collected.TranslateItem("WaypointEditor", "InvalidLongitude");
  for (const char* item : {"MeasureUnits", "Distance", "Speed", "Altitude", "Vario"})
    collected.TranslateItem("MeasureUnits", item);
  for (const char* item : {"OK_Button", "Cancel_Button", "Help_Button"})
    collected.TranslateItem("DialogButtons", item);
  { TNewProjectDlg dialog(Options()); }
  { TPreferencesDlg dialog; }
  { TProjectOptionsDlg dialog; }
  collected.TranslateItem("Preferences", "InvalidTimeZone");
  {
    TGpsTrack track;
    TMeasureTrackOptions measure;
    BuildTrackProps(track, Options(), measure, true);
    BuildTrackProps(track, Options(), measure, false);
  }
  // Questions and errors of the record and track commands.
  for (const char* item :
       {"DeleteRecordQuery", "DeleteTrackQuery", "CantDeleteTrack", "ImportTrackCaption",
        "ImportTrackFilter", "NewTrackName", "InvalidTrackName", "UnknownTrackFormat",
        "TrackIsAlreadyExists", "TempFileNotCreated", "UnknownTrackFileFormat",
        "UnableToImportTrack", "NotFound"})
    collected.TranslateItem("Main", item);
  collected.TranslateItem("RouteType", "Route");
  // Questions and errors of projects.
  for (const char* item :
       {"SaveProjectChanges", "ProjectExists", "InvalidProjectName", "CannotCreateFolder",
        "OpenProjectFilter", "CantSaveFile", "CantReadFile", "CantReadFile2", "CantSaveProjectFile",
        "CantBackupProjectFile"})
    collected.TranslateItem("Main", item);
  ASSERT_GT(collected.Count(), 40);

  for (const QString& language : files.Languages()) {
    TLocalizationItems file;
    ASSERT_TRUE(file.LoadFromFile(files.LanguageFile(language)));
    EXPECT_FALSE(file.LastProblems().Any()) << language.toStdString();
    EXPECT_TRUE(file.IsUtf8()) << language.toStdString();
    EXPECT_EQ(file.TranslateItem("Main", "LanguageFileName"), language);
    for (int i = 0; i < collected.Count(); ++i) {
      const TLocalizationItem& item = collected.Item(i);
      EXPECT_GE(file.IndexOf(item.ModuleName, item.ItemName), 0)
          << language.toStdString() << " lacks " << item.ModuleName.toStdString() << "/"
          << item.ItemName.toStdString();
    }
  }
}

TEST_F(MainWindowTest, ProjectOpensIntoTheWindowAndIsSavedWhenTheWindowCloses) {
  TMainForm form(files);
  form.InitTexts();
  QString folder;
  ASSERT_EQ(form.Project().PrepareNewProject(user.path(), "Alps 2008", folder),
            TProject::TNewCheck::Ok);
  ASSERT_TRUE(form.Project().CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
  ASSERT_TRUE(form.CloseProject(false));
  ASSERT_TRUE(form.OpenProject(folder));
  EXPECT_EQ(form.windowTitle(), QString("Odyssa  (Alps 2008)"));
  ASSERT_FALSE(form.RecentMenu->actions().isEmpty());
  EXPECT_EQ(form.RecentMenu->actions()[0]->text(), folder);

  form.Project().LogBook()->ProjectComments = "Flown in June";
  form.Project().LogBook()->SetModified(true);
  EXPECT_TRUE(form.close());  // saved without asking
  EXPECT_EQ(form.windowTitle(), QString("Odyssa"));
  EXPECT_TRUE(box->Messages().isEmpty());

  // The next start opens it again.
  TMainForm next(files);
  next.InitTexts();
  next.InitOnStart(false);
  ASSERT_TRUE(next.Project().IsOpen());
  EXPECT_EQ(next.Project().LogBook()->ProjectComments, QString("Flown in June"));
  EXPECT_EQ(next.windowTitle(), QString("Odyssa  (Alps 2008)"));
}

TEST_F(MainWindowTest, PreferencesAndProjectOptionsDialogsFillAndApply) {
  TPreferences p;
  p.CameraTimeZone = 7200;
  p.MaxTracksToShow = 5;
  p.MeasureOptions.RouteTypeBonus[rtTriFAI] = 1.75;
  p.MeasureOptions.PPMLivingstoneStartRadius = 1500;
  TPreferencesDlg dialog;
  dialog.Init(p);
  EXPECT_EQ(dialog.TimeZoneSign->currentText() + dialog.TimeZone->text(), "+02:00:00");
  dialog.TimeZoneSign->setCurrentText("-");
  dialog.TimeZone->setText("00:30:00");
  dialog.Bonus[rtOD]->setValue(1.25);
  dialog.UseInAuto[rtPPMLiv]->setChecked(true);
  TPreferences q;
  ASSERT_TRUE(dialog.Apply(q));
  EXPECT_EQ(q.CameraTimeZone, -1800);
  EXPECT_EQ(q.MaxTracksToShow, 5);
  EXPECT_DOUBLE_EQ(q.MeasureOptions.RouteTypeBonus[rtTriFAI], 1.75);
  EXPECT_DOUBLE_EQ(q.MeasureOptions.RouteTypeBonus[rtOD], 1.25);
  EXPECT_DOUBLE_EQ(q.MeasureOptions.PPMLivingstoneStartRadius, 1500);
  EXPECT_TRUE(q.MeasureOptions.UseInAutoMeasurement[rtPPMLiv]);
  dialog.TimeZone->setText("00:75:00");
  EXPECT_FALSE(dialog.Apply(q));
  EXPECT_EQ(q.CameraTimeZone, -1800);

  // The model list: an empty entry, the models found, and the project's own when missing.
  QDir().mkpath(user.path() + "/Models");
  Write(user.path() + "/Models/glider.dae", "");
  Write(user.path() + "/Models/walker.dae", "");
  TLogBookDef logBook;
  logBook.DefaultModel = "balloon";
  logBook.ProjectComments = "Alps";
  TProjectOptionsDlg options;
  options.Init(logBook, Options(), user.path() + "/Models");
  QStringList models;
  for (int i = 0; i < options.DefaultModel->count(); ++i)
    models << options.DefaultModel->itemText(i);
  EXPECT_EQ(models, (QStringList{"", "glider", "walker", "balloon"}));
  EXPECT_EQ(options.DefaultModel->currentText(), "balloon");
  options.DefaultModel->setCurrentText("glider");
  options.ProjectComments->setPlainText("Alps 2008");
  options.Apply(logBook, Options());
  EXPECT_EQ(logBook.DefaultModel, "glider");
  EXPECT_EQ(logBook.ProjectComments, "Alps 2008");
}

TEST_F(MainWindowTest, FirstStartOpensTheDemoProjectAndAMissingProjectIsNotRecreated) {
  project::SetLastUsedProject(QString());
  project::SetRecentProjects({});
  TMainForm form(files);
  form.InitTexts();
  form.InitOnStart(false);
  ASSERT_TRUE(form.Project().IsOpen());
  const QString demo = form.Project().ProjectName();
  EXPECT_EQ(demo, project::DefaultProjectsFolder() + "/Demo Flights and Walks");
  EXPECT_EQ(form.windowTitle(), QString("Odyssa  (Demo Flights and Walks)"));
  EXPECT_GE(form.Project().LogBook()->tables[0].Data.RowCount(), 5);
  EXPECT_EQ(form.Project().LogBook()->Tracks.Count(),
            QDir(demo + "/GPS Tracks").entryList({"*.gpx"}).size());
  ASSERT_TRUE(form.close());

  // Moved away: the next start opens nothing and creates nothing.
  ASSERT_TRUE(QDir().rename(demo, demo + " moved"));
  TMainForm next(files);
  next.InitTexts();
  next.InitOnStart(false);
  EXPECT_FALSE(next.Project().IsOpen());
  EXPECT_FALSE(QFileInfo::exists(demo));
  EXPECT_TRUE(box->Messages().isEmpty());
}
