// Top Navigator and XC Trainer units: the TNCM record machine (also the .tnc file reader), the MXP
// lines and the "TPT" waypoint lines as pure functions, and the track logs the unit sends on its
// own, its waypoints and the upload against the simulated unit, with the port fault sweep.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/files/FileFormats.h"
#include "devtool/files/TopNavLogFile.h"
#include "devtool/protocols/topnav/MxpLog.h"
#include "devtool/protocols/topnav/TopNavRoutines.h"
#include "devtool/protocols/topnav/TopNavWaypoints.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/sim/TopNavSim.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace topnav;
namespace fn = access_function;

namespace {

// Feeds text line by line; the first fault, or 0.
int Feed(TncmLogReader& reader, std::string_view text) {
  // Each pass feeds one line without its '\n' but with any '\r' still on it, and stops at the
  // first nonzero fault, so later lines never reach the reader.
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const int fault = reader.Line(text.substr(0, lf));
    if (fault != 0) return fault;
    // With no newline left, the last piece was the whole rest and the text empties. A trailing
    // '\n' also leaves it empty, so no empty line is fed after the last one.
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return 0;
}

// Compares only time, position, both altitudes and flags. Callers copy the read-back position into
// the expected record first, so positions are checked separately with a tolerance.
bool SameFix(const TrackPointRecord& a, const TrackPointRecord& b) {
  return a.time == b.time && a.latitude == b.latitude && a.longitude == b.longitude &&
         a.gpsAltitude == b.gpsAltitude && a.pressureAltitude == b.pressureAltitude &&
         a.flags == b.flags;
}

// The lines of a TNCM text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    // Each piece keeps its '\n' (length lf - at + 1), so Join restores the exact text and a test
    // can swap a whole line, line ending included.
    lines.push_back(text.substr(at, lf - at + 1));
    at = lf + 1;
  }
  return lines;
}

// Concatenates with no separator, since every element from Lines already ends in its own newline.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines)
    text += l;
  return text;
}

}  // namespace

TEST(TncmLog, BlocksAreTimedAcrossMidnightAndShiftedByTheUtcOffset) {
  // 23:58 local, two hours ahead of UTC: the log runs into the next day.
  TrackPoints points = DemoTopNavPoints(300, 23, 58);
  // Format '0' carries pressure altitude only, '1' GPS altitude only and '2' both, as the zeroing
  // of the expected fields below shows.
  for (const char format : {'0', '1', '2'}) {
    // 7200 is the two-hour UTC offset in seconds, taken off every time the reader gives back. The
    // Top Navigator reader further down is built with false instead.
    TncmLogReader reader(true, 7200);
    ASSERT_EQ(Feed(reader, TncmLogText(points, 0x1234, format)), 0) << format;
    ASSERT_TRUE(reader.Ended());
    EXPECT_EQ(reader.Serial(), 0x1234);
    ASSERT_EQ(reader.Points().size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      TrackPointRecord want = points[i];
      // 23:58 local is 21:58 UTC. 300 one-second fixes run to 00:03 local, so the reader must
      // carry the date past midnight as well as subtract the offset.
      want.time -= 7200;
      if (format == '0') want.gpsAltitude = 0;
      if (format == '1') want.pressureAltitude = 0;
      // Positions travel in 1/6000 degree.
      EXPECT_NEAR(reader.Points()[i].latitude, want.latitude, 1988);
      // The read-back position is copied in so SameFix checks the remaining fields exactly.
      want.latitude = reader.Points()[i].latitude;
      want.longitude = reader.Points()[i].longitude;
      ASSERT_TRUE(SameFix(reader.Points()[i], want)) << format << " " << i;
    }
  }
  // A Top Navigator always logs GPS altitudes, whatever character 4 says.
  TncmLogReader topNav(false, 0);
  ASSERT_EQ(Feed(topNav, TncmLogText(points, 1, '0')), 0);
  // Reading a format '0' log as a Top Navigator puts ten times the demo pressure altitude into
  // gpsAltitude and reports the Gps format.
  EXPECT_EQ(topNav.Points()[5].gpsAltitude, points[5].pressureAltitude * 10);
  EXPECT_EQ(topNav.Format(), TncmFormat::Gps);
}

