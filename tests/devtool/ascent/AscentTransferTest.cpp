// Ascent transfers against the simulated instrument: the flight list, flights as flash memory
// and as IGC text blocks, merging, erase, the fault sweep, a long flight over a pseudo-terminal
// and the recorded conversations.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Notify.h"
#include "devtool/protocols/ascent/AscentMessages.h"
#include "devtool/protocols/ascent/AscentRoutines.h"
#include "devtool/tracklog/IgcFile.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/AscentSim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace fn = access_function;

namespace {

std::size_t Segments(const TrackPoints& points) {
  return static_cast<std::size_t>(std::count_if(points.begin(), points.end(), [](const auto& p) {
    return (p.flags & kPointNewSegment) != 0;
  }));
}

class AscentTransfer : public SerialTransferTest {
 protected:
  AscentTransfer() : SerialTransferTest(ascent::AscentTransfer, protocol_type::kAscent, 2) {}

  void SetUp() override {
    SerialTransferTest::SetUp();
    ascent::SetTrackChooser({});
    CommandLineTracks({0});
  }
  void TearDown() override {
    SerialTransferTest::TearDown();
    ascent::SetTrackChooser({});
  }

  SerialRun Run(AscentUnitState& state, int function, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    AscentDevice device(state);
    return SerialTransferTest::Run(device, function, {}, line, opener);
  }
};

}  // namespace

TEST_F(AscentTransfer, FlashFlightsHalfAnHourApartBecomeOneSegmentInTimeOrder) {
  for (const int firmware : {1200, 1300, 2000}) {
    SCOPED_TRACE(firmware);
    AscentUnitState state;
    state.firmware = firmware;
    state.skippedBlocks = firmware >= 1300;
    FillDemoAscentUnit(state, {700, 800, 900});
    CommandLineTracks({2, 0});  // the earliest and the latest, with the middle one missing
    const SerialRun both = Run(state, fn::kReadTrackLog);
    EXPECT_EQ(FirstBox(both), "Read GPS track log: Time gap between tracks greater than 3600 s");
    EXPECT_FALSE(both.run.data.has_value());

    CommandLineTracks({1, 0});
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    const TrackPoints& points = *Points(r);
    ASSERT_EQ(points.size(), 1700u);
    EXPECT_EQ(Segments(points), 1u);
    EXPECT_EQ(points.front().time, state.flights[1].start);
    EXPECT_EQ(points.back().time, state.flights[2].start + 899);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const auto& a, const auto& b) { return a.time < b.time; }));
    EXPECT_EQ(r.description.familyCode, family_code::kDigifly);
    EXPECT_EQ(r.description.origin, kOriginDownload);
    EXPECT_TRUE(r.description.utc);
    EXPECT_EQ(r.description.pressureAltitude, firmware >= 1300);
    EXPECT_EQ(r.description.displayName, "Ascent: 0012ABCD");
    EXPECT_TRUE(r.signedIgc.empty());
    EXPECT_TRUE(Shown(r.status, "1700 points received"));
    EXPECT_TRUE(Shown(r.status, "Block 5"));
    EXPECT_TRUE(r.portClosed);
  }
}

TEST_F(AscentTransfer, NewFirmwareDeliversTheFirstSelectedFlightAsItsIgcFile) {
  for (const int firmware : {1356, 1999, 2368}) {
    SCOPED_TRACE(firmware);
    AscentUnitState state;
    state.firmware = firmware;
    FillDemoAscentUnit(state, {300, 1200});
    CommandLineTracks({1, 0});  // only the first selected one comes: the latest flight
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    ASSERT_EQ(Points(r)->size(), 1200u);
    EXPECT_EQ(r.signedIgc, AscentIgcText(state.flights[1], state.serial));
    EXPECT_EQ(Points(r)->front().time, state.flights[1].start);
    EXPECT_EQ(state.flashRequests, 0);
    EXPECT_EQ(state.igcRequests,
              static_cast<int>(AscentIgcBlocks(state.flights[1], state.serial).size()));
    EXPECT_TRUE(r.description.pressureAltitude);
    // The same fixes as the flash memory of the unit gives.
    TrackPoints flash;
    ASSERT_EQ(ascent::DecodeFlash(AscentFlashMemory(state.flights[1], 1300),
                                  state.flights[1].number, 1300, flash),
              "");
    for (std::size_t i = 0; i < flash.size(); i += 37) {
      EXPECT_EQ((*Points(r))[i].latitude, flash[i].latitude) << i;
      EXPECT_EQ((*Points(r))[i].longitude, flash[i].longitude) << i;
      EXPECT_EQ((*Points(r))[i].time, flash[i].time) << i;
    }
  }
}

