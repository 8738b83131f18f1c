// The download wizard and the waypoint upload as a user drives them, offscreen, against a
// simulated Garmin unit on a pseudo-terminal through the real Navdrop binary (and GPSBabel):
// the trips of a three-flight log land in the project, waypoints go down and back up, and every
// fault is named in the connection log with nothing half-written in the project.
// With ODYSSA_SCREENSHOTS=<folder> both wizard pages and the upload dialog are written there.

#include "album/devicelink/AgentRun.h"
#include "album/devicelink/DeviceConnection.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "album/project/TrackCommands.h"
#include "album/ui/DeviceChoiceFrame.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapFrame.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RoutesPage.h"
#include "album/ui/TracksDownload.h"
#include "album/ui/TracksPage.h"
#include "album/ui/UploadWaypointsDialog.h"
#include "devtool/core/Semicircles.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/SettingsStore.h"
#include "tests/album/ui/UiTestSupport.h"
#include "tests/sim/GarminSim.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/Simulator.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

void Shot(QWidget& widget, const char* name) {
  const QByteArray folder = qgetenv("ODYSSA_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  widget.grab().save(QString::fromLocal8Bit(folder) + '/' + name, "PNG");
}

// Three flights on three days, 150 points each, one a second, drifting north-east.
GarminUnitSetup ThreeFlights() {
  GarminUnitSetup setup = DemoGarminSetup(0, 6);
  const GpsTime firstDay = 1054461600;  // 2023-05-31 10:00:00 UTC
  for (int flight = 0; flight < 3; ++flight)
    for (int i = 0; i < 150; ++i) {
      TrackPointRecord p;
      p.flags = i == 0 ? kPointNewSegment : 0;
      p.time = firstDay + GpsTime(flight) * 86400 + GpsTime(i);
      p.latitude = DegreesToSemicircles(47.0 + flight * 0.1 + i * 0.0001 * (flight + 1));
      p.longitude = DegreesToSemicircles(11.0 + i * 0.0001);
      p.gpsAltitude = 12000 + i * 10;  // [dm]
      setup.track.push_back(p);
    }
  return setup;
}

// The project's state that a failed download must not touch.
struct TProjectState {
  QStringList files;
  int registered = 0;
  bool operator==(const TProjectState&) const = default;
};

class DownloadWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Valid());
    ASSERT_TRUE(ports.isValid());
    LinkPort(pty);
    SetSerialPortRoot(ports.path());
    // A unit that does not answer is given up after two seconds, not the device tool's thirty.
    platform::SettingsStore(QStringLiteral("Odyssa")).SetInt(QStringLiteral("GPSTimeout"), 2);
    ::setenv("ODYSSA_NAVDROP", NAVDROP_BINARY, 1);
    ::unsetenv("ODYSSA_GPSBABEL");
    SetAgentClock(nullptr);

    LocalizationItems() = TLocalizationItems();
    form = std::make_unique<TMainForm>(languages);
    form->InitTexts();
    form->InitOnStart(false);
    ASSERT_TRUE(form->Project().IsOpen());
    trackFolder = project::TrackPath(form->Project().ProjectName());
  }
  void TearDown() override {
    form.reset();
    SetSerialPortRoot(QString());
    SetAgentClock(nullptr);
    ::unsetenv("ODYSSA_NAVDROP");
    ::unsetenv("ODYSSA_GPSBABEL");
  }

  // The simulated unit is the machine's one serial port, as a USB adapter would list it.
  void LinkPort(const PseudoTerminal& line) {
    const QString byId = ports.path() + "/dev/serial/by-id";
    ASSERT_TRUE(QDir().mkpath(byId));
    QFile::remove(byId + "/usb-Garmin_Simulated_Unit-if00");
    ASSERT_TRUE(QFile::link(QString::fromStdString(line.SlavePath()),
                            byId + "/usb-Garmin_Simulated_Unit-if00"));
  }

  TProjectState State() {
    return {QDir(trackFolder).entryList({"*.gpx"}, QDir::Files, QDir::Name),
            form->Project().LogBook()->Tracks.Count()};
  }

  // A wizard set to the simulated unit's port with Navdrop as agent.
  std::unique_ptr<TTracksDownload> Wizard(bool waypoints = false) {
    auto w = std::make_unique<TTracksDownload>(trackFolder, form.get());
    w->Choice->SetDevice(0);
    w->Choice->rbComPort->setChecked(true);
    EXPECT_EQ(w->Choice->ComPort->count(), 1);
    w->cbxNavdrop->setChecked(true);
    (waypoints ? w->cbWaypoints : w->cbTracks)->setChecked(true);
    w->show();
    return w;
  }

  platform::ScopedMessageBox box;
  QTemporaryDir sources, ports;
  TLanguageFiles languages{sources.path(), platform::DataFolder()};
  PseudoTerminal pty;
  std::unique_ptr<TMainForm> form;
  QString trackFolder;
};