TEST(TncmLog, BadFixesAndBrokenBlocksGiveTheirFaults) {
  // 90 demo fixes make three blocks of 30, with serial 7 and format '1'.
  const std::vector<std::string> good = Lines(TncmLogText(DemoTopNavPoints(90), 7, '1'));
  // good: "", start, time, 30 fixes, time, 30 fixes, time, 30 fixes, @EOF
  const std::size_t firstFix = 3, secondTime = 33, lastFix = 94;
  const std::string bad = "ZZZZZZ000000000000000000000000\r\n";
  // Each case edits a copy of the good lines. fault is what Feed must return, and ignored is the
  // count of skipped blocks the reader must report when fault is 0.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    int fault;
    int ignored;
  } const cases[] = {
      {"a fix before any time record", [&](auto& l) { l.erase(l.begin() + 2); }, 1, 0},
      {"a time record 29 s after the one before",
       [&](auto& l) { l[secondTime] = "100029" + l[secondTime].substr(6); }, 2, 0},
      {"41 fixes after a time record",
       [&](auto& l) {
         // Removing the second time record runs the first two blocks together, and the duplicated
         // first fix adds one more, so far more fixes follow one time record than a block allows.
         l.erase(l.begin() + secondTime);
         // firstFix lies before secondTime, so the erase above leaves its index unchanged.
         l.insert(l.begin() + firstFix, l[firstFix]);
       },
       3, 0},
      {"31 good fixes in a block closed by a time record",
       [&](auto& l) { l.insert(l.begin() + firstFix, l[firstFix]); }, 23, 0},
      {"a bad fix: the good ones after it end the window", [&](auto& l) { l[firstFix + 10] = bad; },
       0, 1},
      {"a bad fix after good ones after a bad one",
       [&](auto& l) { l[firstFix + 10] = bad, l[firstFix + 20] = bad; }, 21, 1},
      {"good fixes after a bad one do not fit the window",
       [&](auto& l) {
         // The garbage fix replaces the eleventh fix of the first block.
         l[firstFix + 10] = bad;
         // Two copies of a later fix leave more good fixes after the bad one than seconds remain
         // before the block's next time record.
         l.insert(l.begin() + firstFix + 11, 2, l[firstFix + 12]);
       },
       24, 1},
      {"a good fix after a bad one at the end record", [&](auto& l) { l[lastFix - 3] = bad; }, 10,
       1},
      {"bad fixes at the end of the last block", [&](auto& l) { l[lastFix] = bad; }, 0, 1},
  };
  // Each case edits a fresh copy, so edits never add up between cases.
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    c.change(lines);
    TncmLogReader reader(true, 0);
    EXPECT_EQ(Feed(reader, Join(lines)), c.fault) << c.what;
    // Ignored blocks are checked only for logs that read through without a fault.
    if (c.fault == 0) {
      EXPECT_EQ(reader.IgnoredBlocks(), c.ignored) << c.what;
    }
  }
  // The good fixes after a bad one end the window: the last at T + 29.
  std::vector<std::string> lines = good;
  // Worked case: ten good fixes, the bad one, then after the erase just five good fixes before the
  // next time record.
  lines[firstFix + 10] = bad;
  // Erasing indices firstFix+11 up to firstFix+24 removes fourteen fixes, leaving original indices
  // 28 to 32 in the block.
  lines.erase(lines.begin() + firstFix + 11, lines.begin() + firstFix + 25);
  TncmLogReader reader(true, 0);
  ASSERT_EQ(Feed(reader, Join(lines)), 0);
  const TrackPoints& p = reader.Points();
  const GpsTime t = DemoTopNavPoints(1)[0].time;
  // Fixes 0 to 9 keep T+0 to T+9 and the bad fix is dropped. The five after it are timed back from
  // the block's end, T+25 to T+29, so p[10] is T+25 and p[14] is T+29.
  EXPECT_EQ(p[9].time, t + 9);
  EXPECT_EQ(p[10].time, t + 25);
  EXPECT_EQ(p[14].time, t + 29);
  // The next block's first fix takes its time record's T+30.
  EXPECT_EQ(p[15].time, t + 30);
}

