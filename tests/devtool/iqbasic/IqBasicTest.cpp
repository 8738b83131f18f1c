// IQ Basic and Flytec 6015: the text lines as pure functions, and track log, flight list,
// waypoint and upload transfers against the simulated unit, the fault sweep, a long flight over a
// pseudo-terminal and a recorded conversation.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "devtool/protocols/iqbasic/IqBasicLines.h"
#include "devtool/protocols/iqbasic/IqBasicRoutines.h"
#include "devtool/tracklog/IgcFile.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/IqBasicSim.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace iqbasic;
namespace fn = access_function;

TEST(IqBasicLines, ParameterAnswersCarryTheirBytesLeastSignificantFirst) {
  // Hex pairs are read least significant first: 67 12 00 00 is 0x1267 = 4711, and 19 05 is 0x0519
  // = 1305.
  EXPECT_EQ(ParameterValue("RPA_00_67120000\r", 0), std::optional<std::uint32_t>(4711));
  EXPECT_EQ(ParameterValue("RPA_02_1905", 2), std::optional<std::uint32_t>(0x0519));
  EXPECT_EQ(ParameterValue("RPA_01_00", 1), std::optional<std::uint32_t>(0));
  // Each of these is refused: an index other than the one asked for, no digits, an odd number of
  // digits, a non-hex digit, five bytes, a non-RPA answer, and a prefix before RPA.
  for (const char* bad : {"RPA_01_00", "RPA_00_", "RPA_00_123", "RPA_00_12G4", "RPA_00_0102030405",
                          "No Par", "XRPA_00_12"})
    EXPECT_FALSE(ParameterValue(bad, 0)) << bad;
  Product p;
  p.serial = 4711;
  p.type = 0;
  p.version = 1305;
  // Version 1305 is shown as 1.3.05. Type 0 gives "IQ-BASIC" and type 1 gives "6015".
  EXPECT_EQ(ProductLine(p), "IQ-BASIC, SW 1.3.05, S/N 4711");
  p.type = 1;
  EXPECT_EQ(ModelName(p.type), "6015");
  // The track index is sent in hex, so 10 becomes 0A.
  EXPECT_EQ(TrackRequest(10), "ACT_21_0A\r\n");
}

TEST(IqBasicLines, TrackListLines) {
  ListedLine t;
  ASSERT_TRUE(ParseTrackListLine(
      "  3; 24.07.14; 09:05:30;   2; 01:02:03;    0; 2100; 1200;  4.5; -3.2;  45.0;Jane;G;ID", t));
  EXPECT_EQ(t.index, 3);
  // The date field is read as yy.mm.dd, and 01:02:03 lasts 3600 + 120 + 3 = 3723 s.
  EXPECT_EQ(t.start, CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 9, 5, 30)));
  EXPECT_EQ(t.duration, 3723u);
  for (const char* bad :
       {" Done", "No Data", "x; 24.07.14; 09:05:30; 2; 01:02:03",
        "3; 24.13.14; 09:05:30; 2; 01:02:03", "3; 24.07.14; 24:05:30; 2; 01:02:03",
        "3; 24.07.14; 09:05:30; 2", "255; 24.07.14; 09:05:30; 2; 01:02:03"})
    EXPECT_FALSE(ParseTrackListLine(bad, t)) << bad;
}