TEST_F(DownloadWizard, NavdropRoadBringsThreeTripsIntoTheProject) {
  GarminUnit unit(ThreeFlights());
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();

  auto wizard = Wizard();
  QList<int> bar;  // the progress bar's values as the notifications move it
  QObject::connect(wizard->LoadProgress, &QProgressBar::valueChanged, [&](int value) {
    bar << value;
    if (bar.size() == 3) Shot(*wizard, "download-during.png");
  });
  Shot(*wizard, "download-page1.png");
  wizard->OkBtnClick();
  Shot(*wizard, "download-page1-after.png");
  sim.Stop();

  const QString log = wizard->ConnectionLog->toPlainText();
  ASSERT_EQ(wizard->Pages->currentIndex(), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("Looking for GARMIN on COM1...")) << log.toStdString();
  EXPECT_GE(bar.size(), 3) << "the bar moved with the notifications";
  // The track log's records (its points and the header of each track) all counted.
  EXPECT_GE(wizard->LoadProgress->maximum(), 450);
  EXPECT_GE(wizard->LoadProgress->value(), 450);

  // Three trips with their dates and lengths.
  QTreeWidget& list = *wizard->TrackList;
  ASSERT_EQ(list.topLevelItemCount(), 3);
  const QStringList names = {"2023_05_31__10_00", "2023_06_01__10_00", "2023_06_02__10_00"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.topLevelItem(i)->text(0), names[i]);
    EXPECT_EQ(wizard->Tracks()[i].Points.Count(), 150);
    // 149 steps of 0.0001 degree of latitude times (i + 1) and of longitude.
    const double km = wizard->Tracks()[i].ProjectedDistance / 1000;
    EXPECT_NEAR(km, 149 * std::hypot(11.12 * (i + 1), 11.12 * std::cos(47.1 * M_PI / 180)) / 1000,
                0.05)
        << i;
    EXPECT_FALSE(list.topLevelItem(i)->text(1).isEmpty());
  }
  EXPECT_TRUE(wizard->OkBtn->isEnabled());
  Shot(*wizard, "download-page2.png");

  // The second trip is left out; a record names the first one.
  list.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  TLogBookDef& book = *form->Project().LogBook();
  TTableDef& records = book.tables[0];
  const int field = records.GetTrackFieldIndex();
  ASSERT_GE(field, 0);
  records.Data.Row(1)[std::size_t(field)] = names[0];
  wizard->OkBtnClick();
  EXPECT_EQ(wizard->result(), QDialog::Accepted);
  ASSERT_EQ(wizard->Tracks().Count(), 2);
  ASSERT_TRUE(form->Tracks().StoreDownload(*wizard));
  EXPECT_TRUE(box->Texts().isEmpty()) << box->Texts().join("; ").toStdString();
  for (const QString& name : {names[0], names[2]}) {
    EXPECT_TRUE(QFileInfo::exists(trackFolder + name + ".gpx")) << name.toStdString();
    EXPECT_TRUE(form->Pages->FindTrackItem(name)) << name.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(trackFolder + names[1] + ".gpx"));
  const int entry = book.Tracks.FindTrack(names[0] + ".gpx");
  ASSERT_GE(entry, 0);
  EXPECT_EQ(book.Tracks[entry].RecordID, 1);
  EXPECT_GT(book.Tracks[entry].Length, 1000);
  wizard.reset();

  // The project reopened shows them, the record still linked.
  ASSERT_TRUE(form->close());
  form.reset();
  TMainForm next(languages);
  next.InitTexts();
  next.InitOnStart(false);
  ASSERT_TRUE(next.Project().IsOpen());
  for (const QString& name : {names[0], names[2]})
    EXPECT_TRUE(next.Pages->FindTrackItem(name)) << name.toStdString();
  const TLogBookDef& reopened = *next.Project().LogBook();
  const int again = reopened.Tracks.FindTrack(names[0] + ".gpx");
  ASSERT_GE(again, 0);
  EXPECT_EQ(reopened.Tracks[again].RecordID, 1);
}

