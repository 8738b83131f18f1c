#include "album/devicelink/GpsBabel.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/CsvImport.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "album/project/RecordList.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/ui/ImageInfoDialog.h"
#include "album/ui/ImportRecordsDialog.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapServerEditDialog.h"
#include "album/ui/NewProjectDialog.h"
#include "album/ui/PreferencesDialog.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectOptionsDialog.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordDataView.h"
#include "album/ui/RecordEditor.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/RoutesPage.h"
#include "album/ui/TracksDownload.h"
#include "album/ui/TracksPage.h"
#include "album/ui/UploadWaypointsDialog.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/album/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList MenuTitles(const TMainForm& form) {
  return {form.FileMenu->title(), form.LanguageMenu->title(), form.HelpMenu->title()};
}

// File operations of a folder that cannot be written: a backup cannot be made.
class TNoBackupOps : public project::IProjectFileOps {
 public:
  bool Rename(const QString& from, const QString& to) override {
    return !to.endsWith(".bak") && IProjectFileOps::Rename(from, to);
  }
};

// Every question and error of the project commands, answered so that nothing changes.
void DriveProjectCommands(TMainForm& form, const QString& folder,
                          platform::ScriptedMessageBox& box) {
  // The new-project dialog refusing a bad name and a folder that cannot be made.
  QDir().mkpath(project::DefaultProjectsFolder());
  Write(project::DefaultProjectsFolder() + "/Blocked", "a file where a folder should go");
  for (const char* name : {"a/b", "Blocked"}) {
    WhenModal([name](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("ProjectName")->setText(name);
      dialog.accept();  // refused: the dialog stays open
      dialog.reject();
    });
    form.NewProjectCommand();
  }
  WhenModal([](QDialog& dialog) { dialog.reject(); });
  form.OpenProjectCommand();

  QString project;
  ASSERT_EQ(form.Project().PrepareNewProject(folder, "Commands", project), TProject::TNewCheck::Ok);
  ASSERT_TRUE(form.Project().CreateNewProject(project, projectAir, duKM, suKMH, auM, vuMpS));
  ASSERT_TRUE(form.OpenProject(project));
  QString again;
  form.Project().PrepareNewProject(folder, "Commands", again);  // exists
  form.Project().LogBook()->SetModified(true);
  box.Answer(platform::mbCancel);
  form.CloseProject(false);  // the save question
  // Every failure of the save, then the question at close.
  for (int failAt = 1; failAt <= 4; ++failAt) {
    struct TFailAt : project::IProjectFileOps {
      int at, calls = 0;
      explicit TFailAt(int n) : at(n) {}
      bool WriteLogBook(TLogBookDef& def, const QString& file, QString& error) override {
        if (++calls == at) return error = "full", false;
        return IProjectFileOps::WriteLogBook(def, file, error);
      }
      qint64 Size(const QString& file, QString& error) override {
        if (++calls == at) return error = "gone", -1;
        return IProjectFileOps::Size(file, error);
      }
      bool Rename(const QString& from, const QString& to) override {
        return ++calls != at && IProjectFileOps::Rename(from, to);
      }
    } ops(failAt);
    form.Project().FileOps = &ops;
    form.Project().SaveLogBookStructure();
    form.Project().FileOps = nullptr;
  }
  TNoBackupOps noBackup;
  form.Project().FileOps = &noBackup;
  form.Project().LogBook()->SetModified(true);
  box.Answer(platform::mbOK);
  box.Answer(platform::mbNo);
  form.close();  // cannot be saved: the question, answered No
  form.Project().FileOps = nullptr;
  box.Answer(platform::mbOK);
  form.ReopenProject(folder + "/Gone");
  // The record editor and the record import with their messages.
  TLogBookDef book;
  book.tables.AddNew().Fields.AddNew().Name = "date";
  book.tables[0].Fields.Last().DataType = dtDate;
  book.tables[0].Fields.AddNew().Name = "length";
  book.tables[0].Fields.Last().DataType = dtFloat;
  TRecordEditorContext context;
  context.logBook = &book;
  { TRecordEditor editor(context, -1); }
  TImportLogBookDialog import(book, nullptr);
  const QString csv = folder + "/records.csv";
  for (const QByteArray& text :
       {QByteArray("x\ndate;nofield\n"), QByteArray("x\ndate\n"), QByteArray(1000001, 'x')}) {
    Write(csv, text);
    box.Answer(platform::mbOK);
    import.Preview(csv);
  }
  Write(csv, "x\ndate;length\nx;y\n");
  import.Preview(csv);
  QStringList messages;
  box.Answer(platform::mbOK);
  ImportData(folder + "/none.csv", book, messages, box);
}