TEST(IqBasicLines, WaypointLinesBothWaysAndTheFieldThatDoesNotRead) {
  WaypointRecord w;
  ASSERT_EQ(ParseWaypointLine("WP01 Peak 1     ;S  45'20.567;W 006'04.321;  1234;   400", w), 0);
  EXPECT_EQ(w.identifier, "WP01");
  EXPECT_EQ(w.comment, "WP01 Peak 1");
  // S and W make the values negative, and the minutes with three decimals are added as a fraction
  // of a degree.
  EXPECT_EQ(w.latitude, DegreesToSemicircles(-(45 + 20.567 / 60)));
  EXPECT_EQ(w.longitude, DegreesToSemicircles(-(6 + 4.321 / 60)));
  EXPECT_EQ(w.altitude, 1234);
  // Written back, the line reads as the same waypoint.
  const std::string line = WaypointUploadLine(w);
  // The name is padded to 16 characters before the first separator.
  EXPECT_EQ(line, "WP01 Peak 1     ;S  45'20.567;W 006'04.321;  1234;   400\r\n");
  WaypointRecord again;
  ASSERT_EQ(ParseWaypointLine(line.substr(0, line.size() - 2), again), 0);
  EXPECT_EQ(again, w);

  struct Case {
    const char* line;
    int field;
  } const cases[] = {
      {";N  45'20.567;E 006'04.321;  1234;   400", 1},
      {"A;X  45'20.567;E 006'04.321;  1234;   400", 2},
      {"A;N  90'00.000;E 006'04.321;  1234;   400", 2},
      {"A;N  45'60.000;E 006'04.321;  1234;   400", 2},
      {"A;N  45'20.56;E 006'04.321;  1234;   400", 2},
      {"A;N  45'20.567;E 181'04.321;  1234;   400", 3},
      {"A;N  45'20.567;E 006'04.321;  12a4;   400", 4},
      {"A;N  45'20.567;E 006'04.321", 5},
  };
  // The result is the number of the field that does not read, counted from 1, and 0 when all read.
  // Missing fields count as field 5.
  for (const Case& c : cases)
    EXPECT_EQ(ParseWaypointLine(c.line, w), c.field) << c.line;

  // A name that holds the field separator or a line end cannot add a field or end the line.
  WaypointRecord named;
  named.comment = "A;B\r\nC'D";
  const std::string safe = WaypointUploadLine(named);
  // ';', '\r', '\n' and '\'' each become a space, so "A;B\r\nC'D" becomes "A B  C D", padded to
  // 16, then ';'.
  EXPECT_EQ(safe.substr(0, 17), "A B  C D        ;");
  EXPECT_EQ(std::count(safe.begin(), safe.end(), ';'), 4);
  EXPECT_EQ(std::count(safe.begin(), safe.end(), '\n'), 1);
}

namespace {

class IqBasicTransferTest : public SerialTransferTest {
 protected:
  IqBasicTransferTest() : SerialTransferTest(IqBasicTransfer, protocol_type::kIqBasic, 2) {}
  void SetUp() override {
    SerialTransferTest::SetUp();
    // Each test starts with no track chooser and with track 0 as the only one to download, unless
    // it picks others.
    brauniger::SetTrackChooser({});
    CommandLineTracks({0});
  }
  SerialRun Run(IqBasicUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    IqBasicDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener);
  }
  FastClock fClock{20};
};

// Falls back to the first flight when no flight has that index.
const IqBasicFlight& FlightOf(const IqBasicUnitState& state, int index) {
  for (const IqBasicFlight& f : state.flights)
    if (f.index == index) return f;
  return state.flights.front();
}

}  // namespace