TEST_F(DownloadWizard, FaultsAreNamedAndNothingEntersTheProject) {
  QTemporaryDir scripts;
  const QString hanging = scripts.filePath("Navdrop");
  {
    QFile f(hanging);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Answers what it can do like the real one, then hangs.
    f.write(QByteArray("#!/bin/sh\n[ \"$1\" = --devices ] && exec ") + NAVDROP_BINARY +
            " --devices\nexec sleep 60\n");
  }
  QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  struct Case {
    const char* what;
    std::function<void(SimFaults&)> faults;
    std::function<void()> setUp;
    const char* logged;    // part of the connection log
    bool garbage = false;  // the unit answers everything with noise
  };
  qint64 fakeNow = 0;
  const std::vector<Case> cases = {
      {"silent unit", [](SimFaults& f) { f.silent = true; }, [] {},
       "Failed: Get GPS product data: No valid response from GPS"},
      // The line goes in the middle of the track log.
      {"cut line", [](SimFaults& f) { f.cutAfterBytes = 3000; }, [] {}, "Failed: "},
      {"garbage", [](SimFaults&) {}, [] {}, "Failed: Get GPS product data", true},
      {"Navdrop missing", [](SimFaults&) {},
       [] { ::setenv("ODYSSA_NAVDROP", "/nonexistent/Navdrop", 1); }, "Navdrop was not found"},
      {"GPSBabel missing", [](SimFaults&) {},
       [] { ::setenv("ODYSSA_GPSBABEL", "/nonexistent/gpsbabel", 1); },
       "GPSBabel is not installed"},
      {"never ends", [](SimFaults&) {},
       [&] {
         ::setenv("ODYSSA_NAVDROP", hanging.toLocal8Bit().constData(), 1);
         // Each look at the clock is a minute later: the watchdog's 600 s pass at once.
         SetAgentClock([&fakeNow] { return fakeNow += 60000; });
       },
       "no sign of life for 600 s"},
  };
  const TProjectState before = State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("ODYSSA_NAVDROP", NAVDROP_BINARY, 1);
    ::unsetenv("ODYSSA_GPSBABEL");
    SetAgentClock(nullptr);
    PseudoTerminal line;  // a cut line is gone for good: each case has its own
    ASSERT_TRUE(line.Valid());
    LinkPort(line);
    GarminUnit unit(ThreeFlights());
    GarminSerialDevice garmin(unit);
    FunctionDevice noise([](std::span<const std::uint8_t>, DeviceOutput& out) {
      out.Send(std::string_view("\x10\x7f\x03garbage\x10\x03\x55\xaa\x10\x10\x03", 15));
    });
    SimFaults faults;
    c.faults(faults);
    Simulator sim(line, c.garbage ? static_cast<Device&>(noise) : garmin, faults);
    sim.Start();
    c.setUp();
    auto wizard = Wizard();
    wizard->OkBtnClick();
    sim.Stop();
    const QString log = wizard->ConnectionLog->toPlainText();
    EXPECT_EQ(wizard->Pages->currentIndex(), 0);
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
    EXPECT_TRUE(log.contains("No GPS device seems to be connected to your computer."))
        << log.toStdString();
    // The album stays usable: the wizard can be closed or run again.
    EXPECT_FALSE(wizard->DownloadIsActive());
    EXPECT_TRUE(wizard->OkBtn->isEnabled());
    EXPECT_TRUE(wizard->CancelBtn->isEnabled());
    EXPECT_TRUE(wizard->Tracks().IsEmpty());
    if (std::string(c.what) == "silent unit") Shot(*wizard, "download-failed.png");
    EXPECT_EQ(State(), before);
    box->Clear();
  }
}

