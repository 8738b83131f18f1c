// DSX instruments: the connection answer, list lines and pilot-data commands as pure functions,
// and the connection, track list, tracks and pilot data against the simulated unit on an
// in-memory line and on a pseudo-terminal, with the port fault sweep.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/protocols/dsx/DsxCommands.h"
#include "devtool/protocols/dsx/DsxRoutines.h"
#include "devtool/tracklog/TrackLog.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/BraunigerSim.h"
#include "tests/sim/DsxSim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

using namespace dsx;
namespace fn = access_function;

// The first two cases show that the closing "#" prompt is needed after the "Connected" text, and
// the third shows that a prompt standing before the text does not count.
TEST(DsxCommands, TheConnectionAnswerListLinesAndPilotCommands) {
  EXPECT_TRUE(ConnectionAnswered("\r\nConnected\n\r\r\n#"));
  EXPECT_FALSE(ConnectionAnswered("\r\nConnected\n\r\r\n"));
  EXPECT_FALSE(ConnectionAnswered("\n\r\r\n# Conn"));  // the order counts

  ListedTrack t;
  // A good line gives 0, with number 12 and records 3456; packing both as number * 10000 + records
  // (12 * 10000 + 3456 = 123456) checks the two fields in one comparison.
  EXPECT_EQ(ParseTrackListLine("  12   3456 ", t), 0);
  EXPECT_EQ(t.number * 10000 + t.records, 123456);
  // Each malformed line gives 1: an empty line, one field, a non-numeric field in either place, or
  // a third field.
  for (const char* bad : {"", "12", "12 x", "a 12", "12 34 56"})
    EXPECT_EQ(ParseTrackListLine(bad, t), 1) << bad;
  // A track number of 1000 is refused with its own code 2, apart from the malformed lines.
  EXPECT_EQ(ParseTrackListLine("1000 5", t), 2);

  PilotData data;
  data.pilot = "Ann\rFR,ZZ";  // a CR would end the command, a comma add a field
  data.gliding = true;
  data.callSign = "D-1234";
  const std::vector<std::string> commands = PilotDataCommands(data);
  // Six commands come out, each ending in CR; the sixth starts with C1 and the gliding flag 1, and
  // the call sign sits in the third comma-separated field.
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0], "H1Ann FR ZZ\r");
  EXPECT_EQ(commands[5], "C11,,D-1234,,\r");
}

namespace {

class DsxLink : public SerialTransferTest {
 protected:
  DsxLink() : SerialTransferTest(DsxTransfer, protocol_type::kDsx, 3) {}
  // A fresh DsxDevice wraps the caller's state on each call, so the commands the unit received
  // stay in the state for the test to inspect, and a second run continues from the same state.
  SerialRun Run(DsxUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    DsxDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener);
  }
  FastClock fClock{10};
};

// The TRACK list of a command line for the time of a test.
class ScopedTracks {
 public:
  explicit ScopedTracks(std::initializer_list<int> tracks) {
    // Track numbers go into the batch command's track array in the order given, starting at index
    // 0.
    auto command = std::make_unique<BatchCommand>();
    int i = 0;
    for (int t : tracks)
      command->tracks[i++] = t;
    // The command is handed over to the global setting; the destructor sets it back to null, so
    // later tests run with no TRACK list.
    SetBatchCommand(std::move(command));
  }
  ~ScopedTracks() { SetBatchCommand(nullptr); }
};

}  // namespace

TEST_F(DsxLink, TwoLongFlightsComeDownOverAPseudoTerminalMergedInTimeOrder) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  DsxUnitState state;
  // Two flights of the same day, the later listed first.
  const GpsTime noon = CalendarToGpsTime(MakeCalendarTime(2024, 8, 20, 12));
  // Track 1 is flown at noon and track 2 two hours (7200 s) earlier, 3000 fixes each, so the
  // merged log must put track 2's fixes first.
  state.tracks.push_back({1, DemoFlightIgc(noon, 3000, "DSX")});
  state.tracks.push_back({2, DemoFlightIgc(noon - 7200, 3000, "DSX")});
  DsxDevice device(state);
  // The TRACK list names track 2 before track 1, yet the expected commands read FR1 before FR2.
  ScopedTracks tracks({2, 1});
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 6000) << (r.boxes.empty() ? "" : r.boxes[0]);
  const TrackLog* log = std::any_cast<TrackLog>(&r.run.data);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->points.size(), 6000u);
  EXPECT_TRUE(std::is_sorted(log->points.begin(), log->points.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; }));
  // Only the first point opens a segment; point 3000, the first fix of the later flight, carries
  // no flag.
  EXPECT_EQ(log->points[0].flags, kPointNewSegment);
  EXPECT_EQ(log->points[3000].flags, 0);  // the merged flight continues the segment
  // The earliest point comes from track 2: noon minus 7200 s falls at hour 10.
  EXPECT_EQ(GpsTimeToCalendar(log->points[0].time).hour, 10);
  EXPECT_EQ(log->signedIgc, state.tracks[0].igc);  // the first downloaded, without "ZZZZ"
  EXPECT_EQ(r.description.familyCode, family_code::kDsx);
  EXPECT_EQ(r.status.back(), "6000 points received");
  EXPECT_TRUE(r.boxes.empty());
  // V1 and V4 open the connection, FL reads the list, FR1 and FR2 read the two selected tracks,
  // and V0 closes the transfer mode.
  const std::vector<std::string> expected = {"V1", "V4", "FL", "FR1", "FR2", "V0"};
  EXPECT_EQ(state.received, expected);
}