TEST_F(IqBasicTransferTest, FlightsHalfAnHourApartComeDownAsOneSegment) {
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {500, 400, 300}, 0);
  CommandLineTracks({0, 1});
  // Tracks 0 and 1 give 500 + 400 = 900 points. Flight 1 comes first and flight 0 ends the list,
  // and only one point starts a new segment.
  const SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 900) << FirstBox(r);
  EXPECT_TRUE(r.boxes.empty());
  const TrackPoints& points = *Points(r);
  EXPECT_EQ(points.front().time, FlightOf(state, 1).start);
  EXPECT_EQ(points.back().time, FlightOf(state, 0).start + 499);
  EXPECT_EQ(std::count_if(points.begin(), points.end(),
                          [](const auto& p) { return (p.flags & kPointNewSegment) != 0; }),
            1);
  EXPECT_EQ(points[0].pressureAltitude, FlightOf(state, 1).fixes[0].pressureAltitude);
  // Only the signed IGC text of flight 0 is kept.
  EXPECT_EQ(r.signedIgc, IqBasicIgcText(FlightOf(state, 0), state.serial));
  EXPECT_EQ(r.description.familyCode, family_code::kIqBasic);
  EXPECT_EQ(r.description.origin, kOriginDownload);
  EXPECT_EQ(r.description.displayName, "6015: 4711");
  EXPECT_TRUE(Shown(r.product, "6015, SW 1.3.05, S/N 4711"));
  EXPECT_TRUE(Shown(r.status, "3 tracks in track list found"));
  // The status is accepted either exactly or as any line that starts with the position prefix.
  EXPECT_TRUE(Shown(r.status, "Track position 400 (0m 0s)") ||
              std::any_of(r.status.begin(), r.status.end(), [](const std::string& s) {
                return s.rfind("Track position 400 (", 0) == 0;
              }));
  EXPECT_TRUE(Shown(r.notes, "Progress 400/?"));

  // Flights 0 and 2 lie more than an hour apart.
  CommandLineTracks({0, 2});
  const SerialRun gap = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(FirstBox(gap), "Read GPS track log: Time gap between tracks greater than 3600 s");
  EXPECT_FALSE(gap.run.data.has_value());
  EXPECT_TRUE(gap.signedIgc.empty());
}

TEST_F(IqBasicTransferTest, AnUnsignedFlightIsKeptAsAFileAndSaysSo) {
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {200}, 0);
  // With the signed file turned off, the points still arrive, but the box reports it and the
  // origin becomes a file.
  state.flights[0].signedFile = false;
  const SerialRun r = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(r.run.result, 200);
  EXPECT_EQ(FirstBox(r), "Read GPS track log: No G-records found");
  EXPECT_EQ(r.description.origin, kOriginFile);
}

TEST_F(IqBasicTransferTest, BrokenIgcLinesNameTheirFault) {
  struct Case {
    const char* replace;  // the B record of the second fix becomes this
    const char* box;
  } const cases[] = {
      {"B09000X4612003N00730005EA0120101231", "Read GPS track log: Format error 7 in IGC sentence"},
      {"b09000146120003N00730005EA0120101231", "Read GPS track log: Bad record type (62)"},
  };
  for (const Case& c : cases) {
    IqBasicUnitState state;
    FillDemoIqBasicUnit(state, {20}, 0);
    const std::string text = IqBasicIgcText(state.flights[0], state.serial);
    // A device that sends the file with one line changed.
    std::string broken = text;
    // Finds the second "\r\nB" and steps past the CR LF to the 'B' of the second fix.
    const std::size_t second = broken.find("\r\nB", broken.find("\r\nB") + 2) + 2;
    broken.replace(second, broken.find("\r\n", second) - second, c.replace);
    IqBasicDevice plain(state);
    // Track requests, which contain "ACT_21_", get the altered file. Every other request goes to
    // the real simulator.
    FunctionDevice device([&](std::span<const std::uint8_t> bytes, DeviceOutput& out) {
      const std::string request(bytes.begin(), bytes.end());
      if (request.find("ACT_21_") != std::string::npos) {
        out.Send(broken);
        return;
      }
      plain.Receive(bytes, out);
    });
    const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
    EXPECT_EQ(FirstBox(r), c.box);
    EXPECT_FALSE(r.run.data.has_value());
  }
  // A bad date names its line.
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {20}, 0);
  IqBasicDevice plain(state);
  FunctionDevice device([&](std::span<const std::uint8_t> bytes, DeviceOutput& out) {
    const std::string request(bytes.begin(), bytes.end());
    if (request.find("ACT_21_") != std::string::npos) {
      out.Send(std::string("AFLY711\r\nHFDTE321324\r\n"));
      return;
    }
    plain.Receive(bytes, out);
  });
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  EXPECT_EQ(FirstBox(r), "Read GPS track log: HFDTE sentence error: HFDTE321324");
}