TEST_F(DownloadWizard, WaypointsGoDownAndBackUp) {
  GarminUnitSetup setup = DemoGarminSetup(10, 6);
  GarminUnit unit(setup);
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();

  auto wizard = Wizard(true);
  wizard->OkBtnClick();
  const QString log = wizard->ConnectionLog->toPlainText();
  ASSERT_EQ(wizard->result(), QDialog::Accepted) << log.toStdString();
  ASSERT_EQ(wizard->Waypoints().Count(), 6);
  ASSERT_TRUE(form->Tracks().StoreDownload(*wizard));
  TGPSWayPointList unsorted;
  const QString file = project::WaypointsPath(form->Project().ProjectName()) + "Unsorted.gpx";
  ASSERT_TRUE(unsorted.LoadFromFile(file)) << file.toStdString();
  ASSERT_EQ(unsorted.Count(), 6);
  // A second download adds nothing twice.
  EXPECT_EQ(tracks::AddDownloadedWaypoints(project::WaypointsPath(form->Project().ProjectName()),
                                           wizard->Waypoints(), nullptr),
            0);

  TUploadWaypointsDlg upload(form.get());
  upload.Choice->SetDevice(0);
  upload.Choice->rbComPort->setChecked(true);
  for (const TGpsWayPoint& wp : unsorted) {
    auto copy = std::make_unique<TGpsWayPoint>();
    copy->Assign(wp);
    upload.WPListToUpload.Add(std::move(copy));
  }
  upload.show();
  Shot(upload, "upload.png");
  int sentShots = 0;
  QObject::connect(upload.Progress, &QProgressBar::valueChanged, [&](int value) {
    if (value > 0 && sentShots++ == 2) Shot(upload, "upload-during.png");
  });
  upload.OkBtnClick();
  Shot(upload, "upload-after.png");
  sim.Stop();
  ASSERT_EQ(upload.result(), QDialog::Accepted)
      << upload.ConnectionLog->toPlainText().toStdString();

  const std::vector<GarminUpload> uploads = unit.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].waypoints.size(), setup.waypoints.size());
  for (std::size_t i = 0; i < setup.waypoints.size(); ++i) {
    const WaypointRecord& sent = setup.waypoints[i];
    const WaypointRecord& back = uploads[0].waypoints[i];
    EXPECT_EQ(back.identifier, sent.identifier);
    EXPECT_EQ(back.comment, sent.comment);
    // OziExplorer files carry six decimals of a degree.
    EXPECT_NEAR(SemicirclesToDegrees(back.latitude), SemicirclesToDegrees(sent.latitude), 2e-6);
    EXPECT_NEAR(SemicirclesToDegrees(back.longitude), SemicirclesToDegrees(sent.longitude), 2e-6);
  }
}