TEST_F(DsxLink, ConnectionIsRetriedEveryTwoSecondsUntilTheTriesRunOut) {
  DsxUnitState state;
  // The unit holds one track of 50 fixes, and its first two connection attempts go unanswered.
  FillDemoDsxUnit(state, {50});
  state.silentOpens = 2;
  SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 50) << (r.boxes.empty() ? "" : r.boxes[0]);
  // Three attempts are reported, counting down from (3) to (1); the third attempt is answered and
  // the download completes.
  const std::vector<std::string> opening = {"Opening connection (3)", "Opening connection (2)",
                                            "Opening connection (1)"};
  EXPECT_TRUE(std::search(r.status.begin(), r.status.end(), opening.begin(), opening.end()) !=
              r.status.end());

  // With three silent opens every attempt is used up, so the run fails with one box and V1 sent
  // exactly three times; clearing received makes the count cover only this run.
  state.silentOpens = 3;
  state.received.clear();
  r = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(r.run.result, -1);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Get GPS product data: No valid response from GPS");
  EXPECT_EQ(std::count(state.received.begin(), state.received.end(), "V1"), 3);
  EXPECT_TRUE(r.portClosed);
}

TEST_F(DsxLink, PilotDataIsSentAndARefusalIsReported) {
  DsxUnitState state;
  PilotData data;
  data.pilot = "Ann Pilot";
  data.civlId = "4711";
  SerialRun r = Run(state, fn::kWritePilotData, data);
  EXPECT_EQ(r.run.result, 0) << (r.boxes.empty() ? "" : r.boxes[0]);
  // The unit receives the commands without their CR; H2 to H4 go out empty, H5 carries the CIVL
  // id, and C1 carries gliding flag 0 followed by four empty fields.
  const std::vector<std::string> expected = {"V1", "V4",     "H1Ann Pilot", "H2", "H3",
                                             "H4", "H54711", "C10,,,,",     "V0"};
  EXPECT_EQ(state.received, expected);
  EXPECT_EQ(r.status.back(), "Data sent");

  state.received.clear();
  // The simulated unit now refuses the H3 command, and the box names both the command and the
  // unit's error code.
  state.refuse = "H3";
  r = Run(state, fn::kWritePilotData, data);
  EXPECT_EQ(r.run.result, -1);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Write pilot data: The unit refused H3 with error E3");
  EXPECT_EQ(state.received.back(), "V0");  // the unit leaves its transfer mode all the same
}

TEST_F(DsxLink, ABrokenListOrTrackEndsWithItsMessage) {
  // Each case changes a one-track unit of 40 fixes; every case must end with exactly one box, no
  // track data, a result of -1 and V0 as the unit's last command.
  struct Case {
    const char* what;
    std::function<void(DsxUnitState&)> change;
    const char* box;
  } const cases[] = {
      {"an empty list", [](DsxUnitState& s) { s.tracks.clear(); },
       "Read GPS track list: No tracks found"},
      {"a track of no IGC records", [](DsxUnitState& s) { s.tracks[0].igc = "nothing\r\n"; },
       "Read GPS track log: E205 Bad record type (6E)"},
      {"a bad B record",
       [](DsxUnitState& s) { s.tracks[0].igc.replace(s.tracks[0].igc.find("\r\nB") + 9, 1, "X"); },
       "Read GPS track log: E206 Format error 9"},
      {"no A record",
       [](DsxUnitState& s) { s.tracks[0].igc.erase(0, s.tracks[0].igc.find('\n') + 1); },
       "Read GPS track log: Bad or missing A-record"},
  };
  // The B record is located by its "\r\nB" start; offset 9 from the CR is the seventh character
  // after the B, the first latitude digit of an IGC B record.
  for (const Case& c : cases) {
    DsxUnitState state;
    FillDemoDsxUnit(state, {40});
    c.change(state);
    const SerialRun r = Run(state, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, -1) << c.what;
    ASSERT_EQ(r.boxes.size(), 1u) << c.what;
    EXPECT_EQ(r.boxes[0], c.box) << c.what;
    EXPECT_FALSE(r.run.data.has_value()) << c.what;
    EXPECT_EQ(state.received.back(), "V0") << c.what;
  }
}