TEST_F(IqBasicTransferTest, FlightListAndAnEmptyOne) {
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {60, 120}, 0);
  const SerialRun r = Run(state, fn::kReadFlightList);
  ASSERT_EQ(r.run.result, 2) << FirstBox(r);
  const auto* entries = std::any_cast<std::vector<FlightListEntry>>(&r.run.data);
  ASSERT_TRUE(entries && entries->size() == 2u);
  EXPECT_EQ((*entries)[1].start, FlightOf(state, 1).start);
  // Entry 1 matches the second flight of 120 fixes.
  EXPECT_EQ((*entries)[1].duration, 120u);
  state.flights.clear();
  const SerialRun none = Run(state, fn::kReadFlightList);
  EXPECT_EQ(FirstBox(none), "Read GPS track list: No tracks found");
}

TEST_F(IqBasicTransferTest, WaypointsComeDownAndGoUpWithEachAnswerChecked) {
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {10}, 25);
  const SerialRun r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 25) << FirstBox(r);
  const Waypoints& read = *std::any_cast<Waypoints>(&r.run.data);
  EXPECT_EQ(read[3].identifier, "WP03");
  EXPECT_EQ(read[3].comment, "WP03 Peak 3");
  // The WP03 latitude is compared with the simulator's layout of waypoints, including the S sign.
  EXPECT_EQ(read[3].latitude, DegreesToSemicircles(-(45 + 3 * 1234 / 60000.0)));
  EXPECT_EQ(read[3].altitude, 375);
  EXPECT_TRUE(Shown(r.status, "25 waypoints received"));

  // Sent back to an empty unit with room for 20: the first 20 arrive, 5 are refused.
  IqBasicUnitState target;
  target.waypointCapacity = 20;
  // With room for 20, the first 20 are stored. The result is -1, and one box gives the count and
  // the first error.
  const SerialRun up = Run(target, fn::kWriteWaypoints, read);
  EXPECT_EQ(up.run.result, -1);
  EXPECT_EQ(FirstBox(up),
            "Waypoint upload response error: 20 of 25 waypoints ok. First error was \"full list\"");
  ASSERT_EQ(target.waypoints.size(), 20u);
  EXPECT_EQ(target.waypoints[3].name, "WP03 Peak 3");
  EXPECT_EQ(target.waypoints[3].latitude, state.waypoints[3].latitude);
  EXPECT_EQ(target.waypoints[4].longitude, state.waypoints[4].longitude);

  IqBasicUnitState roomy;
  // A unit with default room takes all 25 with no box.
  const SerialRun all = Run(roomy, fn::kWriteWaypoints, read);
  EXPECT_EQ(all.run.result, 25);
  EXPECT_TRUE(all.boxes.empty());
  EXPECT_TRUE(Shown(all.notes, "Sent wpt 25/25"));
}

// ---- The fault sweep ----

