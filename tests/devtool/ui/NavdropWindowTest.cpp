// Navdrop's window driven like a user does: a simulated Garmin unit on a pseudo-terminal is read
// through the menu, the log saved in every track format and read back, the OLC statistics run,
// a waypoint edited and the waypoints uploaded again. With NAVDROP_SCREENSHOT_DIR set, the
// window in each list mode, the OLC statistics and the graphs are written there as PNG files
// (1280x800 for the main window).

#include "devtool/access/GpsAccess.h"
#include "devtool/access/MemoryHidUnit.h"
#include "devtool/access/Pause.h"
#include "devtool/airspace/OpenAirFile.h"
#include "devtool/commands/FileCommands.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/files/CsvTrackFile.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/protocols/DeviceTable.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/services/PilotList.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/ui/NavdropWindow.h"
#include "tests/devtool/commands/ScriptedDialogs.h"
#include "tests/devtool/ui/WindowTestSupport.h"
#include "tests/sim/BraunigerSim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FlymasterSim.h"
#include "tests/sim/GarminSim.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <deque>
#include <fstream>
#include <functional>

namespace {

class NavdropWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    InstallDeviceTable();
    ReplaceCurrentTrackLog({});
    ASSERT_TRUE(pty.Valid());
    ASSERT_TRUE(folder.isValid());
    SetSettingText(Setting::PortName, pty.SlavePath());
    simulator.Start();
    window.SetDialogs(&dialogs);
    window.show();
  }
  void TearDown() override {
    window.close();
    WaitForAccessEnd();
    simulator.Stop();
    ReplaceCurrentTrackLog({});
  }

  std::string Path(const char* name) const {
    return QString(folder.path() + "/" + name).toStdString();
  }

  void Trigger(const char* action) {
    QAction* a = window.Action(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }

  // Starts a device command and waits for its completion.
  void RunTransfer(const char* action) {
    Trigger(action);
    ASSERT_TRUE(window.Session().busy) << action;
    ASSERT_TRUE(WaitFor([&] { return !window.Session().busy; })) << action;
  }

  ScopedDriverUi ui;
  PseudoTerminal pty;
  const GarminUnitSetup setup = DemoGarminSetup(300, 12);
  GarminUnit unit{setup};
  GarminSerialDevice device{unit};
  Simulator simulator{pty, device};
  QTemporaryDir folder;
  ScriptedDialogs dialogs;
  NavdropWindow window;
};

}  // namespace

