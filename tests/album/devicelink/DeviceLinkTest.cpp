// The album's side of a device transfer without a unit: the progress the notifications give,
// the ports tried and in which order, the device tool's argument lists, the verdict on a run,
// what the installed device tool says it can do, the remembered choice, and a child whose
// output pipes are kept drained.

#include "album/devicelink/AgentRun.h"
#include "album/devicelink/DeviceConnection.h"
#include "album/devicelink/DeviceTransfer.h"
#include "album/devicelink/GpsDevices.h"
#include "album/devicelink/NavdropLink.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(DeviceLink, NotificationsMoveTheProgressBar) {
  struct Case {
    const char* text;
    TProgressNotice::Kind kind;
    int current, total;
  };
  for (const Case& c : {Case{"Transfer started", TProgressNotice::Started, 0, 0},
                        Case{"TRANSFER STARTED", TProgressNotice::Started, 0, 0},
                        Case{"Progress 120/400", TProgressNotice::Progress, 120, 400},
                        Case{"Progress 120/?", TProgressNotice::Progress, 120, 40},
                        Case{"progress 7", TProgressNotice::Progress, 7, 40},
                        Case{"Progress x/9", TProgressNotice::Progress, 1, 9},
                        Case{"Sent wpt 3/50", TProgressNotice::Progress, 3, 50},
                        Case{"Transfer completed", TProgressNotice::None, 0, 0},
                        Case{"Byte count 512", TProgressNotice::None, 0, 0}}) {
    const TProgressNotice n = ParseProgressNotice(c.text);
    EXPECT_EQ(n.kind, c.kind) << c.text;
    if (c.kind != TProgressNotice::Progress) continue;
    EXPECT_EQ(n.current, c.current) << c.text;
    EXPECT_EQ(n.total, c.total) << c.text;
  }
}

TEST(DeviceLink, PortsAreTriedUsbFirstThenFromTheHighestComPort) {
  const QList<TComPort> ports = {{3, "/dev/ttyS2"}, {7, "/dev/ttyUSB0"}};
  EXPECT_EQ(PortsToCheck(ccAutoDetect, 0, ports), (QList<int>{254, 7, 3}));
  EXPECT_EQ(PortsToCheck(ccUsb, 3, ports), QList<int>{254});
  EXPECT_EQ(PortsToCheck(ccComPort, 3, ports), QList<int>{3});
  EXPECT_EQ(PortsToCheck(ccAutoDetect, 0, {}), QList<int>{254});
  EXPECT_EQ(PortText(254), "USB");
  EXPECT_EQ(PortText(7), "COM7");
  EXPECT_EQ(GpsBabelPort(254, ports), "usb:");
  EXPECT_EQ(GpsBabelPort(7, ports), "/dev/ttyUSB0");
}

TEST(DeviceLink, NavdropArgumentLists) {
  const QList<TComPort> ports = {{2, "/dev/my port"}};
  const QStringList tracks =
      NavdropDownloadArguments(2, ports, "garmin", false, "/t/a b.ozi", "odyssa-1-ab", 5);
  EXPECT_EQ(tracks, (QStringList{"/com=/dev/my port", "/gps=garmin", "/overwrite", "/win=0",
                                 "/notify=odyssa-1-ab", "/session=5", "/exit", "/nosplit",
                                 "/ozi_log=/t/a b.ozi"}));
  // Port 255 is the port configured in the device tool; the album cuts trips itself.
  const QStringList waypoints =
      NavdropDownloadArguments(255, ports, "iqcompeo", true, "w.ozi", "", 1, 3);
  EXPECT_EQ(waypoints, (QStringList{"/unknown", "/gps=iqcompeo", "/overwrite", "/win=0",
                                    "/timeout=3", "/exit", "/rd_wpt=w.ozi"}));
  EXPECT_EQ(NavdropUploadArguments(254, ports, "garmin", "u.wpt", "n", 9),
            (QStringList{"/usb", "/gps=garmin", "/win=0", "/notify=n", "/session=9", "/exit",
                         "/wr_wpt=u.wpt"}));
}