namespace {

bool KnownFailure(std::string box) {
  // An open failure can add text after a line break, so only its first line is compared.
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const char* const texts[] = {
      "Connecting to GPS on /dev/sim-serial: Could not open serial port (sure it's the right one "
      "?)",
      "Connecting to GPS on /dev/sim-serial: Error while initialising port",
      "Requesting GPS product data: COM port write error",
      "Requesting GPS product data: COM port read error",
      "Get GPS product data: No valid response from GPS",
      "Read GPS track list: COM port write error",
      "Read GPS track list: COM port read error",
      "Read GPS track list: Bad track list line",
      "Read GPS track list: No tracks found",
      "Read GPS track log: COM port write error",
      "Read GPS track log: COM port read error",
      "Read GPS track log: No points detected",
      "Read GPS track log: Bad or missing A-record",
      "Read GPS track log: Too long sentence",
      "Read GPS track log: No G-records found",
      "Read GPS waypoints: COM port write error",
      "Read GPS waypoints: COM port read error",
      "Upload waypoints: COM port write error",
      "Upload waypoints: COM port read error",
  };
  for (const char* text : texts)
    if (box == text) return true;
  // These messages end in variable text, so only their start is matched. Any other box returns
  // false and fails the sweep.
  for (const char* prefix :
       {"Read GPS track log: Format error ",
        "Read GPS track log: HFDTE sentence error: ", "Read GPS track log: Bad record type (",
        "Read GPS track log: Overlapping tracks (", "Read GPS track log: Time gap between tracks",
        "Read GPS waypoints: Waypoint string parse error ", "Waypoint upload response error: "})
    if (box.rfind(prefix, 0) == 0) return true;
  return false;
}

struct Conversation {
  const char* what;
  int function;
};

const Conversation kConversations[] = {
    {"track log", fn::kReadTrackLog},
    {"flight list", fn::kReadFlightList},
    {"waypoints", fn::kReadWaypoints},
    {"waypoint upload", fn::kWriteWaypoints},
};

class IqBasicFaultSweep : public IqBasicTransferTest {
 protected:
  void SetUp() override {
    IqBasicTransferTest::SetUp();
    // The sweep downloads both flights, so the list and the join of two tracks are exercised too.
    CommandLineTracks({0, 1});
  }
  // Two flights of 30 and 40 fixes and 4 waypoints.
  static void Fill(IqBasicUnitState& state) { FillDemoIqBasicUnit(state, {30, 40}, 4); }
  static std::any Data(int function) {
    // Only the waypoint upload takes data: two waypoints, one named only by comment and one only
    // by identifier with a south latitude.
    if (function != fn::kWriteWaypoints) return {};
    IqBasicUnitState source;
    Fill(source);
    Waypoints w(2);
    w[0].comment = "ONE";
    w[1].identifier = "TWO";
    w[1].latitude = -1000000;
    return w;
  }
  // A clean failure completes once with -1, shows one or two boxes and ends on a known one. It
  // keeps no data or signed file, closes the port, and leaves no GPS access running.
  void ExpectCleanFailure(const SerialRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_GE(r.boxes.size(), 1u) << where << ": " << (r.status.empty() ? "" : r.status.back());
    ASSERT_LE(r.boxes.size(), 2u) << where;  // "No G-records found" may come before
    EXPECT_TRUE(KnownFailure(r.boxes.back())) << where << ": " << r.boxes.back();
    EXPECT_FALSE(r.run.data.has_value()) << where;
    EXPECT_TRUE(r.signedIgc.empty()) << where;
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }
};

}  // namespace

TEST_F(IqBasicFaultSweep, APortThatFailsAtAnyStepEndsEachConversationCleanly) {
  for (const Conversation& c : kConversations) {
    IqBasicUnitState counted;
    Fill(counted);
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, c.function, Data(c.function), {}, &counting).run.result, 0) << c.what;
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5) << c.what;
    // Every step through the product data and the requests; then every seventh read.
    for (int failAt = 0; failAt < operations; failAt += failAt < 40 ? 1 : 7) {
      IqBasicUnitState state;
      Fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, c.function, Data(c.function), {}, &faulty);
      const std::string where = std::string(c.what) + ", port fails at " + std::to_string(failAt);
      if (r.run.result >= 0) {
        EXPECT_TRUE(r.boxes.empty()) << where;  // a read of the last silence
        continue;
      }
      ExpectCleanFailure(r, where);
    }
  }
}