TEST_F(NavdropWindowTest, ReadsSavesReopensAnalysesEditsAndUploads) {
  // Download the track log with the first device button's command.
  RunTransfer("read40029");
  ASSERT_EQ(CurrentTrackLog().points.size(), setup.track.size())
      << ::testing::PrintToString(ui->Texts());
  EXPECT_FALSE(CurrentTrackLog().saved);
  EXPECT_EQ(window.List()->model()->rowCount(), 300);
  EXPECT_EQ(window.List()->model()->index(0, 6).data().toString(), "START");
  Screenshot(&window, "tracklog");
  window.findChild<QCheckBox*>("utm")->setChecked(true);
  EXPECT_EQ(window.List()->model()->columnCount(), 8);
  Screenshot(&window, "tracklog-utm");
  window.findChild<QCheckBox*>("utm")->setChecked(false);

  // The download's raw data, dumped to a ".log" file.
  dialogs.paths.push_back(Path("trace"));
  Trigger("dumpDebug");
  std::string trace;
  ASSERT_EQ(ReadWholeFile(Path("trace.log"), trace), 0);
  EXPECT_FALSE(trace.empty());

  // Both clipboard forms of the selected positions.
  window.SelectRows(0, 1);
  Trigger("copy");
  const QStringList copied = QApplication::clipboard()->text().split("\r\n");
  ASSERT_EQ(copied.size(), 3);  // two lines, each CR LF ended
  EXPECT_TRUE(copied[0].startsWith("2023-05-31, 10:00:00, 47.20")) << copied[0].toStdString();
  EXPECT_TRUE(copied[0].endsWith(",  1000.0, 0.0")) << copied[0].toStdString();
  Trigger("copyFirst");
  EXPECT_EQ(QApplication::clipboard()->text(), "47 12 24, 11 18 01, 1000");

  // A second read over the unsaved log asks first; Cancel keeps the log and starts nothing.
  ui->Answer(platform::mbCancel);
  Trigger("read40029");
  EXPECT_FALSE(window.Session().busy);
  ASSERT_FALSE(ui->Boxes().empty());
  EXPECT_EQ(ui->Boxes().back().text, "Continue without saving current track log ?");

  // Save the whole log in every track format and as IGC, and read each back.
  window.List()->selectAll();
  const TrackPoints downloaded = CurrentTrackLog().points;
  for (const char* name : {"flight.plt", "flight.gpx", "flight.kml", "flight.mps"}) {
    dialogs.paths.push_back(Path(name));
    Trigger("saveLogAs");
    EXPECT_TRUE(WaitFor([&] { return window.StatusLine() == "300 positions written"; }, 5000))
        << name << window.StatusLine().toStdString();
    window.findChild<QLabel*>("statusLine")->clear();
  }
  EXPECT_TRUE(CurrentTrackLog().saved);
  dialogs.paths.push_back(Path("flight.igc"));
  Trigger("saveIgc");
  for (const char* name : {"flight.plt", "flight.gpx", "flight.kml", "flight.mps", "flight.igc"}) {
    ui->Clear();
    dialogs.paths.push_back(Path(name));
    dialogs.newLogs.push_back(IDriverDialogs::NewLog::Overwrite);
    Trigger("openLog");
    const TrackPoints& read = CurrentTrackLog().points;
    ASSERT_EQ(read.size(), downloaded.size()) << name << ::testing::PrintToString(ui->Texts());
    EXPECT_EQ(read.back().time, downloaded.back().time) << name;
    EXPECT_NEAR(read.back().latitude, downloaded.back().latitude, 2000) << name;
    EXPECT_TRUE(WaitFor([&] { return window.StatusLine().startsWith("300 positions read"); }, 5000))
        << name;
  }
  // Only the KML file carries the hash that shows the log is unchanged.
  EXPECT_EQ(window.StatusLine(), "300 positions read");

  // The OLC statistics over every position, run to their end.
  window.List()->selectAll();
  QString best;
  WhenShown("OlcStatistics", [&](QWidget* dialog) {
    auto* final = dialog->findChild<QLabel*>("finalResult");
    WaitFor([&] { return !final->text().isEmpty(); });
    best = final->text();
    Screenshot(dialog, "olc-statistics");
    static_cast<QDialog*>(dialog)->reject();
  });
  Trigger("olcSelected");
  EXPECT_TRUE(best.startsWith("Best result is ")) << best.toStdString();

  // The graphs of every position.
  for (const char* name : {"showVario", "showGlide", "showPolar"}) {
    Trigger(name);
    ASSERT_NE(window.GraphView(), nullptr) << name << ::testing::PrintToString(ui->Texts());
    window.GraphView()->resize(800, 500);
    Screenshot(window.GraphView(), name);
    window.GraphView()->close();
    WaitFor([&] { return window.GraphView() == nullptr; });
  }
  Trigger("showTrack");
  ASSERT_NE(window.TrackView(), nullptr);
  Screenshot(window.TrackView(), "showTrack");
  window.TrackView()->close();

  // The unit's waypoints, one of them edited, back up to the unit.
  RunTransfer("readWpts0");
  ASSERT_EQ(window.Session().waypoints.size(), setup.waypoints.size());
  EXPECT_EQ(window.Session().view, ViewMode::Waypoints);
  Screenshot(&window, "waypoints");
  window.findChild<QCheckBox*>("utm")->setChecked(true);
  Screenshot(&window, "waypoints-utm");
  window.findChild<QCheckBox*>("utm")->setChecked(false);

  window.SelectRows(1, 1);
  WhenShown("EditWaypoint", [&](QWidget* dialog) {
    // A bad height keeps the dialog open with its message; a good one closes it.
    dialog->findChild<QLineEdit*>("height")->setText("12a");
    dialog->findChild<QLineEdit*>("comment")->setText("Summit cross");
    dialog->findChildren<QPushButton*>().front()->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QLineEdit*>("height")->setText("2417");
    dialog->findChild<QLineEdit*>("id")->setText("summit");
    dialog->findChildren<QPushButton*>().front()->click();
  });
  Trigger("editWaypoint");
  ASSERT_EQ(ui->Texts().back(), "Bad height");
  const WaypointRecord& edited = window.Session().waypoints[1];
  EXPECT_EQ(edited.identifier, "SUMMIT");
  EXPECT_EQ(edited.comment, "Summit cross");
  EXPECT_EQ(edited.altitude, 2417);
  // The dialog shows positions to a hundredth of a second (about 33 semicircles).
  EXPECT_NEAR(edited.latitude, setup.waypoints[1].latitude, 34);

  window.List()->selectAll();
  RunTransfer("writeWpts0");
  ASSERT_EQ(unit.Uploads().size(), 1u) << ::testing::PrintToString(ui->Texts());
  // The unit keeps comments in capitals.
  Waypoints expected = window.Session().waypoints;
  for (WaypointRecord& w : expected)
    for (char& c : w.comment)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(unit.Uploads()[0].waypoints, expected);

  // The same waypoints as one track.
  RunTransfer("sendWptsAsLogCom");
  ASSERT_EQ(unit.Uploads().size(), 2u) << ::testing::PrintToString(ui->Texts());
  EXPECT_EQ(unit.Uploads()[1].command, 6);
  EXPECT_EQ(unit.Uploads()[1].points.size(), expected.size());

  for (const auto& [action, name] :
       {std::pair{"viewAirspaces", "airspaces"}, std::pair{"viewPilots", "pilots"}}) {
    Trigger(action);
    Screenshot(&window, name);
  }
}

