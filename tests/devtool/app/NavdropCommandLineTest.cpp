// The built Navdrop run with options as the album runs it: against simulated units (Garmin, MTK
// logger, Magellan, Ascent, IQ Basic, Digifly, Top Navigator, Graviter, DSX) on a pseudo-terminal, with a listener recording every notification; GPSBabel reads back what it
// wrote and writes what it uploads.

#include "devtool/core/Semicircles.h"
#include "devtool/services/CompetitionIds.h"
#include "platform/NotificationReceiver.h"
#include "tests/sim/AscentSim.h"
#include "tests/sim/BraunigerSim.h"
#include "tests/sim/DigiflySim.h"
#include "tests/sim/DsxSim.h"
#include "tests/sim/FlymasterSim.h"
#include "tests/sim/GarminSim.h"
#include "tests/sim/GraviterSim.h"
#include "tests/sim/IqBasicSim.h"
#include "tests/sim/MagellanSim.h"
#include "tests/sim/MlrSim.h"
#include "tests/sim/MtkSim.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/TopNavSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Everything one Navdrop run leaves behind: its exit code, each notification text received while
// it ran, and its standard error decoded as local 8-bit text.
struct Outcome {
  int exitCode = -1;
  QStringList notifications;
  QString err;
};

// Each test gets a fresh temporary folder, a pseudo-terminal and a notification listener. Navdrop
// opens the slave side of the pseudo-terminal as its port, while a Simulator serves the unit under
// test on the other side.
class NavdropCommandLine : public ::testing::Test {
 protected:
  // The ASSERTs stop a test before it runs if the folder, the pseudo-terminal or the listener
  // cannot be set up.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.Valid());
    // Tests pass receiver.Name() to /notify rather than this literal.
    ASSERT_TRUE(receiver.ListenUnique(QStringLiteral("navdroptest")));
    // Each received text is appended to received as Latin-1. Navdrop() clears the list before each
    // run, and the numeric id is ignored.
    QObject::connect(&receiver, &platform::NotificationReceiver::Received,
                     [this](quint32, const QByteArray& text) {
                       received << QString::fromLatin1(text);
                     });
  }

  QString Port() const { return QString::fromStdString(pty.SlavePath()); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  // Runs Navdrop with args while the events (the notifications) are handled.
  Outcome Navdrop(const QStringList& args) {
    // Clears the texts of an earlier run, so each Outcome holds only its own.
    received.clear();
    QProcess process;
    // NAVDROP_BINARY is the path of the built program, supplied as a macro by the build.
    process.start(QStringLiteral(NAVDROP_BINARY), args);
    EXPECT_TRUE(process.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // The child is polled in 20 ms slices while this process handles events, because the
    // notifications arrive through the event loop. After 120 s the run counts as hung.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      process.waitForFinished(20);
    }
    // A hung run is a test failure, and it is killed so the remaining checks and tests can go on.
    if (process.state() != QProcess::NotRunning) {
      ADD_FAILURE() << "Navdrop still runs: " << args.join(' ').toStdString();
      process.kill();
      process.waitForFinished(5000);
    }
    // A crash of the child counts as a failure even when its exit code happens to match.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // One more event pass delivers notifications sent just before the process ended.
    QCoreApplication::processEvents();
    return {process.exitCode(), received, QString::fromLocal8Bit(process.readAllStandardError())};
  }

  // GPSBabel's conversion of file; the output's text.
  static QString Babel(const QString& in, const QString& from, const QString& to,
                       const QString& out) {
    QProcess babel;
    // GPSBabel converts in to out using the named input and output formats.
    babel.start(QStringLiteral("gpsbabel"), {"-i", from, "-f", in, "-o", to, "-F", out});
    EXPECT_TRUE(babel.waitForFinished(30000));
    // A failed conversion is reported with GPSBabel's own messages, but any output is still read.
    EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    QFile file(out);
    // An unreadable output gives an empty string, so any count checked on it is 0.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // The folder and every file a test writes into it are removed when the fixture is destroyed.
  QTemporaryDir dir;
  PseudoTerminal pty;
  platform::NotificationReceiver receiver;
  QStringList received;
};

TEST_F(NavdropCommandLine, DownloadsTheTrackLogAsTheAlbumAsksAndReports) {
  // The setup has 600 track points, the count the GPX check below expects.
  GarminUnitSetup setup = DemoGarminSetup(600, 10);
  GarminUnit unit(setup);
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("trackinfo.gpx.ozi");
  // /win=0 makes the run hidden, and /overwrite lets it replace an existing track file.
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=garmin", "/overwrite", "/win=0",
                           "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_FALSE(run.notifications.isEmpty());
  // The first and last notifications bracket the transfer. At least two texts of the form
  // "Progress n/m" come between them.
  EXPECT_EQ(run.notifications.first(), "Transfer started");
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  EXPECT_GE(run.notifications.filter(QRegularExpression("^Progress \\d+/\\d+$")).size(), 2)
      << run.notifications.join(" | ").toStdString();

  const QString gpx = Babel(plt, "ozi", "gpx", Path("trackinfo.gpx"));
  EXPECT_EQ(gpx.count("<trkpt"), 600);
  // The first fix's latitude, to five decimals, must begin some lat attribute of the GPX. A prefix
  // match tolerates the further digits GPSBabel writes.
  const QString firstLat = QString::number(SemicirclesToDegrees(setup.track.front().latitude), 'f', 5);
  EXPECT_TRUE(gpx.contains("lat=\"" + firstLat)) << firstLat.toStdString();
}

// A Flymaster instrument as the album and the command line meet it: the signed flight of a
// current instrument saved unchanged as IGC, the old protocol's flight as OziExplorer track.
TEST_F(NavdropCommandLine, DownloadsFlymasterFlights) {
  {
    const FlymasterUnitSetup setup = DemoFlymasterSetup(2, {300, 400});
    FlymasterDevice device(setup);
    Simulator sim(pty, device);
    sim.Start();
    const QString igc = Path("flight.igc");
    // /track=1 selects the second flight. Its 400 fixes are the 400 B records counted below.
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=flymaster", "/overwrite", "/win=0",
                                 "/notify=" + receiver.Name(), "/exit", "/track=1",
                                 "/igc_log=" + igc});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_FALSE(run.notifications.isEmpty());
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    QFile file(igc);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // The instrument's A record at the start and the 64-hex-digit G record at the end are both
    // checked verbatim.
    EXPECT_TRUE(text.startsWith("AXFI004711\r\n")) << text.left(200).toStdString();
    EXPECT_EQ(text.count(QRegularExpression("\r\nB\\d{6}")), 400);
    EXPECT_TRUE(text.contains(QRegularExpression("\r\nG[0-9A-F]{64}\r\n$")));
  }
  // With the first argument 0 and /gps=flymasterold, the single flight of 250 fixes comes down
  // with no /track option.
  const FlymasterUnitSetup old = DemoFlymasterSetup(0, {250});
  FlymasterDevice device(old);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("old.plt");
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=flymasterold", "/overwrite", "/win=0",
                               "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString gpx = Babel(plt, "ozi", "gpx", Path("old.gpx"));
  EXPECT_EQ(gpx.count("<trkpt"), 250);
}