TEST_F(IqBasicFaultSweep, AUnitThatIsCutOffOrGarbledAtAnyByteEndsCleanly) {
  for (const Conversation& c : kConversations) {
    // Cuts fall at 0, 11, … 110, 121, then 278, 435 and so on. The loop stops at the first cut
    // late enough for the conversation to succeed, and the ASSERT stops it from running past 20000
    // bytes.
    for (std::size_t cut = 0;; cut += cut < 120 ? 11 : 157) {
      ASSERT_LT(cut, 20000u) << c.what;
      IqBasicUnitState state;
      Fill(state);
      SimFaults line;
      line.cutAfterBytes = cut;
      const SerialRun r = Run(state, c.function, Data(c.function), line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", line cut after " + std::to_string(cut));
    }
    // Corrupts one byte at each of 0, 83, … 1494, which is 19 positions.
    for (std::size_t at = 0; at < 1500; at += 83) {
      IqBasicUnitState state;
      Fill(state);
      SimFaults line;
      line.corruptByteAt = at;
      const SerialRun r = Run(state, c.function, Data(c.function), line);
      if (r.run.result >= 0) continue;  // a byte nothing checks (a digit of a position)
      ExpectCleanFailure(r, std::string(c.what) + ", byte " + std::to_string(at) + " corrupted");
    }
  }
}

// ---- Over a pseudo-terminal ----

TEST_F(IqBasicTransferTest, ATenHourFlightComesDownWholeOverAPseudoTerminal) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {36000}, 0);
  IqBasicDevice device(state);
  const auto start = std::chrono::steady_clock::now();
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("36000 fixes in %.2f s\n", seconds);
  ASSERT_EQ(r.run.result, 36000) << FirstBox(r);
  // 36000 fixes one second apart end at start + 35999.
  EXPECT_EQ(Points(r)->back().time, state.flights[0].start + 35999);
  IgcParseResult parsed;
  // The signed file must parse back to all 36000 fixes.
  EXPECT_EQ(ParseIgcText(r.signedIgc, parsed), 36000);
}

// At the simulator's paced 57600 baud. Run by hand:
// build/test/tests/devtool/iqbasic/devtool_iqbasic_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(IqBasicTransferTest, DISABLED_PacedTenHourDownloadKeepsUpWithTheLine) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {36000}, 0);
  IqBasicDevice device(state);
  SimFaults line;
  line.pacingBaud = 57600;
  const auto start = std::chrono::steady_clock::now();
  // Ten minutes, so the paced download is not stopped by the transfer limit.
  fTransferLimitMs = 600000;
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, line);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.run.result, 36000) << FirstBox(r);
  const std::size_t bytes = IqBasicIgcText(state.flights[0], state.serial).size();
  // At 10 bits a byte, 57600 baud moves 5760 bytes a second.
  const double lineSeconds = bytes * 10.0 / 57600;
  std::printf(
      "%zu bytes, line %.2f s, download %.2f s (2 s of it the closing silence), ratio "
      "%.3f\n",
      bytes, lineSeconds, seconds, seconds / lineSeconds);
}

// ---- A recorded conversation ----

namespace {

std::string TranscriptPath(const char* extension) {
  return std::string(ODYSSA_SIM_DIR) + "/transcripts/iqbasic-6015" + extension;
}

}  // namespace

TEST_F(IqBasicTransferTest, TheRecordedConversationGivesItsIgcFile) {
  std::vector<TranscriptStep> steps;
  int line = 0;
  // If parsing fails, line holds the transcript line that failed.
  ASSERT_TRUE(ParseTranscript(ReadBytes(TranscriptPath(".txt")), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << FirstBox(r);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  // The signed IGC must match the stored file byte for byte.
  EXPECT_EQ(r.signedIgc, ReadBytes(TranscriptPath(".igc")));
}

TEST_F(IqBasicTransferTest, DISABLED_Record) {
  IqBasicUnitState state;
  FillDemoIqBasicUnit(state, {30}, 0);
  IqBasicDevice device(state);
  RecordingDevice recording(device);
  const SerialRun r = SerialTransferTest::Run(recording, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << FirstBox(r);
  std::ofstream(TranscriptPath(".txt"), std::ios::binary)
      << "# Flytec 6015 (software 1.3.05), one flight of 30 fixes, recorded from "
         "tests/sim/IqBasicSim "
         "by IqBasicTransferTest.DISABLED_Record\n"
      << recording.Text();
  // The IGC file is written next to the transcript, because the playback test compares against it.
  std::ofstream(TranscriptPath(".igc"), std::ios::binary) << r.signedIgc;
}