TEST(TncmLog, TheTncFileFormatReadsTheLogAndNamesWhatIsMissing) {
  // The upper-case ".TNC" extension still finds a track format that has a reader.
  const FileFormat* format = FindFileFormatOfPath("/tmp/flight.TNC", kContentTrackLog);
  ASSERT_NE(format, nullptr);
  ASSERT_NE(format->readTrack, nullptr);
  const std::string text = TncmLogText(DemoTopNavPoints(100), 7, '2');
  TrackFileResult result;
  std::string error;
  // Returns the point count, or -1 with a message in error.
  ASSERT_EQ(ParseTopNavLogText(text, 0, result, error), 100) << error;
  // Format '2' carries pressure altitude, so the result says so.
  EXPECT_TRUE(result.pressureAltitude);
  // An empty line and the end record alone, with no start record, fail.
  EXPECT_EQ(ParseTopNavLogText("\r\n@EOF\r\n", 0, result, error), -1);
  EXPECT_EQ(error, "Missing start record");
  // Cutting seven characters drops "@EOF\r\n" and the newline before it.
  EXPECT_EQ(ParseTopNavLogText(text.substr(0, text.size() - 7), 0, result, error), -1);
  EXPECT_EQ(error, "Missing end-of-file record");
  // A sentence padded with 120 zeros is longer than the reader accepts.
  EXPECT_EQ(
      ParseTopNavLogText(text.substr(0, 100) + std::string(120, '0') + "\r\n", 0, result, error),
      -1);
  EXPECT_EQ(error, "Too long sentence");
}