// USERNAME writes the owner name (and the competition ID) into a B1 NAV; the run ends only when
// the sentence is out.
TEST_F(NavdropCommandLine, WritesTheOwnerNameIntoAFlymaster) {
  FlymasterDevice device(DemoFlymasterSetup(0, {}));
  Simulator sim(pty, device);
  sim.Start();
  // This run has no file option, so it only sends the owner name and the competition ID.
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=flymasterold", "/win=0", "/exit",
                               "/username=Jane, Doe", "/compid=12"});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<std::string> requests = device.Requests();
  ASSERT_FALSE(requests.empty());
  // The last request must start with the $PFMIDS sentence: ID 12, an empty field, then the name
  // with its comma turned into a space. So "Jane, Doe" becomes "Jane  Doe" before the * of the
  // checksum. rfind at 0 tests the prefix.
  EXPECT_EQ(requests.back().rfind("$PFMIDS,12,,Jane  Doe*", 0), 0u) << requests.back();
}

TEST_F(NavdropCommandLine, DownloadsAndUploadsWaypoints) {
  // The unit has 10 track points and 25 waypoints.
  GarminUnit unit(DemoGarminSetup(10, 25));
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  const QString read = Path("trackinfo.gpx.ozi");
  const Outcome down = Navdrop({"/com=" + Port(), "/gps=garmin", "/overwrite", "/win=0",
                            "/notify=" + receiver.Name(), "/exit", "/rd_wpt=" + read});
  EXPECT_EQ(down.exitCode, 0) << down.err.toStdString();
  EXPECT_EQ(down.notifications.first(), "Transfer started");
  EXPECT_EQ(down.notifications.last(), "Transfer completed");
  const QString gpx = Babel(read, "ozi", "gpx", Path("waypoints.gpx"));
  // All 25 waypoints come down, the first named WP0001.
  EXPECT_EQ(gpx.count("<wpt "), 25);
  EXPECT_TRUE(gpx.contains("WP0001"));

  // The upload reads the OziExplorer file GPSBabel writes from the album's GPX.
  QFile in(Path("wptogps.gpx"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  // Two waypoints with elevations, names and descriptions; their order decides the order of the
  // upload.
  in.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="46.5" lon="7.25"><ele>2100</ele><name>HUT</name><desc>Mountain hut</desc></wpt>
<wpt lat="46.75" lon="7.5"><ele>560</ele><name>LAKE</name><desc>Landing</desc></wpt>
</gpx>
)");
  in.close();
  const QString wpt = Path("wptogps.gpx.wpt");
  // GPSBabel turns the GPX into the waypoint file Navdrop reads. Its returned text is not needed.
  Babel(Path("wptogps.gpx"), "gpx", "ozi", wpt);
  const Outcome up = Navdrop({"/com=" + Port(), "/gps=garmin", "/win=0", "/exit",
                          "/notify=" + receiver.Name(), "/wr_wpt=" + wpt});
  sim.Stop();
  EXPECT_EQ(up.exitCode, 0) << up.err.toStdString();
  EXPECT_TRUE(up.notifications.contains("Transfer started"));
  EXPECT_EQ(up.notifications.last(), "Transfer completed");
  // Both waypoints arrive in one upload, in file order. The position is kept to 1e-5 degrees and
  // the elevation 2100 becomes the altitude.
  const std::vector<GarminUpload> uploads = unit.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].waypoints.size(), 2u);
  EXPECT_EQ(uploads[0].waypoints[0].identifier, "HUT");
  EXPECT_EQ(uploads[0].waypoints[1].identifier, "LAKE");
  EXPECT_NEAR(SemicirclesToDegrees(uploads[0].waypoints[1].latitude), 46.75, 1e-5);
  EXPECT_EQ(uploads[0].waypoints[0].altitude, 2100);
}

TEST_F(NavdropCommandLine, ASilentUnitFailsWithTheReasonOnStandardError) {
  GarminUnit unit(DemoGarminSetup(10, 1));
  GarminSerialDevice device(unit);
  SimFaults faults;
  // silent makes the simulated unit answer nothing at all.
  faults.silent = true;
  Simulator sim(pty, device, faults);
  sim.Start();
  const QString plt = Path("trackinfo.gpx.ozi");
  // /timeout=2 keeps the failing run far shorter than the 120 s that Navdrop() allows.
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=garmin", "/overwrite", "/win=0",
                           "/notify=" + receiver.Name(), "/exit", "/timeout=2", "/ozi_log=" + plt});
  sim.Stop();
  // A failed transfer exits 1 and still sends the closing notification, marked (error). It puts
  // its reason on standard error and leaves no track file.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.notifications.last(), "Transfer completed (error)");
  EXPECT_TRUE(run.err.startsWith("Navdrop: ")) << run.err.toStdString();
  EXPECT_FALSE(QFile::exists(plt));
}