TEST_F(AscentTransfer, TheFlightListIsReadFromBlockOneAndSortedLatestFirst) {
  AscentUnitState state;
  FillDemoAscentUnit(state, {60, 120, 180});
  state.listFirstBlock = 2;  // a stale answer first
  const SerialRun r = Run(state, fn::kReadFlightList);
  ASSERT_EQ(r.run.result, 3) << FirstBox(r);
  EXPECT_TRUE(Shown(r.status, "Waiting for block 1"));
  EXPECT_TRUE(Shown(r.status, "3 tracks in track list found"));
  EXPECT_EQ(state.listRequests, 4);
  const auto* entries = std::any_cast<std::vector<FlightListEntry>>(&r.run.data);
  ASSERT_TRUE(entries && entries->size() == 3u);
  EXPECT_EQ((*entries)[0].start, state.flights[2].start);
  EXPECT_EQ((*entries)[0].duration, 180u);
  EXPECT_EQ((*entries)[2].start, state.flights[0].start);
  EXPECT_EQ(r.description.familyCode, family_code::kDigifly);

  // One flight is one message, block 0.
  FillDemoAscentUnit(state, {60});
  state.listFirstBlock = 1;
  state.listRequests = 0;
  EXPECT_EQ(Run(state, fn::kReadFlightList).run.result, 1);
  EXPECT_EQ(state.listRequests, 1);

  state.flights.clear();
  const SerialRun none = Run(state, fn::kReadFlightList);
  EXPECT_EQ(none.run.result, -1);
  EXPECT_EQ(FirstBox(none), "Read track list: No tracks in list");
}

TEST_F(AscentTransfer, TheWindowsChooserPicksFlightsAndACancelEndsTheTransfer) {
  SetBatchCommand(nullptr);
  AscentUnitState state;
  FillDemoAscentUnit(state, {100, 200, 300});
  std::vector<std::string> offered;
  ascent::SetTrackChooser([&](const std::vector<std::string>& lines, const std::vector<int>&) {
    offered = lines;
    return std::optional<std::vector<int>>(std::vector<int>{2});
  });
  const SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 0) << FirstBox(r);
  EXPECT_EQ(Points(r)->size(), 100u);  // position 2: the earliest flight
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0], "  0  #19    14.07.2024  11:05  00:05:00");

  ascent::SetTrackChooser(
      [](const std::vector<std::string>&, const std::vector<int>&) { return std::nullopt; });
  const SerialRun cancelled = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(cancelled.run.result, -1);
  EXPECT_TRUE(cancelled.boxes.empty());
  EXPECT_EQ(cancelled.status.back(), "No track selected");
}

TEST_F(AscentTransfer, EraseAsksUntilNoSectorIsLeft) {
  AscentUnitState state;
  FillDemoAscentUnit(state, {100});
  state.sectors = 7;
  const SerialRun r = Run(state, fn::kEraseTrackLog);
  EXPECT_EQ(r.run.result, 0) << FirstBox(r);
  EXPECT_EQ(state.eraseRequests, 3);  // 7, 4, 1, 0
  EXPECT_TRUE(Shown(r.status, "7 non-empty sectors left"));
  EXPECT_TRUE(Shown(r.status, "1 non-empty sectors left"));
  EXPECT_EQ(r.status.back(), "Tracklog data erased");
  EXPECT_TRUE(state.flights.empty());

  // Nothing to erase: nothing is sent.
  const SerialRun again = Run(state, fn::kEraseTrackLog);
  EXPECT_EQ(again.run.result, 0);
  EXPECT_EQ(state.eraseRequests, 3);
  EXPECT_EQ(again.status.back(), "Tracklog data erased");
}

// ---- The fault sweep ----