TEST_F(DownloadWizard, AFailedUploadNamesWhyAndStaysOpen) {
  GarminUnit unit(DemoGarminSetup(10, 2));
  GarminSerialDevice device(unit);
  SimFaults faults;
  faults.silent = true;
  Simulator sim(pty, device, faults);
  sim.Start();
  TUploadWaypointsDlg upload(form.get());
  upload.Choice->SetDevice(0);
  upload.Choice->rbAutoDetect->setChecked(true);
  TGpsWayPoint& wp = upload.WPListToUpload.AddNew();
  wp.name = "HUT";
  wp.latitude = 46.5;
  wp.longitude = 7.25;
  upload.show();
  upload.OkBtnClick();
  sim.Stop();
  const QString log = upload.ConnectionLog->toPlainText();
  EXPECT_NE(upload.result(), QDialog::Accepted);
  // Automatic detection tries USB, then the COM port; each failure is named.
  EXPECT_TRUE(log.contains("Looking for GARMIN on USB...")) << log.toStdString();
  EXPECT_TRUE(log.contains("Looking for GARMIN on COM1...")) << log.toStdString();
  EXPECT_GE(log.count("Failed: "), 2) << log.toStdString();
  EXPECT_TRUE(log.contains("No GPS device seems to be connected")) << log.toStdString();
  EXPECT_TRUE(upload.OkBtn->isEnabled());
}

}  // namespace

namespace {

TEST_F(DownloadWizard, GpsBabelRoadGivesTheSamePoints) {
  GarminUnit unit(ThreeFlights());
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  auto byNavdrop = Wizard();
  byNavdrop->OkBtnClick();
  auto byBabel = Wizard();
  byBabel->cbxGPSBabel->setChecked(true);
  int highest = 0;
  QObject::connect(byBabel->LoadProgress, &QProgressBar::valueChanged,
                   [&](int value) { highest = std::max(highest, value); });
  byBabel->OkBtnClick();
  sim.Stop();
  const QString log = byBabel->ConnectionLog->toPlainText();
  ASSERT_EQ(byBabel->Pages->currentIndex(), 1) << log.toStdString();
  EXPECT_EQ(highest, 450) << "GPSBabel's records counted";

  TGpsTrackList& a = byNavdrop->Tracks();
  TGpsTrackList& b = byBabel->Tracks();
  ASSERT_EQ(a.Count(), 3);
  ASSERT_EQ(b.Count(), 3);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(b[t].Name, a[t].Name);
    ASSERT_EQ(b[t].Points.Count(), a[t].Points.Count());
    for (int i = 0; i < a[t].Points.Count(); ++i) {
      const TGpsPoint& p = a[t].Points[i];
      const TGpsPoint& q = b[t].Points[i];
      // The device tool's OziExplorer file carries six decimals.
      ASSERT_NEAR(q.latitude, p.latitude, 1e-6) << t << ' ' << i;
      ASSERT_NEAR(q.longitude, p.longitude, 1e-6) << t << ' ' << i;
      ASSERT_EQ(q.time, p.time) << t << ' ' << i;
      ASSERT_NEAR(q.altitude, p.altitude, 0.5) << t << ' ' << i;
    }
  }
}

}  // namespace