TEST_F(NavdropCommandLine, RefusedLinesAndKeptFilesAreNoSuccess) {
  struct Case {
    QStringList args;
    int status;
    const char* err;  // part of standard error
  };
  QFile kept(Path("kept.plt"));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("keep me");
  kept.close();
  GarminUnit unit(DemoGarminSetup(20, 1));
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  // Exit 2 marks a refused command line: an unknown GPS type, or a type that cannot do the
  // download asked. Exit 1 marks a run that started and failed. One simulated unit serves every
  // case that opens the port.
  const std::vector<Case> cases = {
      {{"/win=0", "/gps=nothing", "/ozi_log=" + Path("t.plt")}, 2, "Bad GPS type"},
      {{"/win=0", "/gps=mlrc", "/exit", "/ozi_log=" + Path("t.plt")}, 2,
       "Unsupported GPS for track log download"},
      // Without OVERWRITE a hidden run asks nobody and keeps the file.
      {{"/com=" + Port(), "/win=0", "/exit", "/ozi_log=" + Path("kept.plt")}, 1,
       "File already exists"},
      // An upload whose file cannot be read never starts: that is a failure too.
      {{"/com=" + Port(), "/win=0", "/exit", "/notify=" + receiver.Name(),
        "/wr_wpt=" + Path("none.wpt")},
       1, "Error opening waypoint file"},
      {{"/win=0", "/dat2kml=" + Path("none")}, 1, "Error opening .dat Log File"},
      {{"/com=/dev/no-such-port", "/win=0", "/exit", "/timeout=1", "/ozi_log=" + Path("t.plt")}, 1, "Navdrop: "},
  };
  // A case passes when its exit code matches and standard error merely contains the given text.
  for (const Case& c : cases) {
    const Outcome run = Navdrop(c.args);
    EXPECT_EQ(run.exitCode, c.status) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
  }
  sim.Stop();
  // kept.plt still holds its bytes, and no case created t.plt.
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep me");
  EXPECT_FALSE(QFile::exists(Path("t.plt")));
}

TEST_F(NavdropCommandLine, NamesIgcFilesWithTheNextFreeFlightNumber) {
  // The unit has 120 track points, and its flight date names the files below.
  GarminUnit unit(DemoGarminSetup(120, 1));  // flown on 2023-05-31
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  // Creates an empty file for a flight number, zero-padded to two digits: 3 gives ...-000-03.igc.
  const auto touch = [this](int number) {
    QFile file(Path(QString("2023-05-31-xqv-000-%1.igc").arg(number, 2, 10, QChar('0'))));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  for (int n = 1; n <= 3; ++n) touch(n);
  // A folder ending in / as /igc_log lets the run choose the file name itself.
  const QStringList args = {"/com=" + Port(), "/gps=garmin", "/win=0", "/exit", "/pilot=Ann Lee",
                            "/igc_log=" + dir.path() + "/"};
  // With numbers 01 to 03 taken, the run writes number 04. That file has the /pilot name in it and
  // the 120 fixes as B records.
  const Outcome fourth = Navdrop(args);
  EXPECT_EQ(fourth.exitCode, 0) << fourth.err.toStdString();
  QFile written(Path("2023-05-31-xqv-000-04.igc"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray igc = written.readAll();
  EXPECT_TRUE(igc.startsWith("A")) << igc.left(80).toStdString();
  EXPECT_TRUE(igc.contains("Ann Lee"));
  EXPECT_EQ(igc.count("\r\nB"), 120);

  // With 05 to 35 also taken, no number is free, so 35 is the highest the run tries and it fails
  // with exit 1.
  for (int n = 5; n <= 35; ++n) touch(n);
  const Outcome full = Navdrop(args);
  sim.Stop();
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_TRUE(full.err.contains("No free flight number available")) << full.err.toStdString();
}

TEST_F(NavdropCommandLine, SavesABraunigerFlightAsTheInstrumentsIgcFile) {
  const BraunigerSetup setup = DemoBraunigerSetup({150});  // flown on 2023-06-10
  BraunigerDevice device(setup);
  Simulator sim(pty, device);
  sim.Start();
  // /gps=iqcompeo with a folder as /igc_log saves the instrument's IGC text byte for byte, under
  // the name the run chooses.
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=iqcompeo", "/win=0", "/exit",
                               "/notify=" + receiver.Name(), "/igc_log=" + dir.path() + "/"});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  QFile written(Path("2023-06-10-xxx-05A-01.igc"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), setup.flights[0].igc);
  const QString gpx = Babel(Path("2023-06-10-xxx-05A-01.igc"), "igc", "gpx", Path("flight.gpx"));
  // GPSBabel reads the saved file as IGC and finds at least the 150 fixes.
  EXPECT_GE(gpx.count("<trkpt"), 150);
}

// FLIGHTLIST hands the instrument's flight list to the host window as one notification, or
// writes it to the file NOTIFY names; an existing file is kept without OVERWRITE.
TEST_F(NavdropCommandLine, ReadsTheFlightListForTheHostOrIntoAFile) {
  {
    // The unit has two flights, of 150 and 40 fixes. Each list line is date, start time and
    // duration, and the later start comes first.
    BraunigerDevice device(DemoBraunigerSetup({150, 40}));
    Simulator sim(pty, device);
    sim.Start();
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=iqcompeo", "/win=0", "/exit",
                                 "/notify=" + receiver.Name(), "/flightlist"});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Sent to the host, the whole list is a single notification with lines ended by \n, between
    // the start and completion texts.
    EXPECT_EQ(run.notifications,
              QStringList({"Transfer started",
                           "Flightlist:\n2023.06.10,11:00:00,0:05:00\n2023.06.10,10:43:20,0:01:20\n",
                           "Transfer completed"}))
        << run.notifications.join(" | ").toStdString();
  }
  FlymasterDevice device(DemoFlymasterSetup(2, {300, 400}));
  Simulator sim(pty, device);
  sim.Start();
  const QString list = Path("flights.txt");
  // Here /notify names a file in the test folder, and the list is written into that file.
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=flymaster", "/win=0", "/exit",
                               "/notify=" + list, "/flightlist"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  file.close();
  // In the file the lines end with \r\n, and two flights give two lines.
  EXPECT_TRUE(text.startsWith("Flightlist:\r\n")) << text.toStdString();
  EXPECT_EQ(text.count(QRegularExpression("\\d{4}\\.\\d\\d\\.\\d\\d,\\d\\d:\\d\\d:\\d\\d,\\d+:\\d\\d:\\d\\d\r\n")), 2)
      << text.toStdString();
  // A second run without /overwrite exits 1 with the open error on standard error and leaves the
  // file as it was.
  const Outcome again = Navdrop({"/com=" + Port(), "/gps=flymaster", "/win=0", "/exit",
                                 "/notify=" + list, "/flightlist"});
  sim.Stop();
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(again.err.contains("File open error, possibly already existing"))
      << again.err.toStdString();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(file.readAll()), text);
}

