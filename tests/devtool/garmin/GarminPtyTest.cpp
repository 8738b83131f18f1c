// Whole transfers over a pseudo-terminal, the way a serial unit is met: a long track log and a
// full waypoint list down and back up, and GPSBabel's garmin reader as a second host for the
// same unit.

#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "tests/sim/PseudoTerminal.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

using namespace garmin;
namespace fn = access_function;

namespace {

class GarminPty : public GarminTest {
 protected:
  void SetUp() override {
    GarminTest::SetUp();
    SetPortOpener(nullptr);  // the real termios ports
  }

  GarminRun RunOnPty(PseudoTerminal& pty, GarminUnit& unit, int function, std::any data = {},
                     GarminUnitFaults faults = {}) {
    GarminSerialDevice device(unit, faults);
    Simulator simulator(pty, device);
    simulator.Start();
    SetSettingText(Setting::PortName, pty.SlavePath());
    GarminRun r = Run(SerialTransfer, function, protocol_type::kGarminSerial, std::move(data));
    simulator.Stop();
    return r;
  }
};

}  // namespace

TEST_F(GarminPty, TenThousandPointsAndFiveHundredWaypointsGoDownAndBackUp) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  const GarminUnitSetup setup = DemoGarminSetup(10000, 500);
  GarminUnit unit(setup);

  const GarminRun track = RunOnPty(pty, unit, fn::kReadTrackLog);
  ASSERT_EQ(track.run.result, 10000) << (track.boxes.empty() ? "" : track.boxes[0]);
  const TrackPoints* points = Records<TrackPoints>(track);
  ASSERT_NE(points, nullptr);
  for (std::size_t i = 0; i < setup.track.size(); ++i) {
    const TrackPointRecord& sent = setup.track[i];
    const TrackPointRecord& got = (*points)[i];
    ASSERT_TRUE(got.latitude == sent.latitude && got.longitude == sent.longitude &&
                got.time == sent.time && got.gpsAltitude == sent.gpsAltitude &&
                got.flags == sent.flags)
        << i;
  }

  const GarminRun down = RunOnPty(pty, unit, fn::kReadWaypoints);
  ASSERT_EQ(down.run.result, 500);
  const Waypoints waypoints = *Records<Waypoints>(down);
  EXPECT_EQ(waypoints, setup.waypoints);

  const GarminRun up = RunOnPty(pty, unit, fn::kWriteWaypoints, waypoints);
  ASSERT_EQ(up.run.result, 500) << (up.boxes.empty() ? "" : up.boxes[0]);
  ASSERT_EQ(unit.Uploads().size(), 1u);
  EXPECT_EQ(unit.Uploads()[0].waypoints, setup.waypoints);
  EXPECT_TRUE(up.boxes.empty());
}

// The unit falls silent in the middle of its track log; the user's abort ends the download
// within a read time-out (not the 5 s wait for the next point), with the unit told to stop and
// "Transfer aborted" instead of an error box.
TEST_F(GarminPty, AnAbortOnASilentUnitEndsTheDownloadAtOnce) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  GarminUnit unit(DemoGarminSetup(1000, 0));
  GarminUnitFaults silent;
  silent.silentAfter = 20;  // the connection's packets, the records packet and a few points
  AbortAfterCommand abort(unit, kCmdTransferTrackLog, 325);  // mid-slice
  const GarminRun r = RunOnPty(pty, unit, fn::kReadTrackLog, {}, silent);
  const double ms = abort.MillisecondsSince();
  std::printf("serial (pseudo-terminal): %.1f ms from the abort to the end of the transfer\n", ms);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  ASSERT_FALSE(r.status.empty());
  EXPECT_EQ(r.status.back(), "Transfer aborted");
  // The unit was told to end its transfer (the silent unit does not listen any more).
  const std::vector<std::uint8_t> abortCommand =
      EncodeSerialFrame(static_cast<std::uint8_t>(kPidCommand), U16Data(kCmdAbortTransfer));
  EXPECT_NE(DebugTraceContents().find(HexTraceText(abortCommand)), std::string::npos);
  EXPECT_LT(ms, 2000);  // generous: the read time-out is 50 ms, the unit's wait 5000 ms
}