TEST_F(DsxLink, APortThatFailsAtAnyStepEndsEachTransferCleanly) {
  for (const int function : {fn::kReadTrackLog, fn::kWritePilotData}) {
    PilotData pilot;
    pilot.pilot = "A";
    const std::any data = function == fn::kWritePilotData ? std::any(pilot) : std::any();
    DsxUnitState counted;
    FillDemoDsxUnit(counted, {30});
    FaultInjectingOpener counting(fOpener, -1);
    // A first run with no fault (-1) counts the port operations that a whole transfer uses.
    ASSERT_GE(Run(counted, function, data, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5);
    // Each further run fails the port at one operation, from the first through the last, and the
    // transfer must still complete exactly once.
    for (int failAt = 0; failAt < operations; ++failAt) {
      DsxUnitState state;
      FillDemoDsxUnit(state, {30});
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, data, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      EXPECT_EQ(r.run.completions, 1) << where;
      if (r.run.result >= 0) continue;  // the closing "V0" failed after the transfer
      ASSERT_EQ(r.boxes.size(), 1u) << where;
      // A failure before the end must show a single port-failure box, leave a track read with no
      // data, and close the port.
      EXPECT_TRUE(PortFailureBox(r.boxes[0])) << where << ": " << r.boxes[0];
      if (function == fn::kReadTrackLog) {
        EXPECT_FALSE(r.run.data.has_value()) << where;
      }
      EXPECT_TRUE(r.portClosed) << where;
    }
  }
}

namespace {

// The transcript path is built from the ODYSSA_SIM_DIR macro, and the DISABLED_Record test writes
// to the same file.
const std::string kTranscript = std::string(ODYSSA_SIM_DIR) + "/transcripts/dsx-flight.txt";

}  // namespace

// A recorded conversation (tests/sim/transcripts/dsx-flight.txt), played back byte for byte.
TEST_F(DsxLink, TheRecordedTranscriptStillGivesItsFlight) {
  std::vector<TranscriptStep> steps;
  int line = 0;
  // ParseTranscript reports the line it stopped on through the pointer, and the assertion message
  // shows it.
  ASSERT_TRUE(ParseTranscript(ReadBytes(kTranscript), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << (r.boxes.empty() ? "" : r.boxes[0]);
  // Finished and zero Unexpected together mean that every recorded step was played and nothing
  // else was sent to the device.
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
}

// Records the transcript anew from the simulator (run by hand after a deliberate change).
TEST_F(DsxLink, DISABLED_Record) {
  DsxUnitState state;
  // The unit lists two flights, of 30 and 20 fixes; with no TRACK list set, only the first of them
  // is downloaded, which gives the result of 30.
  FillDemoDsxUnit(state, {30, 20});
  DsxDevice device(state);
  RecordingDevice recording(device);
  const SerialRun r = SerialTransferTest::Run(recording, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30);
  // The file is overwritten in binary, so its bytes match the recording exactly; it starts with a
  // "#" heading line.
  std::ofstream(kTranscript, std::ios::binary)
      << "# DSX, two flights listed, the first of 30 fixes downloaded, recorded from "
         "tests/sim/DsxSim by DsxLink.DISABLED_Record\n"
      << recording.Text();
}

// At 38400 baud after the connection, paced by the simulator: a flight of 3000 fixes against
// the time its bytes need on the line (10 bits a byte). Run by hand:
// build/test/tests/devtool/dsx/devtool_dsx_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(DsxLink, DISABLED_PacedDownloadAt38400Baud) {
  PseudoTerminal pty;
  // The test is run by hand, so a missing pseudo-terminal fails the test rather than skipping it.
  ASSERT_TRUE(pty.Valid());
  DsxUnitState state;
  FillDemoDsxUnit(state, {3000});
  DsxDevice device(state);
  SimFaults paced;
  paced.pacingBaud = 38400;
  // The transfer limit is raised to 600000 ms, ten minutes, so the paced line does not hit the
  // limit.
  fTransferLimitMs = 600000;
  const auto start = std::chrono::steady_clock::now();
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, paced);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.run.result, 3000) << (r.boxes.empty() ? "" : r.boxes[0]);
  // The printed line time is bytes * 10 / 38400 s; for example 300000 bytes take 78.1 s, and the
  // ratio compares the measured download time with that figure.
  const double bytes = static_cast<double>(state.tracks[0].igc.size() + 5);
  std::printf(
      "%d points, %.0f bytes of the flight, line %.2f s, download %.2f s (connection, "
      "list and the closing pause included), ratio %.3f\n",
      r.run.result, bytes, bytes * 10 / 38400, seconds, seconds / (bytes * 10 / 38400));
}