TEST(MxpLog, HeaderFieldsPositionsAndTheDayAfterTheTimeValueFalls) {
  TrackPoints points = DemoTopNavPoints(3);
  // A header line, then three position lines. 0xBEEF is the serial, shown as S/N 48879.
  std::vector<std::string> lines = Lines(MxpLogText(points, false, 0xBEEF, 2));
  // Rebuilds a line's checksum after an edit. It drops everything from any '\r' on and the old two
  // hex digits, XORs the remaining bytes, and appends the XOR as two upper-case hex digits.
  const auto reseal = [](std::string line) {
    // find returns npos when there is no '\r', so min keeps the whole line.
    const std::size_t end = std::min(line.find('\r'), line.size());
    std::string body = line.substr(0, end - 2);
    std::uint8_t x = 0;
    for (char c : body)
      x ^= static_cast<std::uint8_t>(c);
    char sum[3];
    // Three bytes hold the two digits and the terminating NUL.
    std::snprintf(sum, sizeof sum, "%02X", x);
    return body + sum;
  };
  // The time value of the second and third positions: FFF0, then 0010.
  lines[2] = reseal(lines[2].substr(0, 4) + "FFF0" + lines[2].substr(8));
  lines[3] = reseal(lines[3].substr(0, 4) + "0010" + lines[3].substr(8));
  // 3600 is the UTC offset in seconds subtracted from each time.
  MxpLogReader reader(false, 3600);
  std::string error;
  for (const std::string& l : lines)
    ASSERT_EQ(reader.Line(l.substr(0, l.find('\r')), error), 0) << error;
  EXPECT_TRUE(reader.Complete());
  EXPECT_EQ(reader.ProductLine(), "Top Navigator V1.234, S/N 48879");
  const GpsTime start = points[0].time - 3600;
  ASSERT_EQ(reader.Points().size(), 3u);
  // 0xFFF0 is 65520 s after the header's start time.
  EXPECT_EQ(reader.Points()[1].time, start + 0xFFF0);
  // 0x0010 (16) is below the previous 65520, so it counts into the next day: start + 86400 + 16.
  EXPECT_EQ(reader.Points()[2].time, start + 86400 + 16);
  EXPECT_EQ(reader.Points()[0].pressureAltitude, points[0].pressureAltitude);
  EXPECT_EQ(reader.Points()[0].gpsAltitude, points[0].gpsAltitude);
  EXPECT_EQ(reader.Points()[0].latitude, points[0].latitude);

  // The first 38 characters: 36 of fields, then a two-digit checksum.
  const std::string header = lines[0].substr(0, 38);
  // Each of the first four cases changes one header field and reseals, so only that field fails.
  // The last three spoil the checksum or the length instead.
  struct Case {
    std::string line;
    const char* error;
  } const cases[] = {
      {reseal(header.substr(0, 25) + "02" + header.substr(27)), "Bad geodetic ID"},
      {reseal("@xc" + header.substr(3)), "Bad identifier"},
      {reseal(header.substr(0, 7) + "XY12" + header.substr(11)), "Bad S/N entry"},
      {reseal(header.substr(0, 15) + "13" + header.substr(17)), "Bad start time value"},
      {header.substr(0, 36) + "0G", "Bad checksum format"},
      {header.substr(0, 36) + (header[37] == '0' ? "01" : "00"), "Bad checksum"},
      {header.substr(0, 30), "Too short line"},
  };
  // A fresh reader per case makes each line the first it sees, so it is read as a header.
  for (const Case& c : cases) {
    MxpLogReader fresh(false, 0);
    EXPECT_EQ(fresh.Line(c.line, error), -1) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
  MxpLogReader sequence(false, 0);
  // A clean header comes first, so the next line is read as a position.
  ASSERT_EQ(sequence.Line(header, error), 0);
  // The first position renumbered to 0002 breaks the sequence MxpLogText wrote, although its
  // checksum is valid.
  EXPECT_EQ(sequence.Line(reseal("0002" + lines[1].substr(4)), error), -1);
  EXPECT_EQ(error, "Bad record number sequence");
}

TEST(TopNavWaypoints, LinesReadBackAndWhatDoesNotFitIsPassedOver) {
  WaypointRecord w;
  w.identifier = "ANN";
  w.comment = "Annecy, lake";
  // 45°54'30" N and 6°09'05" W fall on whole arc seconds, so the read-back equals the original.
  w.latitude = DegreesToSemicircles(45 + 54 / 60.0 + 30 / 3600.0);
  w.longitude = DegreesToSemicircles(-(6 + 9 / 60.0 + 5 / 3600.0));
  w.altitude = -20;
  const std::string line = WaypointLineText(w);
  // The identifier is padded to six with '_', the comment's space and comma become '_', and the
  // negative altitude is written as 0.
  EXPECT_EQ(line, "ANN___ Annecy__lake TPT N 45 54 30 W 006 09 05 0 m\r\n");
  WaypointRecord back;
  // The "\r\n" is cut before parsing.
  ASSERT_EQ(ParseWaypointLine(line.substr(0, line.size() - 2), back), WaypointLine::Waypoint);
  // The padding underscores are dropped.
  EXPECT_EQ(back.identifier, "ANN");
  EXPECT_EQ(back.latitude, w.latitude);
  EXPECT_EQ(back.longitude, w.longitude);
  EXPECT_EQ(back.altitude, 0);

  // Blanks around the end record are allowed.
  EXPECT_EQ(ParseWaypointLine("  @EOF ", back), WaypointLine::End);
  // These are passed over: a blank line, a comment, an identifier of padding only, latitude 90, 60
  // minutes, longitude 180, an extra field, the tag WPT and the hemisphere letter Q.
  for (const char* skipped :
       {"", "; a comment", "______ x TPT N 45 54 30 E 006 09 05 10 m",
        "ANN x TPT N 90 00 00 E 006 09 05 10 m", "ANN x TPT N 45 60 00 E 006 09 05 10 m",
        "ANN x TPT N 45 54 30 E 180 09 05 10 m", "ANN x TPT N 45 54 30 E 006 09 05 10 m extra",
        "ANN x WPT N 45 54 30 E 006 09 05 10 m", "ANN x TPT Q 45 54 30 E 006 09 05 10 m"})
    EXPECT_EQ(ParseWaypointLine(skipped, back), WaypointLine::Skipped) << skipped;
  // Runs of blanks separate fields, an identifier longer than six is cut to six, and S makes the
  // latitude negative.
  ASSERT_EQ(ParseWaypointLine("  LONGNAME9   x   TPT S 10 0 0 E 20 0 0 1200 m", back),
            WaypointLine::Waypoint);
  EXPECT_EQ(back.identifier, "LONGNA");
  EXPECT_EQ(back.altitude, 1200);
  EXPECT_EQ(back.latitude, DegreesToSemicircles(-10));
}

namespace {

// Fixture for the serial runs, of XC Trainer type by default. The simulated unit sends only once
// its go flag is set.
class TopNavLink : public SerialTransferTest {
 protected:
  explicit TopNavLink(int type = protocol_type::kXcTrainer)
      : SerialTransferTest(TopNavTransfer, type, 2) {}
  // The unit starts sending once the program has opened (and purged) the port.
  SerialRun Run(TopNavUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    // The device works on the caller's state, so the test reads what the unit received or
    // acknowledged from that state afterward.
    TopNavDevice device(state);
    return RunPressed(device, state.go, function, std::move(data), line, opener);
  }
  SerialRun RunPressed(Device& device, std::atomic<bool>& go, int function, std::any data = {},
                       SimFaults line = {}, SerialPortOpener* opener = nullptr) {
    // Runs alongside the transfer. It waits for the program to open the port, then 100 ms more,
    // before letting the unit send.
    const auto press = [this, &go] {
      // At most 2000 polls of 1 ms, so go is set after about 2.1 s even if the port never opens.
      for (int i = 0; i < 2000 && !fOpener.Line(kPort)->HostOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      go = true;
    };
    return SerialTransferTest::Run(device, function, std::move(data), line, opener, press);
  }
  // The MXP test expects a two-second silence to take at least 2000/5 ms on this clock.
  FastClock fClock{5};
};

class TopNavMxpLink : public TopNavLink {
 protected:
  // The same fixture with the MXP protocol type.
  TopNavMxpLink() : TopNavLink(protocol_type::kXcTrainerMxp) {}
};

}  // namespace

TEST_F(TopNavLink, ALongTncmFlightComesDownOverAPseudoTerminal) {
  PseudoTerminal pty;
  // The test is skipped rather than failed where no pseudo-terminal opens.
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  // 120 minutes is the 7200 s that each expected time is shifted back by.
  SetSettingNumber(Setting::UtcOffsetForTN, 120);  // minutes
  const TrackPoints points = DemoTopNavPoints(7200);
  TopNavUnitState state;
  state.log = TncmLogText(points, 0x0815, '2');
  TopNavDevice device(state);
  // Here the unit waits 500 ms after the run starts before sending, instead of watching the port
  // open.
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, {}, [&state] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.go = true;
  });
  ASSERT_EQ(r.run.result, 7200) << (r.boxes.empty() ? "" : r.boxes[0]);
  const TrackPoints* got = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(got && got->size() == points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    TrackPointRecord want = points[i];
    want.time -= 7200;
    const TrackPointRecord& g = (*got)[i];
    // The log's factor (1988.410785185 semicircles per 1/6000 degree) may round a half the
    // other way.
    ASSERT_NEAR(g.latitude, want.latitude, 1) << i;
    ASSERT_NEAR(g.longitude, want.longitude, 1) << i;
    want.latitude = g.latitude;
    want.longitude = g.longitude;
    ASSERT_TRUE(SameFix(g, want)) << i << ": " << g.time << " " << g.latitude << " " << g.longitude
                                  << " " << g.gpsAltitude << " " << g.pressureAltitude << " / "
                                  << want.time << " " << want.latitude << " " << want.longitude
                                  << " " << want.gpsAltitude << " " << want.pressureAltitude;
  }
  EXPECT_EQ(r.description.familyCode, family_code::kTopNavigator);
  // 0x0815 is 2069 in decimal.
  EXPECT_EQ(r.description.displayName, "XcTrainer: 2069");
  // Format '2' carries pressure altitude.
  EXPECT_TRUE(r.description.pressureAltitude);
  EXPECT_EQ(r.status.front(), "Waiting for data");
  EXPECT_EQ(r.status.back(), "7200 points received");
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(TopNavLink, IgnoredBlocksAreCountedInABoxAndTheRestKept) {
  std::vector<std::string> lines = Lines(TncmLogText(DemoTopNavPoints(90), 7, '1'));
  // Indices 10 and 50 fall in the first and second blocks of fixes, so two blocks hold a bad fix.
  lines[10] = "ZZZZZZ000000000000000000000000\r\n";
  lines[50] = "ZZZZZZ000000000000000000000000\r\n";
  TopNavUnitState state;
  state.log = Join(lines);
  const SerialRun r = Run(state, fn::kReadTrackLog);
  // The 90 fixes less the two bad ones.
  EXPECT_EQ(r.run.result, 88);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Read GPS track log: Error(s) in 2 block(s) ignored");
}

TEST_F(TopNavLink, WaypointsComeDownAndGoUpAcknowledged) {
  Waypoints waypoints;
  // 25 waypoints spread by 1/120 degree in latitude and 1/60 degree in longitude.
  for (int i = 0; i < 25; ++i) {
    WaypointRecord w;
    w.identifier = "TP" + std::to_string(i);
    w.comment = "Turnpoint " + std::to_string(i);
    w.latitude = DegreesToSemicircles(45.5 + i / 120.0);
    w.longitude = DegreesToSemicircles(6.0 + i / 60.0);
    w.altitude = 500 + i;
    waypoints.push_back(w);
  }
  TopNavUnitState state;
  // The unit sends the waypoint text on its own, as it sends a log.
  state.log = TopNavWaypointText(waypoints);
  SerialRun r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 25) << (r.boxes.empty() ? "" : r.boxes[0]);
  const Waypoints* got = std::any_cast<Waypoints>(&r.run.data);
  ASSERT_TRUE(got);
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    EXPECT_EQ((*got)[i].identifier, waypoints[i].identifier);
    EXPECT_EQ((*got)[i].altitude, waypoints[i].altitude);
    // Positions travel in whole arc seconds.
    EXPECT_NEAR(SemicirclesToDegrees((*got)[i].latitude),
                SemicirclesToDegrees(waypoints[i].latitude), 1 / 7200.0);
  }

  TopNavUnitState unit;
  // For the upload, the unit waits to be sent to instead of sending.
  unit.sendsOnItsOwn = false;
  r = Run(unit, fn::kWriteWaypoints, waypoints);
  EXPECT_EQ(r.run.result, 25) << (r.boxes.empty() ? "" : r.boxes[0]);
  // 25 waypoint lines and the end record, with no header line, so received[3] is the fourth
  // waypoint.
  ASSERT_EQ(unit.received.size(), 26u);
  EXPECT_EQ(unit.received.back(), "@EOF");
  EXPECT_TRUE(unit.acknowledged);
  WaypointRecord w;
  ASSERT_EQ(ParseWaypointLine(unit.received[3], w), WaypointLine::Waypoint);
  EXPECT_EQ(w.identifier, "TP3");

  TopNavUnitState silent;
  silent.sendsOnItsOwn = false;
  SimFaults line;
  // With a silent line no acknowledge returns, so the upload fails with one box.
  line.silent = true;
  r = Run(silent, fn::kWriteWaypoints, waypoints, line);
  EXPECT_EQ(r.run.result, -1);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Write GPS waypoints: E402 Missing acknowledge");
}