namespace {

bool KnownFailure(std::string box) {
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const char* const texts[] = {
      "Connecting to GPS on /dev/sim-serial: Could not open serial port (sure it's the right one "
      "?)",
      "Connecting to GPS on /dev/sim-serial: Error while initialising port",
      "Read product data: E500 COM port write error",
      "Read product data: E503 COM port read error",
      "Get GPS product data: No valid response from GPS",
      "Read track list: COM port write error",
      "Read track list: COM port read error",
      "Read track list: Data error (bad message ID)",
      "Read track list: Data error (bad block number)",
      "Read track list: No tracks in list",
      "Read track list: Timeout waiting for data",
      "Read GPS track log: COM port write error",
      "Read GPS track log: COM port read error",
      "Read GPS track log: Data error (bad message ID)",
      "Read GPS track log: Data error (bad block number)",
      "Read GPS track log: Timeout waiting for data",
      "Read GPS track log: Bad response from GPS",
      "Read GPS track log: Missing IGC data block",
      "Read GPS track log: Time gap between tracks greater than 3600 s",
      "Erase tracklog data: COM port write error",
      "Erase tracklog data: COM port read error",
      "Erase tracklog data: No valid response from GPS",
  };
  for (const char* text : texts)
    if (box == text) return true;
  return box.rfind("Read GPS track log: IGC decode: ", 0) == 0 ||
         box.rfind("Read GPS track log: Truncated ", 0) == 0 ||
         box.rfind("Read GPS track log: Bad ", 0) == 0 ||
         box.rfind("Read GPS track log: Overlapping tracks (", 0) == 0;
}

struct Conversation {
  const char* what;
  int firmware;
  int function;
};

const Conversation kConversations[] = {
    {"flash flights", 1300, fn::kReadTrackLog}, {"old flash flights", 1200, fn::kReadTrackLog},
    {"IGC blocks", 1356, fn::kReadTrackLog},    {"flight list", 1300, fn::kReadFlightList},
    {"erase", 1300, fn::kEraseTrackLog},
};

class AscentFaultSweep : public AscentTransfer {
 protected:
  void SetUp() override {
    AscentTransfer::SetUp();
    CommandLineTracks({0, 1});
  }
  static void Fill(AscentUnitState& state, int firmware) {
    state.firmware = firmware;
    FillDemoAscentUnit(state, {40, 50});
  }
  void ExpectCleanFailure(const SerialRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_EQ(r.boxes.size(), 1u) << where << ": " << (r.status.empty() ? "" : r.status.back());
    EXPECT_TRUE(KnownFailure(r.boxes[0])) << where << ": " << r.boxes[0];
    EXPECT_FALSE(r.run.data.has_value()) << where;
    EXPECT_TRUE(r.signedIgc.empty()) << where;
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }
};

}  // namespace

TEST_F(AscentFaultSweep, APortThatFailsAtAnyStepEndsEachConversationCleanly) {
  FastClock clock(20);
  for (const Conversation& c : kConversations) {
    AscentUnitState counted;
    Fill(counted, c.firmware);
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, c.function, {}, &counting).run.result, 0) << c.what;
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5) << c.what;
    for (int failAt = 0; failAt < operations; ++failAt) {
      AscentUnitState state;
      Fill(state, c.firmware);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, c.function, {}, &faulty);
      const std::string where = std::string(c.what) + ", port fails at " + std::to_string(failAt);
      if (r.run.result >= 0) {
        // Only the reads of the last wait for silence may fail unnoticed.
        EXPECT_TRUE(r.boxes.empty()) << where;
        continue;
      }
      ExpectCleanFailure(r, where);
    }
  }
}

TEST_F(AscentFaultSweep, AnInstrumentThatIsCutOffOrGarbledAtAnyByteEndsCleanly) {
  FastClock clock(50);
  // The list, the product answer and the headers of every kind of block: the old flash records
  // differ only in their size, which the flash test above covers.
  for (const Conversation& c : kConversations) {
    if (c.firmware < 1300 || c.function == fn::kReadFlightList) continue;
    for (std::size_t cut = 0;; cut += cut < 400 ? 41 : 397) {
      ASSERT_LT(cut, 60000u) << c.what;
      AscentUnitState state;
      Fill(state, c.firmware);
      SimFaults line;
      line.cutAfterBytes = cut;
      const SerialRun r = Run(state, c.function, line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", line cut after " + std::to_string(cut));
    }
    for (std::size_t at = 0; at < 2000; at += 97) {
      AscentUnitState state;
      Fill(state, c.firmware);
      SimFaults line;
      line.corruptByteAt = at;
      const SerialRun r = Run(state, c.function, line);
      if (r.run.result >= 0) continue;  // a byte nothing checks (a coordinate, filler)
      ExpectCleanFailure(r, std::string(c.what) + ", byte " + std::to_string(at) + " corrupted");
    }
  }
}

TEST_F(AscentFaultSweep, ASilentInstrumentIsAskedAsOftenAsTimeoutSays) {
  FastClock clock(50);
  AscentUnitState state;
  Fill(state, 1300);
  SimFaults silent;
  silent.silent = true;
  const SerialRun r = Run(state, fn::kReadTrackLog, silent);
  EXPECT_EQ(FirstBox(r), "Get GPS product data: No valid response from GPS");
  EXPECT_TRUE(Shown(r.status, "Requesting product info (2)"));
  EXPECT_TRUE(Shown(r.status, "Requesting product info (1)"));
}

// ---- Over a pseudo-terminal ----

namespace {

constexpr int kTenHours = 36000;

}  // namespace