namespace {

// A route planned on the map over three points, renamed, its points sent to the unit as
// waypoints Wp21.. through the upload dialog, and deleted: the other routes keep list tags that
// match their registry entries, and the deletion is in the logbook file at once.
TEST_F(DownloadWizard, PlannedRouteIsSentToTheUnitAndDeleted) {
  GarminUnit unit(DemoGarminSetup(0, 0));
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();

  form->resize(1280, 800);
  form->show();
  form->Pages->setCurrentIndex(1);
  TRoutesPage& routes = form->Routes();
  TMapFrame& map = *form->Pages->MapFrame;
  const TLogBookDef& book = *form->Project().LogBook();
  const int before = book.Routes.Count();
  ASSERT_EQ(routes.LoadedRoutes().Count(), before);
  const QPoint centre(map.Panel->width() / 2, map.Panel->height() / 2);
  map.View().SetBase(11.4, 47.25);
  map.View().Zoom = 1 << 19;  // about 50 m a pixel

  auto newRoute = [&](const QString& name, QPoint at) {
    QTest::mouseClick(map.Panel, Qt::LeftButton, {}, at);
    box->AnswerPrompt(name);
    routes.NewRouteHereAction->trigger();
  };
  newRoute("R1", centre - QPoint(100, 0));
  newRoute("Ridge", centre);
  // The new route starts where the map was clicked, is selected and shown on the routes tab.
  ASSERT_EQ(routes.LoadedRoutes().Count(), before + 2);
  const int ridge = before + 1;
  EXPECT_EQ(map.SelectedRouteIndex(), ridge);
  EXPECT_EQ(form->Pages->PagesWaypoints->currentIndex(), 2);
  double lon, lat;
  ASSERT_TRUE(map.View().ScrXY2LonLat(centre.x(), centre.y(), lon, lat));
  TGpsTrack& route = routes.LoadedRoutes()[ridge];
  ASSERT_TRUE(route.Route);
  EXPECT_NEAR(route.Route->Points[0].longitude, lon, 1e-6);
  EXPECT_NEAR(route.Route->Points[0].latitude, lat, 1e-6);
  map.AddTurnpointAt(centre + QPoint(120, 40));
  map.AddTurnpointAt(centre + QPoint(200, -60));
  ASSERT_EQ(route.Route->Points.Count(), 3);
  ASSERT_TRUE(book.Routes[ridge].routePoints);
  EXPECT_EQ(book.Routes[ridge].routePoints->Count(), 3);
  QTreeWidgetItem* item = form->Pages->RouteList->topLevelItem(ridge);
  ASSERT_TRUE(item);
  EXPECT_NE(item->text(1), Options().FormatDistanceWithText(0, "0.00"));
  EXPECT_GT(form->Pages->RouteProps->topLevelItemCount(), 0);
  // Drawn on the map, checked as visible in the list.
  EXPECT_EQ(item->checkState(0), Qt::Checked);
  EXPECT_TRUE(route.visible);
  QImage drawn(map.Panel->size(), QImage::Format_RGB32);
  {
    QPainter p(&drawn);
    map.PaintMap(p, drawn.size());
  }
  {
    // Around the middle of the first leg, the route's orange.
    const QPoint a =
        map.View().LonLat2ScrXY(route.Route->Points[0].longitude, route.Route->Points[0].latitude);
    const QPoint b =
        map.View().LonLat2ScrXY(route.Route->Points[1].longitude, route.Route->Points[1].latitude);
    int orange = 0;
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        const QColor c = drawn.pixelColor((a + b) / 2 + QPoint(dx, dy));
        if (c.red() > 200 && c.green() > 50 && c.green() < 150 && c.blue() < 80) ++orange;
      }
    EXPECT_GT(orange, 0);
  }
  form->grab().save(ScreenshotPath("routes-page"), "PNG");
  newRoute("R3", centre + QPoint(0, 100));

  // Rename the middle one, chosen in the list.
  form->Pages->RouteList->setCurrentItem(form->Pages->RouteList->topLevelItem(ridge));
  ASSERT_EQ(map.SelectedRouteIndex(), ridge);
  box->AnswerPrompt("Ridge walk");
  routes.RenameRouteAction->trigger();
  EXPECT_EQ(book.Routes[ridge].TrackLabel, "Ridge walk");
  EXPECT_EQ(form->Pages->RouteList->topLevelItem(ridge)->text(0), "Ridge walk");