// GPSBabel's garmin reader downloads the same track from the simulated unit.
// Only a machine without pseudo-terminals skips it: a missing GPSBabel or one that fails on our
// unit is a failure, or a protocol regression would pass as a skip.
TEST_F(GarminPty, GpsBabelDownloadsTheSameTrack) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  ASSERT_EQ(std::system("gpsbabel -V > /dev/null 2>&1"), 0)
      << "gpsbabel is not installed (scripts/bootstrap installs it)";
  const GarminUnitSetup setup = DemoGarminSetup(3000, 0);
  GarminUnit unit(setup);
  const GarminRun ours = RunOnPty(pty, unit, fn::kReadTrackLog);
  ASSERT_EQ(ours.run.result, 3000);
  const TrackPoints points = *Records<TrackPoints>(ours);

  QTemporaryDir dir;
  const std::string gpx = dir.filePath("babel.gpx").toStdString();
  GarminSerialDevice device(unit);
  Simulator simulator(pty, device);
  simulator.Start();
  const std::string command = "gpsbabel -t -i garmin -f " + pty.SlavePath() + " -o gpx -F " + gpx +
                              " > " + gpx + ".log 2>&1";
  const int status = std::system(command.c_str());
  simulator.Stop();
  if (status != 0) {
    std::ifstream log(gpx + ".log");
    std::stringstream text;
    text << log.rdbuf();
    FAIL() << "gpsbabel failed on the simulated unit at " << pty.SlavePath() << ": " << text.str();
  }

  std::ifstream in(gpx);
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  const std::regex point(
      R"re(<trkpt lat="([-0-9.]+)" lon="([-0-9.]+)">\s*<ele>([-0-9.]+)</ele>\s*<time>([^<]+)</time>)re");
  std::size_t n = 0;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), point);
       it != std::sregex_iterator(); ++it, ++n) {
    ASSERT_LT(n, points.size());
    const TrackPointRecord& p = points[n];
    EXPECT_NEAR(std::stod((*it)[1]), SemicirclesToDegrees(p.latitude), 1e-8) << n;
    EXPECT_NEAR(std::stod((*it)[2]), SemicirclesToDegrees(p.longitude), 1e-8) << n;
    EXPECT_NEAR(std::stod((*it)[3]) * 10, p.gpsAltitude, 0.51) << n;
    const CalendarTime c = GpsTimeToCalendar(p.time);
    char iso[64];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    EXPECT_EQ((*it)[4].str(), iso) << n;
  }
  EXPECT_EQ(n, points.size());
}

// A measurement run by hand (--gtest_also_run_disabled_tests): the 10,000-point track and 500
// waypoints with the unit paced to 9600 baud, against the time the unit's bytes need on such a
// line (10 bits a byte).
TEST_F(GarminPty, DISABLED_PacedDownloadAt9600Baud) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  GarminUnit unit(DemoGarminSetup(10000, 500));
  GarminSerialDevice device(unit);
  SimFaults paced;
  paced.pacingBaud = 9600;
  Simulator simulator(pty, device, paced);
  simulator.Start();
  SetSettingText(Setting::PortName, pty.SlavePath());
  for (const int function : {fn::kReadTrackLog, fn::kReadWaypoints}) {
    const std::size_t before = simulator.Sent().size();
    const auto start = std::chrono::steady_clock::now();
    const GarminRun r = Run(SerialTransfer, function, protocol_type::kGarminSerial, {}, 0, 1800000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t bytes = simulator.Sent().size() - before;
    EXPECT_GE(r.run.result, 0);
    std::printf(
        "function %d: %d records, %zu bytes from the unit in %.1f s; at 9600 baud they "
        "need %.1f s (ratio %.3f)\n",
        function, r.run.result, bytes, seconds, bytes * 10.0 / 9600,
        seconds / (bytes * 10.0 / 9600));
  }
  simulator.Stop();
}