TEST_F(NavdropCommandLine, SendsTheAirspacesOfAnOpenAirFile) {
  QFile file(Path("zones.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first airspace is class C, a circle drawn with DC 3 around the V X= centre. The second is
  // class R, a polygon of three DP points.
  file.write("AC C\r\nAN Lake CTR\r\nAL GND\r\nAH 4500ft\r\nV X=46:30 N 7:30 E\r\nDC 3\r\n\r\n"
             "AC R\r\nAN Range\r\nAL GND\r\nAH FL100\r\nDP 46:40 N 7:20 E\r\nDP 46:45 N 7:20 E\r\n"
             "DP 46:45 N 7:30 E\r\n");
  file.close();
  {
    GarminUnit unit(DemoGarminSetup(10, 1));
    GarminSerialDevice device(unit);
    Simulator sim(pty, device);
    sim.Start();
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=garmin", "/win=0", "/exit",
                                 "/notify=" + receiver.Name(), "/wr_ctr=" + Path("zones.txt")});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    const std::vector<GarminUpload> uploads = unit.Uploads();
    // Each airspace arrives as its own upload, named by its AN line.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].trackName, "Lake CTR");
    // A ring of int(sqrt(5556.555 / 10) x 2.22 + 0.5) = 52 steps and 53 points.
    EXPECT_EQ(uploads[0].points.size(), 53u);
    EXPECT_EQ(uploads[1].trackName, "Range");
    EXPECT_EQ(uploads[1].points.size(), 4u);  // closed
  }
  {
    BraunigerSetup setup = DemoBraunigerSetup({10});
    // airspaceMemory = 1 leaves room on the unit for only one airspace.
    setup.airspaceMemory = 1;
    BraunigerDevice device(setup);
    Simulator sim(pty, device);
    sim.Start();
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=iqcompeo", "/win=0", "/exit",
                                 "/notify=" + receiver.Name(), "/wr_ctr=" + Path("zones.txt")});
    sim.Stop();
    // The second airspace did not fit: not "Transfer completed".
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.notifications.last(), "Transfer completed (error)");
    EXPECT_TRUE(run.err.contains("No further memory: Range")) << run.err.toStdString();
    // The unit keeps the first airspace's name padded with spaces. The second is refused, by name,
    // on standard error.
    EXPECT_EQ(device.AcceptedAirspaces(), (std::vector<std::string>{"Lake CTR         "}));
  }
}

TEST_F(NavdropCommandLine, ConvertsWaypointFilesByTheDestinationsEnding) {
  QFile source(Path("points.wpt"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\n"
               "Reserved 3\r\n"
               "1,HUT,46.500000,7.250000,,0,1,3,0,65535,Mountain hut,0,0,0,6890,6,0,17\r\n");
  source.close();
  struct Case {
    QString destination;
    int status;
  };
  // The destination's ending picks the outcome: plain .wpt exits 1, while .geo.wpt and .gpx
  // convert.
  for (const Case& c : {Case{Path("out.wpt"), 1}, Case{Path("out.geo.wpt"), 0},
                        Case{Path("out.gpx"), 0}}) {
    const Outcome run = Navdrop({"/win=0", "/notify=" + receiver.Name(),
                                 "/wptsrc=" + source.fileName(), "/wptdest=" + c.destination});
    EXPECT_EQ(run.exitCode, c.status) << c.destination.toStdString() << run.err.toStdString();
    // Each run sends exactly one notification, for success or for failure, and the destination
    // exists only after a success.
    EXPECT_EQ(run.notifications, QStringList{c.status == 0 ? "Waypoint file converted"
                                                           : "Waypoint file conversion failed"});
    EXPECT_EQ(QFile::exists(c.destination), c.status == 0);
  }
  QFile geo(Path("out.geo.wpt"));
  ASSERT_TRUE(geo.open(QIODevice::ReadOnly));
  EXPECT_TRUE(geo.readAll().contains("HUT"));
}

TEST_F(NavdropCommandLine, ChecksAndConvertsKmlAndIgcFiles) {
  GarminUnit unit(DemoGarminSetup(200, 1));
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  const QString kml = Path("flight.kml");
  // This download gives no /gps option. The KML it writes carries the track hash checked next.
  const Outcome download = Navdrop({"/com=" + Port(), "/win=0", "/exit", "/kml_log=" + kml});
  sim.Stop();
  ASSERT_EQ(download.exitCode, 0) << download.err.toStdString();

  // A file written by the download carries a valid track hash; a changed one does not.
  EXPECT_EQ(Navdrop({"/win=0", "/chkkml=" + kml}).exitCode, 1);
  QFile original(kml);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  QByteArray text = original.readAll();
  original.close();
  // The track's placemark comes last; change the first digit of its first position.
  qsizetype at = text.lastIndexOf("<coordinates>");
  while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  // The loop steps from the last <coordinates> tag to the first digit after it. A 1 becomes 2 and
  // any other digit becomes 1, so the byte always changes.
  text[at] = text[at] == '1' ? '2' : '1';
  QFile changed(Path("changed.kml"));
  ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
  changed.write(text);
  changed.close();
  EXPECT_EQ(Navdrop({"/win=0", "/chkkml=" + changed.fileName()}).exitCode, 0);

  // Without /win=0, /kml2igc writes flight.igc beside flight.kml, with one B record per point.
  const Outcome toIgc = Navdrop({"/kml2igc=" + kml});
  EXPECT_EQ(toIgc.exitCode, 0) << toIgc.err.toStdString();
  QFile igc(Path("flight.igc"));
  ASSERT_TRUE(igc.open(QIODevice::ReadOnly));
  EXPECT_EQ(igc.readAll().count("\r\nB"), 200);
  const Outcome missing = Navdrop({"/kml2igc=" + Path("none.kml")});
  EXPECT_EQ(missing.exitCode, 254);  // -2 as the system passes it on
  EXPECT_EQ(missing.err, "Kml2igc: Failed to open source file\n");

  // The KML is removed so the file checked next can only come from /igc2kml, which is given the
  // name without its extension.
  ASSERT_TRUE(QFile::remove(kml));
  const Outcome toKml = Navdrop({"/win=0", "/igc2kml=" + Path("flight")});
  EXPECT_EQ(toKml.exitCode, 0) << toKml.err.toStdString();
  EXPECT_TRUE(QFile::exists(kml));
}

TEST_F(NavdropCommandLine, HelpShowsTheOneCommandDownload) {
  QProcess help;
  help.start(QStringLiteral(NAVDROP_BINARY), {"--help"});
  ASSERT_TRUE(help.waitForFinished(10000));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().contains("/gps=garmin /win=0 /exit"));
}