TEST_F(TopNavMxpLink, AnMxpLogEndsWithItsLastPositionOrTwoSecondsAfterTheUnitStops) {
  const TrackPoints points = DemoTopNavPoints(80);
  TopNavUnitState state;
  // 0x2A is the serial 42 shown in the product line.
  state.log = MxpLogText(points, true, 0x2A, 1);
  SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 80) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_EQ(r.product.back(), "XC Trainer V1.2-34, S/N 42");

  // The unit stops after 50 of its 80 positions: they are kept.
  const std::vector<std::string> lines = Lines(state.log);
  // The header and the first 50 position lines.
  state.log = Join(std::vector<std::string>(lines.begin(), lines.begin() + 51));
  // The earlier run left go set. Clearing it makes the unit wait for the port again.
  state.go = false;
  const auto start = std::chrono::steady_clock::now();
  r = Run(state, fn::kReadTrackLog);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(r.run.result, 50) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_GE(took, std::chrono::milliseconds(2000 / 5));  // the silence, on the fast clock
  const TrackPoints* got = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(got);
  // The last kept fix is demo fix 49, and this log reads back with pressure altitude 0.
  EXPECT_TRUE(SameFix(got->back(), [&] {
    TrackPointRecord p = points[49];
    p.pressureAltitude = 0;
    return p;
  }()));

  // A silent unit: 10 s for the first data.
  SimFaults silent;
  silent.silent = true;
  // state still holds the 50-position log, and the silent line keeps its bytes from arriving.
  r = Run(state, fn::kReadTrackLog, {}, silent);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Read GPS track log: No points detected");
}