// A ten-hour flight (36,000 fixes) of each delivery over a pseudo-terminal and the real serial
// port code.
TEST_F(AscentTransfer, ATenHourFlightOfEachDeliveryComesDownWhole) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  for (const int firmware : {1300, 1356}) {
    SCOPED_TRACE(firmware);
    AscentUnitState state;
    state.firmware = firmware;
    FillDemoAscentUnit(state, {kTenHours});
    AscentDevice device(state);
    const auto start = std::chrono::steady_clock::now();
    const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("firmware %d: %zu fixes in %.2f s\n", firmware, Points(r) ? Points(r)->size() : 0u,
                seconds);
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    const TrackPoints& points = *Points(r);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(kTenHours));
    EXPECT_EQ(points.back().time, state.flights[0].start + kTenHours - 1);
    if (firmware == 1356) {
      IgcParseResult parsed;
      EXPECT_EQ(ParseIgcText(r.signedIgc, parsed), kTenHours);
    }
  }
}

// At the simulator's paced 128000 baud: the download time against the line's byte time. Run by
// hand: build/test/tests/devtool/ascent/devtool_ascent_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(AscentTransfer, DISABLED_PacedTenHourDownloadKeepsUpWithTheLine) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  for (const int firmware : {1300, 1356}) {
    AscentUnitState state;
    state.firmware = firmware;
    FillDemoAscentUnit(state, {kTenHours});
    AscentDevice device(state);
    SimFaults line;
    line.pacingBaud = 128000;
    const auto start = std::chrono::steady_clock::now();
    fTransferLimitMs = 600000;
    const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, line);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    const std::size_t blocks =
        firmware == 1300
            ? AscentFlashBlocks(AscentFlashMemory(state.flights[0], firmware), false).size()
            : AscentIgcBlocks(state.flights[0], state.serial).size();
    const std::size_t bytes = blocks * (firmware == 1300 ? 259 : 300);
    const double lineSeconds = bytes * 10.0 / 128000;
    std::printf("firmware %d: %zu blocks, %zu bytes, line %.2f s, download %.2f s, ratio %.3f\n",
                firmware, blocks, bytes, lineSeconds, seconds, seconds / lineSeconds);
  }
}

// ---- Recorded conversations ----

namespace {

std::string TranscriptPath(int firmware, const char* extension) {
  return std::string(ODYSSA_SIM_DIR) + "/transcripts/ascent-firmware" + std::to_string(firmware) +
         extension;
}

// The points of a run as text, one line each: time [s since 1989-12-31], latitude, longitude
// [semicircles], GPS altitude [dm], pressure altitude [m], flags.
std::string PointsText(const SerialRun& r) {
  std::string text;
  if (const TrackPoints* points = Points(r))
    for (const TrackPointRecord& p : *points) {
      char line[96];
      std::snprintf(line, sizeof line, "%u %d %d %d %d %d\n", p.time, p.latitude, p.longitude,
                    p.gpsAltitude, p.pressureAltitude, p.flags);
      text += line;
    }
  return text;
}

}  // namespace

TEST_F(AscentTransfer, EachDeliverysRecordedConversationGivesItsPoints) {
  FastClock clock(10);
  for (const int firmware : {1300, 1356}) {
    SCOPED_TRACE(firmware);
    std::vector<TranscriptStep> steps;
    int line = 0;
    ASSERT_TRUE(ParseTranscript(ReadBytes(TranscriptPath(firmware, ".txt")), steps, &line))
        << "line " << line;
    ScriptedDevice device(std::move(steps));
    const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    EXPECT_TRUE(device.Finished());
    EXPECT_EQ(device.Unexpected(), 0u);
    EXPECT_EQ(PointsText(r), ReadBytes(TranscriptPath(firmware, ".points")));
    if (firmware == 1356) {
      EXPECT_EQ(r.signedIgc, ReadBytes(TranscriptPath(firmware, ".igc")));
    }
  }
}

// Records the transcripts and their points anew from the simulator (run by hand after a
// deliberate change of the conversation).
TEST_F(AscentTransfer, DISABLED_Record) {
  for (const int firmware : {1300, 1356}) {
    AscentUnitState state;
    state.firmware = firmware;
    FillDemoAscentUnit(state, {30});
    AscentDevice device(state);
    RecordingDevice recording(device);
    const SerialRun r = SerialTransferTest::Run(recording, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    std::ofstream(TranscriptPath(firmware, ".txt"), std::ios::binary)
        << "# Ascent, firmware " << firmware
        << ", one flight of 30 fixes, recorded from tests/sim/AscentSim by "
           "AscentTransfer.DISABLED_Record\n"
        << recording.Text();
    std::ofstream(TranscriptPath(firmware, ".points"), std::ios::binary) << PointsText(r);
    if (firmware == 1356)
      std::ofstream(TranscriptPath(firmware, ".igc"), std::ios::binary) << r.signedIgc;
  }
}