// The points of a GPSBabel unicsv file: "latitude,longitude,date time" per point, in order.
QStringList UnicsvPoints(const QString& text) {
  QStringList points;
  // Empty lines are skipped. The first line is the header that names the columns.
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) return points;
  const QStringList head = lines[0].trimmed().split(',');
  // Columns are located by name, so files whose column order differs still compare equal.
  const auto lat = head.indexOf("Latitude"), lon = head.indexOf("Longitude");
  const auto date = head.indexOf("Date"), time = head.indexOf("Time");
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList f = lines[i].trimmed().split(',');
    // Rows too short to hold every needed column are skipped.
    if (f.size() <= std::max({lat, lon, date, time})) continue;
    // Positions are printed to five decimals and the time cut to its first eight characters
    // (hh:mm:ss). Float noise and fractions of a second therefore do not make equal points differ.
    points << QString("%1,%2,%3 %4")
                  .arg(f[lat].toDouble(), 0, 'f', 5)
                  .arg(f[lon].toDouble(), 0, 'f', 5)
                  .arg(f[date], f[time].left(8));
  }
  return points;
}

// An MTK logger read three ways give the same points: Navdrop over the line, GPSBabel's own
// "mtk" reader over the same line, and GPSBabel's "mtk-bin" reader on the logger's memory image.
TEST_F(NavdropCommandLine, MtkLoggerGivesTheSamePointsAsGpsBabelReadsFromIt) {
  MtkLoggerState state;
  // The 3000 demo fixes are packed into the logger's memory image, which both Navdrop and GPSBabel
  // read from.
  state.memory = BuildMtkImage(DemoMtkFixes(3000), {}, state.used);
  MtkLoggerDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("mtk.plt");
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=mtk", "/overwrite", "/win=0",
                               "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  // After the download the logger is logging again, so the download paused it only for the
  // transfer.
  EXPECT_TRUE(state.logging);  // switched on again

  // GPSBabel's serial reader leaves a copy of the memory in data.bin of its working folder.
  QProcess serial;
  serial.setWorkingDirectory(dir.path());
  // -t asks for tracks. GPSBabel's mtk reader talks to the same simulated logger through the
  // pseudo-terminal's slave path, and the unit stays up until it is done.
  serial.start("gpsbabel", {"-t", "-i", "mtk", "-f", Port(), "-o", "unicsv", "-F", Path("serial.csv")});
  ASSERT_TRUE(serial.waitForFinished(60000));
  EXPECT_EQ(serial.exitCode(), 0) << serial.readAllStandardError().toStdString();
  sim.Stop();

  // The image file gives GPSBabel's binary reader the same memory without any line protocol.
  QFile image(Path("image.bin"));
  ASSERT_TRUE(image.open(QIODevice::WriteOnly));
  image.write(reinterpret_cast<const char*>(state.memory.data()), qint64(state.memory.size()));
  image.close();

  const auto tracks = [this](const QString& in, const QString& format) {
    QProcess babel;
    // -F - sends the unicsv text to standard output, where UnicsvPoints parses it.
    babel.start("gpsbabel", {"-t", "-i", format, "-f", in, "-o", "unicsv", "-F", "-"});
    EXPECT_TRUE(babel.waitForFinished(30000));
    EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    return UnicsvPoints(QString::fromUtf8(babel.readAllStandardOutput()));
  };
  const QStringList ours = tracks(plt, "ozi");
  QFile serialCsv(Path("serial.csv"));
  ASSERT_TRUE(serialCsv.open(QIODevice::ReadOnly));
  const QStringList overTheLine = UnicsvPoints(QString::fromUtf8(serialCsv.readAll()));
  const QStringList fromImage = tracks(Path("image.bin"), "mtk-bin");
  // All three readings must give the same 3000 points in the same order.
  ASSERT_EQ(ours.size(), 3000);
  EXPECT_EQ(ours, overTheLine);
  EXPECT_EQ(ours, fromImage);
}