TEST_F(TopNavMxpLink, AGeodeticIdOtherThan01IsRefused) {
  TopNavUnitState state;
  std::string log = MxpLogText(DemoTopNavPoints(10), true, 1, 1);
  // Characters 25 and 26 hold the header's geodetic ID.
  log.replace(25, 2, "02");
  std::uint8_t x = 0;
  // This is the same XOR over the first 36 characters that reseal computes. Written at 36, it
  // leaves only the ID wrong.
  for (std::size_t i = 0; i < 36; ++i)
    x ^= static_cast<std::uint8_t>(log[i]);
  char sum[3];
  std::snprintf(sum, sizeof sum, "%02X", x);
  log.replace(36, 2, sum);
  state.log = log;
  const SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Decode track log sentence: E202 Bad geodetic ID");
  // No points are returned when the header is refused.
  EXPECT_FALSE(r.run.data.has_value());
}

TEST_F(TopNavLink, APortThatFailsAtAnyStepEndsEachTransferCleanly) {
  // Two waypoints with distinct fields for the upload case.
  const Waypoints upload = {{1, 2, 10, "A1", "ONE", 0, false}, {3, 4, 20, "B2", "TWO", 0, false}};
  for (const int function : {fn::kReadTrackLog, fn::kReadWaypoints, fn::kWriteWaypoints}) {
    const std::any data = function == fn::kWriteWaypoints ? std::any(upload) : std::any();
    const auto fill = [function](TopNavUnitState& s) {
      // Only the upload needs the unit to wait. The reads need it to send once go is set.
      s.sendsOnItsOwn = function != fn::kWriteWaypoints;
      s.log = function == fn::kReadTrackLog ? TncmLogText(DemoTopNavPoints(60), 1, '1')
                                            : TopNavWaypointText({{1, 2, 10, "A1", "", 0, false}});
    };
    TopNavUnitState counted;
    fill(counted);
    // -1 makes the counting run only count port operations, and that count sizes the sweep.
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, data, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    // More than four operations, so the sweep reaches past opening the port.
    ASSERT_GT(operations, 4);
    // Each run fails exactly one operation, from the first to the last counted.
    for (int failAt = 0; failAt < operations; ++failAt) {
      TopNavUnitState state;
      fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, data, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      // Whatever fails, the transfer reports completion exactly once.
      EXPECT_EQ(r.run.completions, 1) << where;
      // A failure after the last needed read can still leave a full result.
      if (r.run.result >= 0) continue;  // a read after the end failed
      ASSERT_EQ(r.boxes.size(), 1u) << where;
      // The one box must be a port failure message.
      EXPECT_TRUE(PortFailureBox(r.boxes[0])) << where << ": " << r.boxes[0];
      if (function != fn::kWriteWaypoints) {
        EXPECT_FALSE(r.run.data.has_value()) << where;
      }
      // The port must be closed after every failed run.
      EXPECT_TRUE(r.portClosed) << where;
    }
  }
}