  // Send its points: A-1 is refused, then Wp2 names them Wp21, Wp22, Wp23.
  box->AnswerPrompt("A-1");
  box->Answer(platform::mbOK);
  box->AnswerPrompt("Wp2");
  QString log;
  WhenModal([&](QDialog& dialog) {
    auto* upload = qobject_cast<TUploadWaypointsDlg*>(&dialog);
    ASSERT_TRUE(upload);
    upload->Choice->SetDevice(0);
    upload->Choice->rbComPort->setChecked(true);
    upload->OkBtnClick();
    log = upload->ConnectionLog->toPlainText();
    if (upload->isVisible()) upload->CancelBtn->click();
  });
  routes.SendRoutePointsToGPSAction->trigger();
  sim.Stop();
  ASSERT_EQ(box->Prompts().size(), 6);
  EXPECT_EQ(box->Prompts()[4].defaultText, "A");
  EXPECT_EQ(box->Prompts()[5].defaultText, "A-1");
  ASSERT_EQ(box->Texts().size(), 1);
  EXPECT_EQ(box->Texts()[0], "Prefix must contain only latin letters and digits.");
  const std::vector<GarminUpload> uploads = unit.Uploads();
  ASSERT_EQ(uploads.size(), 1u) << log.toStdString();
  ASSERT_EQ(uploads[0].waypoints.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const WaypointRecord& sent = uploads[0].waypoints[i];
    EXPECT_EQ(sent.identifier, "WP2" + std::to_string(i + 1)) << i;  // Garmin names are upper case
    EXPECT_NEAR(SemicirclesToDegrees(sent.longitude), route.Route->Points[int(i)].longitude, 2e-6);
    EXPECT_NEAR(SemicirclesToDegrees(sent.latitude), route.Route->Points[int(i)].latitude, 2e-6);
  }

  // Delete it: the routes after it move down, list tags with them, and the file has it gone.
  const QString logBookFile = form->Project().LogBookFile();
  auto fileHas = [&](const char* text) {
    QFile f(logBookFile);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
  };
  ASSERT_TRUE(fileHas("Ridge walk"));
  box->Answer(platform::mbOK);
  form->DeleteCommand();
  ASSERT_EQ(routes.LoadedRoutes().Count(), before + 2);
  EXPECT_EQ(map.SelectedRouteIndex(), -1);
  EXPECT_FALSE(fileHas("Ridge walk"));
  EXPECT_FALSE(book.Modified());
  QStringList listed, registered;
  for (int i = 0; i < form->Pages->RouteList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = form->Pages->RouteList->topLevelItem(i);
    EXPECT_EQ(it->data(0, Qt::UserRole).toInt(), i);
    listed << it->text(0);
    registered << book.Routes[i].TrackLabel;
    EXPECT_EQ(routes.LoadedRoutes()[i].Name, book.Routes[i].TrackLabel);
  }
  EXPECT_EQ(listed, registered);
  EXPECT_EQ(listed.mid(before), QStringList({"R1", "R3"}));
  EXPECT_EQ(box->PendingAnswers(), 0);
}

// Run by hand (about five minutes): --gtest_also_run_disabled_tests
// --gtest_filter=*TenThousand*. The time from pressing Download to the trips in the list,
// against the time the unit's bytes take on a 9600-baud line.
TEST_F(DownloadWizard, DISABLED_TenThousandPointsAtPaced9600Baud) {
  GarminUnit unit(DemoGarminSetup(10000, 0));
  GarminSerialDevice device(unit);
  SimFaults faults;
  faults.pacingBaud = 9600;
  Simulator sim(pty, device, faults);
  sim.Start();
  auto wizard = Wizard();
  QElapsedTimer clock;
  clock.start();
  wizard->OkBtnClick();
  const double seconds = clock.elapsed() / 1000.0;
  sim.Stop();
  ASSERT_EQ(wizard->Pages->currentIndex(), 1) << wizard->ConnectionLog->toPlainText().toStdString();
  int points = 0;
  for (const TGpsTrack& t : wizard->Tracks())
    points += t.Points.Count();
  EXPECT_EQ(points, 10000);
  const double lineSeconds = double(sim.Sent().size()) * 10 / 9600;
  std::printf(
      "10000 points, %zu bytes from the unit, %zu to it: line byte time %.1f s, "
      "Download to list %.1f s, ratio %.3f\n",
      sim.Sent().size(), sim.Received().size(), lineSeconds, seconds, seconds / lineSeconds);
}

}  // namespace
