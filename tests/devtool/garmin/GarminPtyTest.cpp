// Whole transfers over a pseudo-terminal, the way a serial unit is met: a long track log and a
// full waypoint list down and back up, and GPSBabel's garmin reader as a second host for the
// same unit.

#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "tests/sim/PseudoTerminal.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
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

  GarminRun RunOnPty(PseudoTerminal& pty, GarminUnit& unit, int function, std::any data = {}) {
    GarminSerialDevice device(unit);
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
  ASSERT_TRUE(pty.Valid());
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

// GPSBabel's garmin reader downloads the same track from the simulated unit.
TEST_F(GarminPty, GpsBabelDownloadsTheSameTrack) {
  if (std::system("gpsbabel -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel is not installed";
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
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
    GTEST_SKIP() << "gpsbabel refused the pseudo-terminal " << pty.SlavePath() << ": "
                 << text.str();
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