namespace {

// The transcript lives under ODYSSA_SIM_DIR, beside the simulator sources.
const std::string kTranscript = std::string(ODYSSA_SIM_DIR) + "/transcripts/topnav-tncm.txt";

}  // namespace

// A recorded TNCM log as an XC Trainer sends it (tests/sim/transcripts/topnav-tncm.txt), played
// back byte for byte once the program listens.
TEST_F(TopNavLink, TheRecordedTranscriptStillGivesItsPoints) {
  std::vector<TranscriptStep> steps;
  int line = 0;
  // If parsing fails, the line number set by ParseTranscript is reported.
  ASSERT_TRUE(ParseTranscript(ReadBytes(kTranscript), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  std::atomic<bool> go{false};
  // Holds the script back until go is set, so RunPressed's port wait gates it as it gates the
  // simulator.
  WhenPressed pressed(device, go);
  const SerialRun r = RunPressed(pressed, go, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 45) << (r.boxes.empty() ? "" : r.boxes[0]);
  // Every scripted step must have been played, and no byte outside the script received.
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
}

// Records the transcript anew from the simulator (run by hand after a deliberate change).
TEST_F(TopNavLink, DISABLED_Record) {
  TopNavUnitState state;
  // The same serial and format as the recorded file, for 45 fixes.
  state.log = TncmLogText(DemoTopNavPoints(45), 0x0815, '2');
  TopNavDevice device(state);
  // Wraps the simulator and keeps the exchange as transcript text.
  RecordingDevice recording(device);
  const SerialRun r = RunPressed(recording, state.go, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 45);
  // Binary mode keeps the recorded line endings byte for byte.
  std::ofstream(kTranscript, std::ios::binary)
      << "# XC Trainer, a TNCM log of 45 fixes (format 2), recorded from tests/sim/TopNavSim by "
         "TopNavLink.DISABLED_Record\n"
      << recording.Text();
}

// At the unit's speed, paced by the simulator: a two-hour TNCM log of an XC Trainer at 57600
// baud, a half-hour one of a Top Navigator at 9600 and a two-hour MXP log at 57600, against the time their bytes
// need on the line (10 bits a byte). Run by hand:
// build/test/tests/devtool/topnav/devtool_topnav_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(TopNavLink, DISABLED_PacedDownloads) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  // 1,200,000 ms is twenty minutes, long enough for a paced two-hour log.
  fTransferLimitMs = 1200000;
  struct Case {
    const char* what;
    int type;
    std::uint32_t baud;
    bool mxp;
    int points;
  } const cases[] = {
      {"XC Trainer TNCM", protocol_type::kXcTrainer, 57600, false, 7200},
      {"Top Navigator TNCM", protocol_type::kTopNavigator, 9600, false, 1800},
      {"XC Trainer MXP", protocol_type::kXcTrainerMxp, 57600, true, 7200},
  };
  for (const Case& c : cases) {
    const TrackPoints points = DemoTopNavPoints(c.points);
    TopNavUnitState state;
    // A Top Navigator logs GPS altitudes only.
    const char format = c.type == protocol_type::kTopNavigator ? '1' : '2';
    state.log = c.mxp ? MxpLogText(points, true, 1, 2) : TncmLogText(points, 1, format);
    TopNavDevice device(state);
    SimFaults paced;
    paced.pacingBaud = c.baud;
    // The fixture was built for one type, so each case switches it.
    SerialTransferTest::SetType(c.type);
    const auto start = std::chrono::steady_clock::now();
    const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, paced, [&state] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      state.go = true;
    });
    // The 500 ms the unit waits before sending is taken off.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - 0.5;
    ASSERT_EQ(r.run.result, c.points) << c.what << (r.boxes.empty() ? "" : r.boxes[0]);
    const double bytes = static_cast<double>(state.log.size());
    // Line time is bytes × 10 / baud. At 57600 baud that is 5760 bytes a second, so a ratio near 1
    // means the download keeps up with the line.
    std::printf(
        "%s: %d points, %.0f bytes at %u baud, line %.2f s, download %.2f s, ratio "
        "%.3f\n",
        c.what, r.run.result, bytes, c.baud, bytes * 10 / c.baud, seconds,
        seconds / (bytes * 10 / c.baud));
  }
}