// Every question and error of the track commands, of loading tracks and of GPSBabel.
void DriveTrackCommands(TMainForm& form, const QString& folder, platform::ScriptedMessageBox& box) {
  const QString gpx = folder + "/walk.gpx";
  QByteArray text = "<gpx><trk><trkseg>";
  for (int i = 0; i < 20; ++i)
    text += QString("<trkpt lat=\"46\" lon=\"%1\"><time>2008-07-05T09:00:%2Z</time></trkpt>")
                .arg(7 + i * 0.0005)
                .arg(i * 2, 2, 10, QChar('0'))
                .toUtf8();
  Write(gpx, text + "</trkseg></trk></gpx>");
  Write(folder + "/empty.gpx", "<gpx><trk><trkseg></trkseg></trk></gpx>");
  Write(folder + "/notes.txt", "x");
  Write(folder + "/missing.igc", "");
  QFile::remove(folder + "/missing.igc");
  WhenModal([](QDialog& dialog) { dialog.reject(); });
  form.Tracks().ImportTrackCommand();
  form.Tracks().ImportTrackFiles({gpx}, false);
  box.Answer(platform::mbCancel);
  form.Tracks().ImportTrackFiles({gpx}, false);  // exists: asked
  for (const char* file : {"/notes.txt", "/empty.gpx", "/missing.igc"})
    form.Tracks().ImportTrackFiles({folder + file}, false);
  Write(form.Project().ProjectName() + "/GPS Tracks/broken.gpx", "not xml");
  form.Tracks().LoadTrack("broken");
  form.Tracks().LoadTrack("nowhere");

  form.Pages->setCurrentIndex(1);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("walk"));
  ASSERT_TRUE(form.Tracks().MapTrack());
  form.Routes().MeasureTrackCommand(rtTriFAI);  // nothing to find in a walk
  box.AnswerPrompt(std::nullopt);
  form.Tracks().RenameTrackCommand();
  form.Tracks().RenameSelectedTrack("a/b");
  WhenModal([](QDialog& dialog) { dialog.reject(); });
  form.Tracks().ExportTrackCommand();
  form.Tracks().ExportSelectedTrack(folder + "/out", "nosuchformat");
  box.Answer(platform::mbCancel);
  form.DeleteCommand();
  // A registry entry edited by hand to reach outside the track folder is not deleted.
  form.Project().LogBook()->Tracks.AddTrack("x/y.gpx", 0, {}, {}, 2008, 7, 7, 46, rtNone, 0);
  form.Tracks().RefreshTrackList(false);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("x/y"));
  box.Answer(platform::mbOK);
  form.DeleteCommand();
  form.Pages->setCurrentIndex(0);
  form.Pages->SelectRecordRow(0);
  box.Answer(platform::mbCancel);
  form.DeleteCommand();

  // GPSBabel missing, stopped by a cancel and by the time-out.
  const QByteArray path = qgetenv("PATH"), configured = qgetenv("ODYSSA_GPSBABEL");
  qputenv("PATH", "");
  qunsetenv("ODYSSA_GPSBABEL");
  ConvertWithGPSBabel(gpx, folder + "/x.gpx", "gpx", "gpx");
  qputenv("PATH", path);
  const QString hanging = folder + "/hanging-gpsbabel";
  Write(hanging,
        "#!/bin/sh\n[ \"$1\" = \"-^2\" ] && printf 'file\\trw----\\tgpx\\tGPX\\n' && exit 0\n"
        "exec sleep 60\n");
  QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("ODYSSA_GPSBABEL", hanging.toLocal8Bit());
  SetGpsBabelTimeout(100);
  ConvertWithGPSBabel(gpx, folder + "/x.gpx", "gpx", "gpx");
  TProgressWindow progress(&form);
  QTimer::singleShot(50, [&progress] { progress.Dialog()->cancel(); });
  ConvertWithGPSBabel(gpx, folder + "/x.gpx", "gpx", "gpx", progress);
  SetGpsBabelTimeout(0);
  ConvertWithGPSBabel(gpx, folder + "/x.gpx", "gpx", "nosuchformat");
  qputenv("ODYSSA_GPSBABEL", configured);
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