// A unit that stops answering: the transfer fails with a message, the previous log and the
// waypoint list stay, the window takes the next command; a file that is not what its name says
// changes nothing either.
TEST_F(NavdropWindowTest, AFailedReadAndABadFileLeaveTheLogAndListAlone) {
  RunTransfer("read40029");
  ASSERT_EQ(CurrentTrackLog().points.size(), 300u);
  CurrentTrackLog().saved = true;
  simulator.Stop();
  ui->Clear();
  SetCommandLineTimeout(1);
  RunTransfer("read40029");
  SetCommandLineTimeout(0);
  EXPECT_EQ(CurrentTrackLog().points.size(), 300u);
  EXPECT_FALSE(ui->Boxes().empty());

  // "&Abort transfer" ends a read that waits for the silent unit.
  Trigger("read40029");
  ASSERT_TRUE(window.Session().busy);
  window.findChild<QPushButton*>("abort")->click();
  EXPECT_FALSE(window.Session().busy);
  EXPECT_TRUE(WaitFor([] { return !GpsAccessRunning(); }, 10000));
  EXPECT_EQ(CurrentTrackLog().points.size(), 300u);
  EXPECT_EQ(window.List()->model()->rowCount(), 300);

  // Busy rule: a second read while one runs is refused.
  window.Session().busy = true;
  ui->Clear();
  Trigger("read40075");
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Busy GPS driver"});
  window.Session().busy = false;

  const std::string fake = Path("notes.gpx");
  ASSERT_EQ(WriteFileSafely(fake, "these are my notes, not a track", FileCreation::Replace),
            FileWriteResult::Written);
  dialogs.paths.push_back(fake);
  dialogs.newLogs.push_back(IDriverDialogs::NewLog::Overwrite);
  ui->Clear();
  Trigger("openLog");
  EXPECT_EQ(CurrentTrackLog().points.size(), 300u);
  EXPECT_FALSE(ui->Boxes().empty());
  EXPECT_EQ(window.List()->model()->rowCount(), 300);
}