// GPSBabel's "magellan" serial reader is an independent host: pointed at the simulated unit it
// reads the same track log as Navdrop, and the waypoints Navdrop sends arrive.
TEST_F(NavdropCommandLine, MagellanUnitGivesTheTrackGpsBabelReadsAndTakesTheWaypointsSent) {
  MagellanUnitState state;
  // The unit holds 800 track points.
  FillDemoMagellanUnit(state, 800, 0);
  MagellanUnitDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("magellan.plt");
  Outcome run = Navdrop({"/com=" + Port(), "/gps=magellan", "/overwrite", "/win=0",
                         "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");

  const auto tracks = [this](const QString& in, const QString& format) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start("gpsbabel", {"-t", "-i", format, "-f", in, "-o", "unicsv", "-F", "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return UnicsvPoints(QString::fromUtf8(p.readAllStandardOutput()));
  };
  const QStringList ours = tracks(plt, "ozi");
  // GPSBabel's reader talks to the simulated unit itself through the pseudo-terminal's slave path.
  const QStringList theirs = tracks(Port(), "magellan");
  ASSERT_EQ(ours.size(), 800);
  EXPECT_EQ(ours, theirs);

  // Waypoints of a file GPSBabel wrote go up; the unit has them with their names and positions.
  QFile csv(Path("route.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  // The second point lies south and west, so negative latitude and longitude are carried too.
  csv.write("No,Latitude,Longitude,Name,Altitude\n1,45.912345,6.123450,ANNECY,447\n"
            "2,-33.50000,-70.25000,SANTGO,520\n");
  csv.close();
  Babel(Path("route.csv"), "unicsv", "ozi", Path("route.wpt"));
  run = Navdrop({"/com=" + Port(), "/gps=magellan", "/win=0", "/exit", "/wr_wpt=" + Path("route.wpt")});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The unit saw the end of the upload and both names in file order, with altitude 520 for the
  // second.
  EXPECT_TRUE(state.uploadEnded);
  ASSERT_EQ(state.received.size(), 2u);
  EXPECT_EQ(state.received[0].identifier, "ANNECY");
  EXPECT_EQ(state.received[1].identifier, "SANTGO");
  // The sentence carries thousandths of a minute.
  EXPECT_NEAR(SemicirclesToDegrees(state.received[0].latitude), 45.912345, 1e-5);
  EXPECT_NEAR(SemicirclesToDegrees(state.received[1].longitude), -70.25, 1e-5);
  EXPECT_EQ(state.received[1].altitude, 520);
}

// An Ascent instrument as the album meets it: two flights half an hour apart chosen by TRACK come
// down as one OziExplorer track that GPSBabel reads; newer firmware's flight as an IGC file.
TEST_F(NavdropCommandLine, DownloadsAscentFlights) {
  {
    AscentUnitState state;
    // Two flights of 600 and 900 fixes; /track=0,1 asks for both.
    FillDemoAscentUnit(state, {600, 900});
    AscentDevice device(state);
    Simulator sim(pty, device);
    sim.Start();
    const QString plt = Path("ascent.plt");
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=ascent", "/overwrite", "/win=0",
                                 "/notify=" + receiver.Name(), "/exit", "/track=0,1",
                                 "/ozi_log=" + plt});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_FALSE(run.notifications.isEmpty());
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    const QString gpx = Babel(plt, "ozi", "gpx", Path("ascent.gpx"));
    // 600 + 900 = 1500 points in one track segment, so the two flights are joined into one track,
    // not split.
    EXPECT_EQ(gpx.count("<trkpt"), 1500);
    EXPECT_EQ(gpx.count("<trkseg"), 1);
  }
  AscentUnitState state;
  // With this firmware value the same /gps option takes the IGC path, and the 700 fixes become 700
  // B records.
  state.firmware = 2368;
  FillDemoAscentUnit(state, {700});
  AscentDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString igc = Path("ascent.igc");
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=ascent", "/overwrite", "/win=0",
                               "/notify=" + receiver.Name(), "/exit", "/igc_log=" + igc});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  QFile file(igc);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(file.readAll());
  EXPECT_EQ(text.count(QRegularExpression("\r\nB\\d{6}")), 700);
}