// Every text the program asks for is in every shipped language file. The texts are collected in
// translator mode by driving the program: the window, its dialogs and frames, and the questions
// and errors of the project, record and track commands, of track loading and of GPSBabel.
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
    DriveProjectCommands(form, user.path(), *box.operator->());
    DriveTrackCommands(form, user.path(), *box.operator->());
  }
  // Texts of frames not shown by the window yet.
  for (const char* item :
       {"WaypointsList.Latitude", "WaypointsList.Longitude", "WaypointsList.Elevation"})
    collected.TranslateItem("Main", item);
  collected.TranslateItem("WaypointEditor", "InvalidLatitude");
  collected.TranslateItem("WaypointEditor", "InvalidLongitude");
  for (const char* item : {"MeasureUnits", "Distance", "Speed", "Altitude", "Vario"})
    collected.TranslateItem("MeasureUnits", item);
  for (const char* item : {"OK_Button", "Cancel_Button", "Help_Button"})
    collected.TranslateItem("DialogButtons", item);
  { TPreferencesDlg dialog; }
  { TImageInfoDlg dialog; }
  { TProjectOptionsDlg dialog; }
  { TMapServerEditDlg dialog(TTileServer{}, true); }
  { TTracksDownload wizard{QString()}; }
  { TUploadWaypointsDlg upload; }
  // What the download and the upload log while they run.
  for (const char* item : {"NoGPSDeviceConnected", "PortFoundButNoGPS", "Failed", "NoTracksFound",
                           "GPSBabelMissing", "MakeSureNoNationalChars", "FinishButton"})
    collected.TranslateItem("GPSDownload", item);
  collected.TranslateItem("GPSDownload", "LookingFor", "Looking for %s on %s...");
  collected.TranslateItem("GPSDownload", "NavdropMissing",
                          "Navdrop was not found beside the album (%s).");
  collected.TranslateItem("Main", "Unsorted");
  collected.TranslateItem("Main", "UnableToFindWaypointsFile");
  collected.TranslateItem("Preferences", "InvalidTimeZone");
  {
    TGpsTrack track;
    TMeasureTrackOptions measure;
    BuildTrackProps(track, Options(), measure, true);
    BuildTrackProps(track, Options(), measure, false);
  }
  // The one text no user can reach: the export dialog offers only its two filters.
  collected.TranslateItem("Main", "UnknownTrackFormat");
  for (const char* item :
       {"TrackNotFound", "NotATrackFile", "LoadingTrack", "CalcBest", "GPSBabelConvertError",
        "GPSBabelMissing", "GPSBabelFormatMissing", "CantBackupProjectFile", "RecentProjectMissing",
        "CloseWithoutSaving", "GPSBabelTimedOut", "GPSBabelCancelled"})
    EXPECT_GE(collected.IndexOf("Main", item), 0) << item << " was not reached";

  for (const QString& language : files.Languages()) {
    TLocalizationItems file;
    ASSERT_TRUE(file.LoadFromFile(files.LanguageFile(language)));
    EXPECT_FALSE(file.LastProblems().Any()) << language.toStdString();
    EXPECT_TRUE(file.IsUtf8()) << language.toStdString();
    EXPECT_EQ(file.TranslateItem("Main", "LanguageFileName"), language);
    for (int i = 0; i < collected.Count(); ++i) {
      const TLocalizationItem& item = collected.Item(i);
      const int index = file.IndexOf(item.ModuleName, item.ItemName);
      EXPECT_GE(index, 0) << language.toStdString() << " lacks " << item.ModuleName.toStdString()
                          << "/" << item.ItemName.toStdString();
      // One placeholder style: as many "%s" as the program fills in, and no other.
      if (index < 0) continue;
      const QString text = file.Item(index).Value;
      EXPECT_EQ(text.count("%s"), item.Value.count("%s"))
          << language.toStdString() << " " << item.ItemName.toStdString();
      EXPECT_FALSE(QRegularExpression("%[0-9]").match(text).hasMatch())
          << language.toStdString() << " " << item.ItemName.toStdString();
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

TEST_F(MainWindowTest, FirstStartOpensTheDemoProjectsAndAMissingProjectIsNotRecreated) {
  project::SetLastUsedProject(QString());
  project::SetRecentProjects({});
  TMainForm form(files);
  form.InitTexts();
  form.InitOnStart(false);
  ASSERT_TRUE(form.Project().IsOpen());
  // The flights in an air project, opened at once.
  const QString demo = form.Project().ProjectName();
  EXPECT_EQ(demo, project::DefaultProjectsFolder() + "/Demo Flights");
  EXPECT_EQ(form.windowTitle(), QString("Odyssa  (Demo Flights)"));
  TLogBookDef& flights = *form.Project().LogBook();
  EXPECT_EQ(flights.ProjectType(), projectAir);
  EXPECT_EQ(flights.tables[0].Data.RowCount(), 4);
  EXPECT_EQ(flights.Tracks.Count(), QDir(demo + "/GPS Tracks").entryList({"*.gpx"}).size());
  for (const TTrackFilesData& e : flights.Tracks)
    EXPECT_NE(e.RouteType, rtNone) << e.FileName.toStdString();  // every one a measured flight
  // The walk in a ground project beside it, among the recent projects.
  const QString walks = project::DefaultProjectsFolder() + "/Demo Walks";
  EXPECT_EQ(project::RecentProjects(), (QStringList{demo, walks}));
  QStringList menu;
  for (QAction* a : form.RecentMenu->actions())
    menu << a->text();
  EXPECT_EQ(menu, (QStringList{QDir::toNativeSeparators(demo), QDir::toNativeSeparators(walks)}));
  ASSERT_TRUE(form.ReopenProject(walks));
  TLogBookDef& ground = *form.Project().LogBook();
  EXPECT_EQ(ground.ProjectType(), projectGround);
  ASSERT_EQ(ground.tables[0].Data.RowCount(), 1);
  const TTableDef& records = ground.tables[0];
  // The walk's record holds the distance walked (about 1.9 km), not a flight's measure.
  const double km =
      std::get<double>(records.Data.Row(0)[std::size_t(records.GetFieldIndex("length"))]);
  EXPECT_GT(km, 1.5);
  EXPECT_LT(km, 2.5);
  ASSERT_TRUE(form.ReopenProject(demo));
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

TEST_F(MainWindowTest, AProjectThatCannotBeSavedClosesOnlyWhenTheUserSaysSo) {
  TMainForm form(files);
  form.InitTexts();
  QString folder;
  ASSERT_EQ(form.Project().PrepareNewProject(user.path(), "Stick", folder),
            TProject::TNewCheck::Ok);
  ASSERT_TRUE(form.Project().CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
  const QByteArray before = [&] {
    QFile f(form.Project().LogBookFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  TNoBackupOps noBackup;
  form.Project().FileOps = &noBackup;
  form.Project().LogBook()->ProjectComments = "Unsaved";
  form.Project().LogBook()->SetModified(true);

  // No: the window and the project stay.
  box->Answer(platform::mbOK);
  box->Answer(platform::mbNo);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.Project().IsOpen());
  ASSERT_EQ(box->Messages().size(), 2);
  EXPECT_TRUE(box->Messages()[0].text.startsWith("Can't backup project file, saving into .tmp"));
  EXPECT_EQ(box->Messages()[1].text, "The project could not be saved. Close it without saving?");
  EXPECT_EQ(box->Messages()[1].buttons,
            platform::mbYes | platform::mbNo | platform::mbDefaultEscape);  // No by default

  // Yes: closed; the logbook file is as before and the new content waits in ".tmp".
  box->Clear();
  box->Answer(platform::mbOK);
  box->Answer(platform::mbYes);
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.Project().IsOpen());
  EXPECT_EQ(box->Messages().size(), 2);
  QFile logBook(project::LogBookFile(folder));
  ASSERT_TRUE(logBook.open(QIODevice::ReadOnly));
  EXPECT_EQ(logBook.readAll(), before);
  QFile tmp(project::LogBookFile(folder) + ".tmp");
  ASSERT_TRUE(tmp.open(QIODevice::ReadOnly));
  EXPECT_TRUE(tmp.readAll().contains("Unsaved"));
  EXPECT_EQ(project::LastUsedProject(), folder);
}

TEST_F(MainWindowTest, ARecentProjectThatIsGoneIsReportedDroppedAndNotRecreated) {
  TMainForm form(files);
  form.InitTexts();
  QString folder;
  ASSERT_EQ(form.Project().PrepareNewProject(user.path(), "Here", folder), TProject::TNewCheck::Ok);
  ASSERT_TRUE(form.Project().CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
  const QString gone = user.path() + "/Gone";
  project::SetRecentProjects({gone, folder});
  form.InitRecentMenu(folder);
  ASSERT_EQ(form.RecentMenu->actions().size(), 1);  // the gone one is not offered
  EXPECT_EQ(form.RecentMenu->actions()[0]->text(), QDir::toNativeSeparators(folder));

  EXPECT_FALSE(form.ReopenProject(gone));
  ASSERT_EQ(box->Messages().size(), 1);
  EXPECT_TRUE(box->Messages()[0].text.contains(QDir::toNativeSeparators(gone)));
  EXPECT_EQ(project::RecentProjects(), QStringList{folder});
  EXPECT_FALSE(QFileInfo::exists(gone));
  EXPECT_EQ(form.Project().ProjectName(), folder);  // still open
}

TEST_F(MainWindowTest, PicturesAreCopiedIntoTheProjectWithoutADateFromTheFileTime) {
  TMainForm form(files);
  form.InitTexts();
  QString folder;
  ASSERT_EQ(form.Project().PrepareNewProject(user.path(), "Pics", folder), TProject::TNewCheck::Ok);
  ASSERT_TRUE(form.Project().CreateNewProject(folder, projectAir, duKM, suKMH, auM, vuMpS));
  const QString picture = user.path() + "/IMG_0001.JPG";
  Write(picture, "not really a JPEG");
  TTableDef& records = form.Project().LogBook()->tables[0];
  const int field = records.GetPictureFieldIndex();
  ASSERT_GE(field, 0);
  const int row = records.Data.Append();
  records.Data.Row(row)[std::size_t(field)] = picture + ";";
  ASSERT_TRUE(form.Project().SaveLogBookStructure());
  ASSERT_TRUE(form.CloseProject(false));
  ASSERT_TRUE(form.OpenProject(folder));
  EXPECT_EQ(CellText(form.Project().LogBook()->tables[0].Data.Row(row)[std::size_t(field)]),
            "IMG_0001.jpg;");
  EXPECT_TRUE(QFileInfo::exists(folder + "/Pictures/IMG_0001.jpg"));
}

namespace {

// What the window shows of the open project in words: the record list's headers, the record
// view and the captions of the selected track's properties.
QStringList ProjectTexts(TMainForm& form) {
  QStringList texts;
  QTreeWidgetItem* header = form.Pages->LogDataList->headerItem();
  for (int c = 0; c < header->columnCount(); ++c)
    texts << header->text(c);
  texts << form.Pages->RecordView->toHtml();
  for (QTreeWidgetItemIterator it(form.Pages->TrackProps); *it; ++it)
    texts << (*it)->text(0);
  return texts;
}

void ShowRecordAndTrack(TMainForm& form) {
  form.Pages->SelectRecordRow(0);
  form.Pages->SelectTrackItem(form.Pages->FindTrackItem("2019-06-15 D3P"));
}

}  // namespace

TEST_F(MainWindowTest, ChangingTheLanguageRetranslatesTheOpenProject) {
  project::SetLastUsedProject(QString());
  project::SetRecentProjects({});
  TMainForm form(files);
  form.InitTexts();
  form.InitOnStart(false);
  ASSERT_TRUE(form.Project().IsOpen());
  ShowRecordAndTrack(form);
  const QStringList english = ProjectTexts(form);
  ASSERT_TRUE(form.ChooseLanguage("German"));
  const QStringList changed = ProjectTexts(form);
  EXPECT_NE(changed, english);
  EXPECT_TRUE(form.Tracks().MapTrack());  // the selections stay

  // The same as a window opened in German.
  TMainForm german(files);
  german.InitTexts();
  ASSERT_TRUE(german.OpenProject(form.Project().ProjectName()));
  ShowRecordAndTrack(german);
  EXPECT_EQ(changed, ProjectTexts(german));
}