// A real flight from an IGC file: the list, the graphs, the flight statistics with the KML save
// and the OLC statistics over the file's text with a claim file.
TEST_F(NavdropWindowTest, ARealFlightInTheGraphsStatisticsAndClaim) {
  dialogs.paths.push_back(ODYSSA_FIXTURES "/igc/xcscore__marcourt.igc");
  Trigger("openLog");
  ASSERT_EQ(CurrentTrackLog().points.size(), 221u) << ::testing::PrintToString(ui->Texts());
  EXPECT_FALSE(CurrentTrackLog().signedIgc.empty());
  WaitFor([&] { return window.StatusLine() == "221 positions read"; }, 5000);
  // The file's pressure altitude (161 m) against its GPS altitude (331 m).
  EXPECT_EQ(window.List()->model()->index(0, 5).data().toString(), "-170");
  Screenshot(&window, "real-tracklog");
  window.findChild<QCheckBox*>("utm")->setChecked(true);
  Screenshot(&window, "real-tracklog-utm");
  window.findChild<QCheckBox*>("utm")->setChecked(false);

  window.List()->selectAll();
  for (const char* name : {"showVario", "showGlide", "showPolar", "showTrack"}) {
    Trigger(name);
    QWidget* view = std::string(name) == "showTrack" ? window.TrackView() : window.GraphView();
    ASSERT_NE(view, nullptr) << name << ::testing::PrintToString(ui->Texts());
    view->resize(800, 500);
    Screenshot(view, (std::string("real-") + name).c_str());
    view->close();
    WaitFor([&] { return window.GraphView() == nullptr && window.TrackView() == nullptr; });
  }

  // Flight statistics: the distances come from the worker; "&Save" writes the KML file.
  const std::string kml = Path("flight-data.kml");
  dialogs.paths.push_back(kml);
  QString triangle;
  WhenShown("FlightStatistics", [&](QWidget* dialog) {
    auto* fai = dialog->findChild<QLabel*>("fai");
    WaitFor([&] { return !fai->text().isEmpty(); });
    triangle = dialog->findChild<QLabel*>("triangle")->text();
    Screenshot(dialog, "flight-statistics");
    dialog->findChild<QPushButton*>("save")->click();
    static_cast<QDialog*>(dialog)->reject();
  });
  Trigger("saveKml");
  EXPECT_TRUE(triangle.endsWith(" km")) << triangle.toStdString();
  std::string text;
  ASSERT_EQ(ReadWholeFile(kml, text), 0) << ::testing::PrintToString(ui->Texts());
  EXPECT_NE(text.find("distance_fai_triangle"), std::string::npos);

  // OLC statistics over the IGC text, then the claim file.
  const std::string claim = Path("claim.olc");
  dialogs.paths.push_back(claim);
  WhenShown("OlcStatistics", [&](QWidget* dialog) {
    WaitFor([&] { return !dialog->findChild<QLabel*>("finalResult")->text().isEmpty(); });
    Screenshot(dialog, "real-olc-statistics");
    const std::pair<const char*, const char*> fields[] = {{"firstName", "Ann"},
                                                          {"lastName", "Pilot"},
                                                          {"birthDate", "01.02.1980"},
                                                          {"gliderType", "Alpha"},
                                                          {"startPlace", "Marcourt"}};
    for (const auto& [name, value] : fields)
      dialog->findChild<QLineEdit*>(name)->setText(value);
    dialog->findChild<QPushButton*>("saveOlc")->click();
    static_cast<QDialog*>(dialog)->reject();
  });
  ui->Clear();
  Trigger("olcIgc");
  ASSERT_EQ(ReadWholeFile(claim, text), 0) << ::testing::PrintToString(ui->Texts());
  EXPECT_TRUE(text.starts_with("OLCvnolc=&na=Ann")) << text.substr(0, 40);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"File written"});

  // Real waypoints from a SeeYou file; identifiers that units cannot take are asked about.
  DriverUiWaypointIdQuestion question;
  SetWaypointIdQuestion(&question);
  ui->Clear();
  ui->Answer(platform::mbYesToAll);
  dialogs.paths.push_back(ODYSSA_FIXTURES "/waypoints/real/xcsoar__waypoints.cup");
  Trigger("openWaypoints");
  SetWaypointIdQuestion(nullptr);
  EXPECT_GT(window.Session().waypoints.size(), 3u) << ::testing::PrintToString(ui->Texts());
  EXPECT_EQ(window.Session().view, ViewMode::Waypoints);
  Screenshot(&window, "real-waypoints");
  window.findChild<QCheckBox*>("utm")->setChecked(true);
  Screenshot(&window, "real-waypoints-utm");
}

// The first device button takes its command and caption from the settings.
TEST_F(NavdropWindowTest, TheCustomButtonRunsItsStoredCommand) {
  SetSettingNumber(Setting::GpsButtonType, 40204);
  SetSettingText(Setting::GpsButtonName, "My Syride");
  NavdropWindow custom;
  auto* button = custom.findChild<QPushButton*>("button0");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "My Syride");
  MemoryHidOpener none;  // no Syride on the bus
  HidDeviceOpener* previous = SetHidOpener(&none);
  SetCommandLineTimeout(1);
  ui->Clear();
  button->click();
  // The request goes out for a Syride unit (type 20) and ends with its unit missing.
  EXPECT_TRUE(WaitFor([&] { return !GpsAccessRunning() && !custom.Session().busy; }));
  SetHidOpener(previous);
  SetCommandLineTimeout(0);
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].caption, "Get GPS product data");
}