// Navdrop refuses a whole waypoint file unattended for one name that is no unit identifier.
TEST(DeviceLink, WaypointNamesGoToNavdropAsUnitIdentifiers) {
  const struct {
    const char* name;
    const char* id;
  } cases[] = {
      {"A1", "A1"},       {"Wp21", "WP21"},     {"Meiersberg airfield", "MEIERS"},
      {" ab c ", "AB-C"}, {"Zürich", "Z-RICH"}, {"x_y.z", "X-Y-Z"},
      {"", "WP7"},        {"   ", "WP7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NavdropWaypointId(QString::fromUtf8(c.name), 7), QString::fromUtf8(c.id)) << c.name;
}

TEST(DeviceLink, ARunSucceedsOnlyWithExitStatusZeroAfterTransferCompleted) {
  const auto run = [](int exitCode, QStringList notes, QByteArray err = {}) {
    TAgentResult r;
    r.started = true;
    r.listened = true;
    r.exitCode = exitCode;
    r.notifications = notes;
    r.err = err;
    return r;
  };
  const QStringList done = {"Transfer started", "Transfer completed"};
  EXPECT_TRUE(JudgeNavdropRun(run(0, done), true).ok);
  EXPECT_EQ(JudgeNavdropRun(run(0, done), false).reason, "Navdrop wrote no result file");
  EXPECT_EQ(JudgeNavdropRun(run(0, {"Transfer started"}), true).reason,
            "Navdrop did not report the end of the transfer");
  const TAgentVerdict failed =
      JudgeNavdropRun(run(1, {"Transfer started", "Transfer completed (error)"},
                          "Navdrop: Read GPS track log: E201 COM port write error\n"),
                      true);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.reason, "Read GPS track log: E201 COM port write error");
  EXPECT_EQ(JudgeNavdropRun(run(1, {"Transfer completed (error)"}), false).reason,
            "The transfer failed");
  EXPECT_EQ(JudgeNavdropRun(run(2, {}, "Navdrop: Bad GPS type\n"), false).reason, "Bad GPS type");
  TAgentResult hung = run(2, {});
  hung.watchdog = true;
  EXPECT_EQ(JudgeNavdropRun(hung, true).reason,
            "Navdrop gave no sign of life for 600 s and was ended");
  TAgentResult missing;
  missing.startError = "Failed to execute x : 2";
  EXPECT_FALSE(JudgeNavdropRun(missing, true).ok);
  // Without a notification channel the exit status and the file decide.
  TAgentResult quiet = run(0, {});
  quiet.listened = false;
  EXPECT_TRUE(JudgeNavdropRun(quiet, true).ok);
}

TEST(DeviceLink, UnitsOfferedFollowWhatTheDeviceToolCanDo) {
  const TNavdropAbilities navdrop = ParseNavdropAbilities(
      "GARMIN tracks waypoints upload usb = Garmin, serial\nMAGELLAN\nIQCOMPEO tracks\n"
      "FLYMASTER\nMTK tracks = MTK/Pentagram loggers\n");
  ASSERT_TRUE(navdrop.known);
  // A kind the album does not list but the device tool reads is added after the twelve.
  const QList<TGpsDevice> devices = GpsDevices(navdrop);
  ASSERT_EQ(devices.size(), 13);
  EXPECT_EQ(devices[12].displayName, "MTK/Pentagram loggers");
  EXPECT_EQ(devices[12].unitName, "mtk");
  EXPECT_FALSE(devices[12].waypoints);
  EXPECT_TRUE(DeviceOffered(12, TDeviceUse::Tracks, navdrop));
  EXPECT_TRUE(DeviceOffered(0, TDeviceUse::Tracks, navdrop));
  EXPECT_TRUE(DeviceOffered(0, TDeviceUse::Upload, navdrop));
  // Magellan: GPSBabel reads its tracks and waypoints and writes its waypoints.
  EXPECT_TRUE(DeviceOffered(1, TDeviceUse::Tracks, navdrop));
  EXPECT_TRUE(DeviceOffered(1, TDeviceUse::Waypoints, navdrop));
  EXPECT_TRUE(DeviceOffered(1, TDeviceUse::Upload, navdrop));
  EXPECT_TRUE(DeviceOffered(2, TDeviceUse::Tracks, navdrop));
  EXPECT_FALSE(DeviceOffered(2, TDeviceUse::Waypoints, navdrop));
  EXPECT_FALSE(DeviceOffered(11, TDeviceUse::Tracks, navdrop));  // Flymaster not built
  EXPECT_FALSE(DeviceOffered(7, TDeviceUse::Tracks, navdrop));   // Log It: not listed
  // Not known (no device tool): the table alone decides, the run says what is wrong.
  const TNavdropAbilities unknown;
  EXPECT_TRUE(DeviceOffered(11, TDeviceUse::Tracks, unknown));
  EXPECT_FALSE(DeviceOffered(7, TDeviceUse::Waypoints, unknown));  // Log It has none
  EXPECT_FALSE(DeviceOffered(3, TDeviceUse::Upload, unknown));

  // The built device tool answers for every unit type.
  const TNavdropAbilities built = ParseNavdropAbilities([] {
    QProcess p;
    p.start(NAVDROP_BINARY, {"--devices"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return p.readAllStandardOutput();
  }());
  EXPECT_EQ(built.units.size(), 19);
  EXPECT_EQ(built.units.value("GARMIN"), (QSet<QString>{"tracks", "waypoints", "upload", "usb"}));
  EXPECT_EQ(built.families.value("GARMIN"), "Garmin, serial");
}

TEST(DeviceLink, TheLastChoiceIsRemembered) {
  const TDeviceSettings fresh = TDeviceSettings::Load();
  EXPECT_EQ(fresh.port, 255);
  EXPECT_EQ(fresh.device, 0);
  EXPECT_EQ(fresh.baudIndex, 2);
  EXPECT_EQ(fresh.agent, 0);
  TDeviceSettings s;
  s.device = 10;
  s.baudIndex = 3;
  s.agent = 1;
  s.SaveChoice();
  TDeviceSettings::SavePort(7);
  const TDeviceSettings back = TDeviceSettings::Load();
  EXPECT_EQ(back.port, 7);
  EXPECT_EQ(back.device, 10);
  EXPECT_EQ(back.baudIndex, 3);
  EXPECT_EQ(back.agent, 1);
}

TEST(DeviceLink, AnAgentsOutputIsReadWhileItRuns) {
  // More than any pipe holds: a child whose pipe nobody read would never end.
  const TAgentResult r = RunAgent("head", {"-c", "3000000", "/dev/zero"}, 0);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.size(), 3000000);
  EXPECT_FALSE(r.watchdog);
}

}  // namespace