// A Flytec 6015 as the album meets it: the instrument's own IGC file saved unchanged, its
// waypoints read into a file GPSBabel reads, and that file's waypoints sent back.
TEST_F(NavdropCommandLine, DownloadsIqBasicFlightsAndWaypoints) {
  IqBasicUnitState state;
  // Two flights of 400 and 300 fixes, and 6 waypoints.
  FillDemoIqBasicUnit(state, {400, 300}, 6);
  IqBasicDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString igc = Path("iqbasic.igc");
  Outcome run = Navdrop({"/com=" + Port(), "/gps=iqbasic", "/overwrite", "/win=0",
                         "/notify=" + receiver.Name(), "/exit", "/track=1", "/igc_log=" + igc});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_FALSE(run.notifications.isEmpty());
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  QFile file(igc);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file must equal, byte for byte, the IGC text the simulator builds for its flight record.
  const QByteArray expected = QByteArray::fromStdString(IqBasicIgcText(state.flights[0], 4711));
  EXPECT_EQ(file.readAll(), expected);

  const QString wpt = Path("iqbasic.wpt");
  run = Navdrop({"/com=" + Port(), "/gps=iqbasic", "/overwrite", "/win=0",
                 "/notify=" + receiver.Name(), "/exit", "/rd_wpt=" + wpt});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString gpx = Babel(wpt, "ozi", "gpx", Path("iqbasic.gpx"));
  EXPECT_EQ(gpx.count("<wpt "), 6);
  EXPECT_TRUE(gpx.contains("WP02")) << gpx.left(400).toStdString();

  // Emptying the unit's waypoints shows that the 6 counted after the upload all came from the file
  // just read.
  state.waypoints.clear();
  run = Navdrop({"/com=" + Port(), "/gps=iqbasic", "/win=0", "/exit", "/wr_wpt=" + wpt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(state.waypoints.size(), 6u);
}

// A Digifly Leonardo: two flights half an hour apart chosen by TRACK as one OziExplorer track.
TEST_F(NavdropCommandLine, DownloadsDigiflyFlights) {
  DigiflyUnitState state;
  // 500 + 700 = 1200 points when both flights are asked for.
  FillDemoDigiflyUnit(state, {500, 700});
  DigiflyDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("digifly.plt");
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=leonardo", "/overwrite", "/win=0",
                               "/notify=" + receiver.Name(), "/exit", "/track=0,1",
                               "/ozi_log=" + plt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_FALSE(run.notifications.isEmpty());
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  const QString gpx = Babel(plt, "ozi", "gpx", Path("digifly.gpx"));
  EXPECT_EQ(gpx.count("<trkpt"), 1200);
}

// A Leonardo Pro's competition waypoints read into a file GPSBabel reads, and sent back to a unit
// whose competition list is empty; its user list stays as it was.
TEST_F(NavdropCommandLine, ReadsAndUploadsDigiflyCompetitionWaypoints) {
  DigiflyUnitState state;
  // List 0 holds 3 waypoints and list 1 holds 8. The 8 counted after the download show that the
  // download reads list 1.
  FillDemoDigiflyWaypoints(state, 0, 3);
  FillDemoDigiflyWaypoints(state, 1, 8);
  DigiflyDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString wpt = Path("digifly.wpt");
  Outcome run = Navdrop({"/com=" + Port(), "/gps=leonardo", "/overwrite", "/win=0",
                         "/notify=" + receiver.Name(), "/exit", "/rd_wpt=" + wpt});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_FALSE(run.notifications.isEmpty());
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  const QString gpx = Babel(wpt, "ozi", "gpx", Path("digifly-wpt.gpx"));
  EXPECT_EQ(gpx.count("<wpt "), 8);
  EXPECT_TRUE(gpx.contains("WP07")) << gpx.left(400).toStdString();

  // This fill puts the unit into the state the upload is tested from. The checks after it read
  // entries 0 to 7 of list 1 back from the upload.
  std::fill(state.waypointMemory.begin() + 93 * 44, state.waypointMemory.end(), 0xFF);
  run = Navdrop({"/com=" + Port(), "/gps=leonardo", "/win=0", "/exit", "/wr_wpt=" + wpt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Eight writes for eight waypoints. Entry 7 of list 1 holds WP07 and entry 8 holds nothing,
  // while entry 2 of list 0 is still there.
  EXPECT_EQ(state.waypointWrites, 8);
  DigiflyWaypoint w;
  ASSERT_TRUE(GetDigiflyWaypoint(state, 1, 7, w));
  EXPECT_EQ(w.identifier, "WP07");
  EXPECT_NEAR(w.altitude, 1175, 1);  // the file holds feet
  EXPECT_FALSE(GetDigiflyWaypoint(state, 1, 8, w));
  EXPECT_TRUE(GetDigiflyWaypoint(state, 0, 2, w));
}

// Top Navigator, Graviter and DSX units as the album meets them: each track log comes down
// whole into the OziExplorer track file.
TEST_F(NavdropCommandLine, TopNavigatorGraviterAndDsxLogsComeDown) {
  // Counts the GPX track points GPSBabel makes of a track file, writing the GPX beside it.
  const auto points = [this](const QString& plt) {
    return Babel(plt, "ozi", "gpx", plt + ".gpx").count("<trkpt");
  };
  {
    // The unit sends on its own, again every 3 s, as a pilot pressing "send" until it works.
    TopNavUnitState state;
    // The log text holds 1800 points.
    state.log = TncmLogText(DemoTopNavPoints(1800), 0x0815, '1');
    // go makes the unit start sending on its own, and it repeats every 3000 ms.
    state.repeatMs = 3000;
    state.go = true;
    TopNavDevice device(state);
    Simulator sim(pty, device);
    sim.Start();
    const QString plt = Path("topnav.plt");
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=topnav", "/overwrite", "/win=0",
                                 "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
    // quit ends the unit's repeated sending before the simulator stops.
    state.quit = true;
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_FALSE(run.notifications.isEmpty());
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    EXPECT_EQ(points(plt), 1800);
  }
  {
    GraviterUnitState state;
    // Two tracks of 1500 and 1000 points; both come down, 2500 in all.
    BuildGraviterMemory(state, {DemoGraviterTrack(1500, 2), DemoGraviterTrack(1000, 3)});
    GraviterDevice device(state);
    Simulator sim(pty, device);
    sim.Start();
    const QString plt = Path("graviter.plt");
    const Outcome run = Navdrop({"/com=" + Port(), "/gps=graviter", "/overwrite", "/win=0",
                                 "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    EXPECT_EQ(points(plt), 2500);
  }
  DsxUnitState state;
  // Two flights of 1200 and 700 fixes. Without /track only the first comes down.
  FillDemoDsxUnit(state, {1200, 700});
  DsxDevice device(state);
  Simulator sim(pty, device);
  sim.Start();
  const QString plt = Path("dsx.plt");
  const Outcome run = Navdrop({"/com=" + Port(), "/gps=dsx", "/overwrite", "/win=0",
                               "/notify=" + receiver.Name(), "/exit", "/ozi_log=" + plt});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
  EXPECT_EQ(points(plt), 1200);  // the first listed flight without a TRACK list
  // The last request the unit received is V0.
  EXPECT_EQ(state.received.back(), "V0");
}

// An MLR unit and a Tracklogger that loses a frame on the way: both track logs arrive whole,
// as GPSBabel reads the files written.
TEST_F(NavdropCommandLine, MlrAndTrackloggerUnitsGiveTheirWholeTrackLog) {
  // Each pass uses a fresh unit. The first runs with /gps=mlr. The second runs with /gps=logit,
  // product string TRACKLOGGER, and a frame corrupted at point 200.
  for (const bool tracklogger : {false, true}) {
    SCOPED_TRACE(tracklogger);
    MlrUnitState state;
    FillDemoMlrUnit(state, 400, 0);
    if (tracklogger) {
      state.logIt = true;
      state.product = "TRACKLOGGER";
      state.corruptFrameAtPoint = 200;
    }
    MlrUnitDevice device(state);
    Simulator sim(pty, device);
    sim.Start();
    const QString plt = Path("mlr.plt");
    const Outcome run = Navdrop({"/com=" + Port(), tracklogger ? "/gps=logit" : "/gps=mlr",
                                 "/overwrite", "/win=0", "/notify=" + receiver.Name(), "/exit",
                                 "/ozi_log=" + plt});
    sim.Stop();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_FALSE(run.notifications.isEmpty());
    EXPECT_EQ(run.notifications.last(), "Transfer completed");
    // The corrupted frame costs exactly one restart request and no points: all 400 still arrive.
    EXPECT_EQ(state.restartRequests.size(), tracklogger ? 1u : 0u);
    const QString gpx = Babel(plt, "ozi", "gpx", Path("mlr.gpx"));
    EXPECT_EQ(gpx.count("<trkpt"), 400);
  }
}

}  // namespace

// The download desk of a competition: competition mode on, the unit's COMPID and CIVLID
// waypoints name the pilot's files in the competition folder, a signed IGC file and, for
// COMP_LOG=KML, the KML track beside it.
class CompetitionDesk : public NavdropCommandLine {
 protected:
  void SetUp() override {
    NavdropCommandLine::SetUp();
    // Navdrop's settings in the test's own config folder: competition mode on.
    QSettings settings(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Navdrop.conf",
                       QSettings::IniFormat);
    // CompMode 1 in the settings file under XDG_CONFIG_HOME turns competition mode on for this
    // fixture's runs. sync writes it out before any run starts.
    settings.setValue("CompMode", 1);
    settings.sync();
    // The competition folder must exist before the runs write into it.
    ASSERT_TRUE(QDir().mkpath(Path("comp")));
  }

  // The files written in the competition folder.
  QStringList Written() const { return QDir(Path("comp")).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CompetitionDesk, AGarminWithBothIdWaypointsGivesTheSignedIgcAndTheKml) {
  GarminUnitSetup setup = DemoGarminSetup(600, 3);
  // Besides the demo data, the unit holds the COMPID 4711 and CIVLID 98765 waypoints.
  for (const WaypointRecord& w : PilotIdWaypoints(4711, 98765, false))
    setup.waypoints.push_back(w);
  GarminUnit unit(setup);
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  // /comp_log=kml asks for the KML beside the signed IGC. /pilot gives the name the file names
  // begin with.
  const Outcome run =
      Navdrop({"/com=" + Port(), "/gps=garmin", "/win=0", "/exit", "/notify=" + receiver.Name(),
               "/comp_log=kml", "/comp_dir=" + Path("comp"), "/pilot=Anna Berg"});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Written() sorts by name, so the .igc file comes before the .kml file.
  const QStringList files = Written();
  ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString() << " | "
                             << run.notifications.join(" | ").toStdString();
  // The name is the pilot, a date-time stamp, the CIVL ID, the competition ID and the ending.
  const QRegularExpression name("^Anna Berg\\.\\d{8}-\\d{6}\\.98765\\.4711\\.(igc|kml)$");
  EXPECT_TRUE(name.match(files[0]).hasMatch()) << files[0].toStdString();
  EXPECT_TRUE(files[0].endsWith(".igc"));
  EXPECT_TRUE(files[1].endsWith(".kml"));
  QFile igc(Path("comp/" + files[0]));
  ASSERT_TRUE(igc.open(QIODevice::ReadOnly));
  const QByteArray text = igc.readAll();
  EXPECT_EQ(text.count("\r\nB"), 600);
  // The competition ID goes into the IGC header, and a G record of hex digits follows the fixes.
  EXPECT_TRUE(text.contains("HFCIDCOMPETITIONID: 4711\r\n"));
  EXPECT_TRUE(QRegularExpression("\r\nG[0-9A-F]+\r\n").match(QString::fromLatin1(text)).hasMatch());
  QFile kml(Path("comp/" + files[1]));
  ASSERT_TRUE(kml.open(QIODevice::ReadOnly));
  const QByteArray k = kml.readAll();
  // The KML carries both IDs as attributes.
  EXPECT_TRUE(k.contains("civl_pilot_id=\"98765\""));
  EXPECT_TRUE(k.contains("comp_pilot_id=\"4711\""));
  // One notification names the written IGC path, in quotes.
  EXPECT_TRUE(run.notifications.contains("File \"" + Path("comp/" + files[0]) + "\" written"))
      << run.notifications.join(" | ").toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
}

TEST_F(CompetitionDesk, AFlymasterWithACompIdWaypointAndTheCivlIdOfTheCommandLine) {
  FlymasterUnitSetup setup = DemoFlymasterSetup(2, {300}, 2);
  // The unit holds only the COMPID waypoint, for 42. The CIVL ID comes from /civlid=55.
  setup.waypoints.push_back(PilotIdWaypoints(42, -1, false).front());
  FlymasterDevice device(setup);
  Simulator sim(pty, device);
  sim.Start();
  const Outcome run =
      Navdrop({"/com=" + Port(), "/gps=flymaster", "/win=0", "/exit", "/notify=" + receiver.Name(),
               "/track=0", "/comp_log=igc", "/comp_dir=" + Path("comp"), "/civlid=55"});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList files = Written();
  ASSERT_EQ(files.size(), 1) << run.notifications.join(" | ").toStdString()
                             << run.err.toStdString();
  // With no /pilot given, the name begins with the literal [pilot name].
  EXPECT_TRUE(QRegularExpression("^\\[pilot name\\]\\.\\d{8}-\\d{6}\\.55\\.42\\.igc$")
                  .match(files[0])
                  .hasMatch())
      << files[0].toStdString();
  EXPECT_EQ(run.notifications.last(), "Transfer completed");
}

// WR_WPT with COMPID and CIVLID: the file's waypoints, then the pilot's ID waypoints.
TEST_F(CompetitionDesk, UploadsThePilotIdsAsWaypoints) {
  GarminUnit unit(DemoGarminSetup(10, 2));
  GarminSerialDevice device(unit);
  Simulator sim(pty, device);
  sim.Start();
  QFile in(Path("wpts.wpt"));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(
      "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n"
      "1,HUT,46.500000,7.250000,,0,1,3,0,65535,Mountain hut,0,0,0,6890,6,0,17\r\n");
  in.close();
  // /compid and /civlid on an upload add their ID waypoints after the file's waypoints.
  const Outcome run =
      Navdrop({"/com=" + Port(), "/gps=garmin", "/win=0", "/exit", "/notify=" + receiver.Name(),
               "/wr_wpt=" + Path("wpts.wpt"), "/compid=42", "/civlid=123456"});
  sim.Stop();
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<GarminUpload> uploads = unit.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  // Three waypoints in order: HUT, COMPID, then CIVLID.
  ASSERT_EQ(uploads[0].waypoints.size(), 3u);
  EXPECT_EQ(uploads[0].waypoints[0].identifier, "HUT");
  const WaypointRecord& comp = uploads[0].waypoints[1];
  const WaypointRecord& civl = uploads[0].waypoints[2];
  EXPECT_EQ(comp.identifier, "COMPID");
  // Each ID is encoded in its waypoint's position. DecodeIdPosition turns the radians back into 42
  // and 123456.
  EXPECT_EQ(
      DecodeIdPosition(SemicirclesToRadians(comp.latitude), SemicirclesToRadians(comp.longitude)),
      42);
  EXPECT_EQ(civl.identifier, "CIVLID");
  EXPECT_EQ(
      DecodeIdPosition(SemicirclesToRadians(civl.latitude), SemicirclesToRadians(civl.longitude)),
      123456);
}