namespace {

QPushButton* ButtonOf(QWidget* dialog, const char* text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

// The track tools of the menus: trim and undo of a downloaded log, the trim setup and the CSV
// columns through their dialogs, the animation save of the selection.
TEST_F(NavdropWindowTest, TrimUndoTheirSetupTheCsvColumnsAndTheAnimation) {
  // 100 s standing, 100 s flying north at 35 m/s, 100 s standing: the defaults keep 48..218.
  TrackLog log;
  for (GpsTime s = 0; s < 300; ++s) {
    TrackPointRecord p;
    p.time = 994323903 + s;
    const double north = s < 100 ? 0 : s < 200 ? (s - 99.0) * 35 : 101 * 35;
    p.latitude = DegreesToSemicircles(46 + north / 111132.0);
    p.longitude = DegreesToSemicircles(7);
    log.points.push_back(p);
  }
  ReplaceCurrentTrackLog(std::move(log));
  window.Refill();

  ui->Clear();
  ui->Answer(platform::mbOK);
  Trigger("trimTrack");
  ASSERT_EQ(ui->Boxes().size(), 1u);
  EXPECT_EQ(ui->Boxes()[0].text, "Remove 0m 48s from start\nRemove 1m 21s from finish");
  EXPECT_EQ(CurrentTrackLog().points.size(), 171u);
  EXPECT_EQ(window.List()->model()->rowCount(), 171);
  EXPECT_TRUE(WaitFor([&] { return window.StatusLine() == "171 positions"; }, 5000))
      << window.StatusLine().toStdString();
  Trigger("undoTrim");
  EXPECT_EQ(CurrentTrackLog().points.size(), 300u);
  EXPECT_EQ(window.List()->model()->rowCount(), 300);
  window.SelectRows(10, 19);

  // "Trip track setup": a bad field keeps the dialog open; "Set default" refills the fields.
  SetSettingNumber(Setting::TrimTrackLandingAdjust, 77);
  ui->Clear();
  WhenShown("TripTrackSetup", [&](QWidget* dialog) {
    EXPECT_EQ(dialog->findChild<QLineEdit*>("field10")->text(), "77");
    dialog->findChild<QLineEdit*>("field3")->setText("fast");
    ButtonOf(dialog, "&OK")->click();
    EXPECT_TRUE(dialog->isVisible());
    ButtonOf(dialog, "Set default")->click();
    EXPECT_EQ(dialog->findChild<QLineEdit*>("field3")->text(), "6");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("field10")->text(), "10");
    dialog->findChild<QLineEdit*>("field1")->setText(" 25 ");
    ButtonOf(dialog, "&OK")->click();
  });
  Trigger("setupTrim");
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Parameter 3 error"});
  EXPECT_EQ(SettingNumber(Setting::TrimTrackStartInterval), 25u);
  EXPECT_EQ(SettingNumber(Setting::TrimTrackLandingAdjust), 10u);

  // "Set additional csv parameters" stores what OK takes; a save as CSV writes the columns.
  WhenShown("CsvParameters", [&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("speed")->setText("15");
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
      if (box->text() == "Elapsed time") box->setChecked(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  Trigger("csvParameters");
  EXPECT_EQ(CsvColumnsFromSettings().speedWindow, 15);
  EXPECT_TRUE(CsvColumnsFromSettings().relTime);

  // The animation of the selected rows.
  dialogs.paths.push_back(Path("animation"));
  ui->Clear();
  Trigger("saveAnimation");
  EXPECT_TRUE(ui->Boxes().empty());
  const std::string kml = ReadBytes(Path("animation.kml"));
  std::size_t times = 0;
  for (std::size_t at = kml.find("<when>"); at != std::string::npos;
       at = kml.find("<when>", at + 1))
    ++times;
  EXPECT_EQ(times, 10u);
  EXPECT_TRUE(WaitFor(
      [&] { return window.ProductLine().toStdString() == Path("animation.kml") + " written"; },
      5000))
      << window.ProductLine().toStdString();
}

TEST_F(NavdropWindowTest, TheCtrListIsReadEditedWrittenShownAndSentToAGarmin) {
  {
    std::ofstream file(Path("zones.txt"), std::ios::binary);
    file << "AC C\r\nAN Lake CTR\r\nAL GND\r\nAH 4500ft\r\nV X=46:30 N 7:30 E\r\nDC 3\r\n\r\n"
            "AC R\r\nAN Range\r\nAL GND\r\nAH FL100\r\nDP 46:40 N 7:20 E\r\nDP 46:45 N 7:20 E\r\n"
            "DP 46:45 N 7:30 E\r\n\r\nAC Q\r\nAN Gone\r\nDP 46 N 7 E\r\nDP 46:05 N 7 E\r\n";
  }
  dialogs.paths.push_back(Path("zones.txt"));
  Trigger("readCtr");
  ASSERT_EQ(window.Session().view, ViewMode::Airspaces);
  QAbstractItemModel* model = window.List()->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Lake CTR");
  EXPECT_EQ(model->data(model->index(1, 2)).toString(), "FL100");
  EXPECT_EQ(model->data(model->index(1, 4)).toString(), "3");
  Screenshot(&window, "ctr-list");

  // The edit dialog shows the airspace's text; what is typed replaces it.
  window.SelectRows(1, 1);
  WhenShown("EditCtr", [](QWidget* dialog) {
    auto* text = dialog->findChild<QPlainTextEdit*>("text");
    QString typed = text->toPlainText();
    typed.replace("AN Range", "AN Range North");
    text->setPlainText(typed);
    dialog->findChild<QLineEdit*>("warningDistance")->setText("500");
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  Trigger("editCtr");
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Range North");
  EXPECT_EQ(model->data(model->index(1, 3)).toString(), "500");
  window.SelectRows(2, 2);
  Trigger("deleteCtr");
  ASSERT_EQ(model->rowCount(), 2);

  window.SelectRows(0, 1);
  dialogs.paths.push_back(Path("written"));
  Trigger("writeCtr");
  Airspaces back;
  std::string error;
  ASSERT_EQ(ParseOpenAirText(ReadBytes(Path("written.txt")), back, error), 2) << error;
  EXPECT_EQ(back[1].name, "Range North");

  // To the Garmin unit on the line: one track log per airspace.
  window.SelectRows(0, 1);
  RunTransfer("sendCtrGarmin");
  const std::vector<GarminUpload> uploads = unit.Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].trackName, "Lake CTR");
  EXPECT_EQ(uploads[1].trackName, "Range North");
  EXPECT_EQ(uploads[1].points.size(), 4u);

  window.SelectRows(1, 1);
  Trigger("showCtr");
  EXPECT_EQ(window.Session().view, ViewMode::Waypoints);
  ASSERT_EQ(window.Session().waypoints.size(), 4u);
  EXPECT_EQ(window.Session().waypoints[0].identifier, "CABAAA");
  EXPECT_EQ(CurrentTrackLog().points.size(), 4u);
  EXPECT_TRUE(ui->Texts().empty()) << ui->Texts().front();
}

TEST_F(NavdropWindowTest, TheFlightsOfABraunigerInstrumentAreChosenFromItsTrackList) {
  FastClock clock(10);  // the instrument's silences, ten times faster
  ScopedPauses pauses;  // and its pauses at once
  PseudoTerminal line;
  ASSERT_TRUE(line.Valid());
  const BraunigerSetup instrument = DemoBraunigerSetup({60, 30, 20});
  BraunigerDevice compeo(instrument);
  Simulator played(line, compeo);
  played.Start();
  SetSettingText(Setting::PortName, line.SlavePath());
  std::vector<std::string> shown;
  WhenShown("InstrumentTracks", [&shown](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("lines");
    for (int i = 0; i < list->count(); ++i)
      shown.push_back(list->item(i)->text().toStdString());
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  RunTransfer("read40054");
  played.Stop();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "  0   2023-06-10  11:00:00   0:02:00");
  // The two chosen flights, merged in time order.
  EXPECT_EQ(CurrentTrackLog().points.size(), 90u);
  EXPECT_EQ(CurrentTrackLog().signedIgc, instrument.flights[0].igc);
  EXPECT_EQ(window.Session().view, ViewMode::TrackLog);
  EXPECT_TRUE(ui->Texts().empty()) << ui->Texts().front();

  // "Read all IQ Tracks": the chosen flights go into one KML file, one folder each, and the log
  // in the window stays.
  played.Start();
  dialogs.paths.push_back(Path("season"));
  WhenShown("InstrumentTracks", [](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("lines");
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  RunTransfer("readAllIq");
  played.Stop();
  QFile kml(QString::fromStdString(Path("season.kml")));
  ASSERT_TRUE(kml.open(QIODevice::ReadOnly));
  std::vector<KmlTrackText> tracks;
  std::string error;
  EXPECT_EQ(FindKmlTracks(kml.readAll().toStdString(), tracks, error), 2) << error;
  EXPECT_EQ(CurrentTrackLog().points.size(), 90u);
  EXPECT_TRUE(ui->Texts().empty()) << ui->Texts().front();
}

TEST_F(NavdropWindowTest, TheFlightsOfAFlymasterAreChosenFromItsTrackList) {
  FastClock clock(10);
  ScopedPauses pauses;
  PseudoTerminal line;
  ASSERT_TRUE(line.Valid());
  FlymasterDevice instrument(DemoFlymasterSetup(2, {40, 30, 20}));
  Simulator played(line, instrument);
  played.Start();
  SetSettingText(Setting::PortName, line.SlavePath());
  int listed = 0;
  WhenShown("InstrumentTracks", [&listed](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>("lines");
    listed = list->count();
    list->item(list->count() - 1)->setSelected(true);  // the oldest flight
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  RunTransfer("read40126");
  played.Stop();
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(CurrentTrackLog().points.size(), 40u);
  EXPECT_TRUE(ui->Texts().empty()) << ui->Texts().front();
}

// Competition mode at the window: the pilot list, the dialogs that choose a pilot and the
// pilot's IDs sent to the unit.
class CompetitionWindowTest : public NavdropWindowTest {
 protected:
  void SetUp() override {
    NavdropWindowTest::SetUp();
    InstallCompetitionCheck();
    SetSettingNumber(Setting::CompMode, 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("comp"))));
    SetSettingText(Setting::CompDir, Path("comp"));
    QFile csv(QString::fromStdString(Path("pilots.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Name,CompId,CivlId\r\nAnna Berg,42,98765\r\nBen Cole,7,\r\n");
    csv.close();
    ASSERT_EQ(ReadPilotList(Path("pilots.csv"), false), 2);
  }
  void TearDown() override {
    NavdropWindowTest::TearDown();
    CurrentPilotList().clear();
    SelectedPilotName().clear();
  }

  static void Click(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
      if (b->text() == text) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
  }
  static QLineEdit* Field(QWidget* dialog, int index) {
    return dialog->findChildren<QLineEdit*>().value(index);
  }
  static QStringList Labels(QWidget* dialog) {
    QStringList texts;
    for (QLabel* l : dialog->findChildren<QLabel*>())
      texts << l->text();
    return texts;
  }
  static int Decoded(const WaypointRecord& w) {
    return DecodeIdPosition(SemicirclesToRadians(w.latitude), SemicirclesToRadians(w.longitude));
  }
};

// A unit without ID waypoints: the pilot is found by the number typed, the log saved in the
// competition folder, and "No pilot ID" sends the pilot's IDs to the unit, which the pilot's
// record then notes.
TEST_F(CompetitionWindowTest, ADownloadWithoutIdsSavesTheLogAndOffersThePilotsIds) {
  QString title;
  QStringList offered;
  WhenShown("SaveCompetitionLog", [&](QWidget* dialog) {
    title = dialog->windowTitle();
    auto* pilots = dialog->findChild<QListWidget*>();
    EXPECT_EQ(pilots->count(), 2);
    EXPECT_EQ(pilots->item(1)->text(), "Ben Cole (comp. 7)");
    QLineEdit* comp = Field(dialog, 0);
    QLineEdit* civl = Field(dialog, 1);
    QLineEdit* name = Field(dialog, 2);
    EXPECT_EQ(comp->text(), "");  // the unit gave no number
    // A bad number keeps the dialog open.
    comp->setText("4x");
    Click(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible());
    // The CIVL ID typed finds its pilot.
    civl->setText("98765");
    Q_EMIT civl->textEdited(civl->text());
    EXPECT_EQ(comp->text(), "42");
    EXPECT_EQ(name->text(), "Anna Berg");
    EXPECT_EQ(pilots->currentRow(), 0);
    WhenShown("NoPilotId", [&](QWidget* offer) {
      offered = Labels(offer);
      Screenshot(offer, "no-pilot-id");
      Click(offer, "OK");
    });
    Screenshot(dialog, "save-competition-log");
    Click(dialog, "OK");
  });
  RunTransfer("read40029");
  ASSERT_TRUE(WaitFor([&] { return !window.Session().busy; }));
  EXPECT_TRUE(title.startsWith("Save competition log (" + QString::fromStdString(pty.SlavePath())))
      << title.toStdString();
  EXPECT_EQ(ui->Texts(), std::vector<std::string>({"Bad comp. pilot ID"}));
  const QStringList files = QDir(QString::fromStdString(Path("comp"))).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(QRegularExpression("^Anna Berg\\.\\d{8}-\\d{6}\\.98765\\.42\\.igc$")
                  .match(files[0])
                  .hasMatch())
      << files[0].toStdString();

  const std::string product = CurrentTrackLog().description.displayName;
  for (const QString& text : QStringList{"The GPS did not contain any COMPID or CIVLID.", "42",
                                         "98765", "Anna Berg", QString::fromStdString(product)})
    EXPECT_TRUE(offered.contains(text))
        << text.toStdString() << " | " << offered.join(" | ").toStdString();
  ASSERT_EQ(unit.Uploads().size(), 1u);
  const Waypoints sent = unit.Uploads()[0].waypoints;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].identifier, "COMPID");
  EXPECT_EQ(Decoded(sent[0]), 42);
  EXPECT_EQ(sent[1].identifier, "CIVLID");
  EXPECT_EQ(Decoded(sent[1]), 98765);
  ASSERT_FALSE(product.empty());
  EXPECT_EQ(CurrentPilotList()[0].devices[0], product);
  EXPECT_EQ(CurrentPilotList()[1].devices[0], "");
}

// "Select pilot" before a waypoint upload: the list's first pilot fills the numbers, bad and
// missing numbers keep the dialog open, Cancel sends nothing, and OK appends the ID waypoints
// (with "-NNN" when ticked) to the selected waypoints.
TEST_F(CompetitionWindowTest, AWaypointUploadAsksForThePilotAndAppendsTheIds) {
  RunTransfer("readWpts0");
  window.SelectRows(0, 1);

  // Both numbers emptied: the question "Both IDs missing, continue ?" answered No keeps the
  // dialog, Cancel then ends the upload before anything is sent.
  WhenShown("SelectPilot", [&](QWidget* dialog) {
    EXPECT_TRUE(Labels(dialog).contains("&Select pilot from list (2 pilots)"));
    EXPECT_EQ(Field(dialog, 0)->text(), "42");
    EXPECT_EQ(Field(dialog, 1)->text(), "98765");
    Field(dialog, 0)->clear();
    Field(dialog, 1)->clear();
    ui->Answer(platform::mbNo);
    Click(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible());
    Click(dialog, "&Cancel");
  });
  Trigger("writeWpts0");
  EXPECT_FALSE(window.Session().busy);
  EXPECT_TRUE(unit.Uploads().empty());
  EXPECT_EQ(ui->Texts(), std::vector<std::string>({"Both IDs missing, continue ?"}));
  ui->Clear();

  WhenShown("SelectPilot", [&](QWidget* dialog) {
    Field(dialog, 0)->setText("4 3");
    Click(dialog, "OK");
    EXPECT_TRUE(dialog->isVisible());
    Field(dialog, 0)->setText(" 43 ");
    Field(dialog, 1)->clear();
    dialog->findChild<QCheckBox*>()->setChecked(true);
    Screenshot(dialog, "select-pilot");
    Click(dialog, "OK");
  });
  RunTransfer("writeWpts0");
  EXPECT_EQ(ui->Texts(), std::vector<std::string>({"Bad comp. ID"}));
  ASSERT_EQ(unit.Uploads().size(), 1u);
  const Waypoints sent = unit.Uploads()[0].waypoints;
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].identifier, window.Session().waypoints[0].identifier);
  EXPECT_EQ(sent[2].identifier, "COMPID");
  EXPECT_EQ(Decoded(sent[2]), 43);
  EXPECT_EQ(sent[3].identifier, "-43");
  EXPECT_EQ(SettingNumber(Setting::CompWptNNN), 1);
  // The chosen pilot's record took the numbers and notes the unit.
  const PilotRecord& anna = CurrentPilotList()[0];
  EXPECT_EQ(anna.competitionId, 43);
  EXPECT_EQ(anna.civlId, -1);
  EXPECT_FALSE(anna.devices[0].empty());
  EXPECT_EQ(anna.devices[1], "");
}

// "Competition Mode" with "Set Competition Times": bad times keep the times dialog open, good
// ones show beside the button; OK stores the two boxes and the title says so, Cancel keeps
// them.
TEST_F(CompetitionWindowTest, TheCompetitionModeDialogAndItsTimes) {
  SetSettingNumber(Setting::CompMode, 0);
  QStringList shown;
  WhenShown("CompetitionMode", [&](QWidget* dialog) {
    EXPECT_TRUE(Labels(dialog).contains("2 pilots"));
    // The stored start (its default) and no stop.
    EXPECT_TRUE(Labels(dialog).contains("2007-08-10  10:00:00"));
    EXPECT_TRUE(Labels(dialog).contains("No stop time"));
    WhenShown("SetCompetitionTimes", [&](QWidget* times) {
      Field(times, 0)->setText("2026-13-01 10:00:00");
      Click(times, "OK");
      EXPECT_TRUE(times->isVisible());
      Field(times, 0)->setText(" 2026-07-01  10:00:00 ");
      Field(times, 1)->setText("2026-07-01 09:59:59");
      Click(times, "OK");
      EXPECT_TRUE(times->isVisible());
      Field(times, 1)->setText("2026-07-01 18:30:00");
      Click(times, "OK");
    });
    Click(dialog, "&Set comp. time");
    shown = Labels(dialog);
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
      box->setChecked(true);
    Screenshot(dialog, "competition-mode");
    Click(dialog, "&OK");
  });
  Trigger("competitionMode");
  EXPECT_EQ(ui->Texts(),
            std::vector<std::string>({"Bad start time", "Stop time before start time"}));
  EXPECT_TRUE(shown.contains("2026-07-01  10:00:00")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains("2026-07-01  18:30:00"));
  EXPECT_EQ(SettingNumber(Setting::CompMode), 1);
  EXPECT_EQ(SettingNumber(Setting::AddKmlToCompOut), 1);
  EXPECT_TRUE(window.windowTitle().endsWith(", Competition mode"))
      << window.windowTitle().toStdString();

  WhenShown("CompetitionMode", [&](QWidget* dialog) {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
      box->setChecked(false);
    Click(dialog, "&Cancel");
  });
  Trigger("competitionMode");
  EXPECT_EQ(SettingNumber(Setting::CompMode), 1);
  EXPECT_EQ(SettingNumber(Setting::AddKmlToCompOut), 1);
}
