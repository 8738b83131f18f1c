// Digifly Leonardo and Digifly Air: sentences and records as pure functions, and track log and
// flight list transfers against the simulated unit, the fault sweep, a long flight over a
// pseudo-terminal and a recorded conversation.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/digifly/DigiflyRoutines.h"
#include "devtool/protocols/digifly/DigiflySentences.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/DigiflySim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace digifly;
namespace fn = access_function;

TEST(DigiflySentences, ProductAnswerAndRequests) {
  Product p;
  ASSERT_TRUE(ParseProduct(Checksummed("PDGFVID,Leonardo Pro,20417,3.02") + "\r\n", p));
  EXPECT_EQ(p.model, "Leonardo Pro");
  EXPECT_EQ(p.serial, "20417");
  EXPECT_EQ(p.version, "3.02");
  EXPECT_FALSE(ParseProduct(Checksummed("PDGFVID,Leonardo Pro,20417"), p));
  EXPECT_FALSE(ParseProduct(Checksummed("PDGFVID,,20417,3.02"), p));
  EXPECT_FALSE(ParseProduct("$PDGFVID,Leonardo Pro,20417,3.02*00", p));
  EXPECT_EQ(Checksummed("PDGFVID") + "\r\n", kProductRequest);
  EXPECT_EQ(Checksummed("PDGFFLL") + "\r\n", kFlightListRequest);
  EXPECT_EQ(MemoryRequest({3, 46, 92}), Checksummed("PDGFRMM,2,3,46,92") + "\r\n");
  EXPECT_EQ(InstrumentTime(315100800 + 86400), 86400u);
}

TEST(DigiflySentences, TheFlightListAndWhatBreaksIt) {
  // Start 2024-07-14 11:00:00 on page 2 at 46, end 1000 s later on page 3 at 0.
  const std::uint32_t start =
      CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 11, 0, 0)) + 315100800;
  char flight[40];
  const std::uint32_t end = start + 1000;
  std::snprintf(flight, sizeof flight, "%02X%02X%02X%02X02002E%02X%02X%02X%02X030000", start & 0xFF,
                (start >> 8) & 0xFF, (start >> 16) & 0xFF, start >> 24, end & 0xFF,
                (end >> 8) & 0xFF, (end >> 16) & 0xFF, end >> 24);
  std::vector<Flight> flights;
  ASSERT_EQ(ParseFlightList(Checksummed(std::string("PDGFFLL,1,") + flight), flights), "");
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(flights[0].start, start - 315100800);
  EXPECT_EQ(flights[0].end - flights[0].start, 1000u);
  EXPECT_EQ(flights[0].startPage, 2);
  EXPECT_EQ(flights[0].startOffset, 46);
  EXPECT_EQ(flights[0].endPage, 3);

  std::string backwards = flight;
  backwards.replace(14, 8, "00000000");  // ends in 1980
  struct Case {
    std::string sentence;
    const char* error;
  } const cases[] = {
      {Checksummed(std::string("PDGFXXX,1,") + flight), "Bad NMEA sentence"},
      {Checksummed(std::string("PDGFFLL,x,") + flight), "Bad track count format"},
      {Checksummed(std::string("PDGFFLL,1,") + flight + "0"), "Bad sentence format"},
      {Checksummed(std::string("PDGFFLL,1,") + std::string(flight).substr(0, 26)),
       "Bad sentence format"},
      {Checksummed(std::string("PDGFFLL,1,G") + std::string(flight).substr(1)),
       "Bad sentence format"},
      {std::string("$PDGFFLL,1,") + flight + "*00", "Bad NMEA checksum"},
      {Checksummed("PDGFFLL,1," + backwards), "End time before start time"},
      {Checksummed(std::string("PDGFFLL,2,") + flight),
       "Number of tracks detected unequal to track count indication"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseFlightList(c.sentence, flights), c.error) << c.sentence;
  EXPECT_EQ(ParseFlightList(Checksummed("PDGFFLL,0,"), flights), "");
  EXPECT_TRUE(flights.empty());
}

TEST(DigiflySentences, AFlightIsReadFourRecordsAtATimeWithinItsPages) {
  // Page 5 from record 176 (offset 4048) to page 6 record 5 (offset 115): two records on page 5
  // (176, 177), then records 0 to 5 of page 6 in reads of 4 and 2.
  Flight f;
  f.startPage = 5;
  f.startOffset = 176 * 23;
  f.endPage = 6;
  f.endOffset = 5 * 23;
  const std::vector<MemoryRead> reads = FlightReads(f);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].page, 5);
  EXPECT_EQ(reads[0].offset, 4048);
  EXPECT_EQ(reads[0].count, 46);
  EXPECT_EQ(reads[1].page, 6);
  EXPECT_EQ(reads[1].offset, 0);
  EXPECT_EQ(reads[1].count, 92);
  EXPECT_EQ(reads[2].offset, 92);
  EXPECT_EQ(reads[2].count, 46);
  // Page numbers count modulo 256.
  f.startPage = 255;
  f.startOffset = 177 * 23;
  f.endPage = 0;
  f.endOffset = 0;
  const std::vector<MemoryRead> wrapped = FlightReads(f);
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0].page, 255);
  EXPECT_EQ(wrapped[1].page, 0);
  EXPECT_EQ(wrapped[1].count, 23);
  // One record.
  f.startPage = f.endPage = 9;
  f.startOffset = f.endOffset = 230;
  EXPECT_EQ(FlightReads(f).size(), 1u);
}

TEST(DigiflySentences, MemoryAnswersAndTheirFaultCodes) {
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ParseMemoryAnswer(Checksummed("PDGFRMM,00FF10"), 3, bytes), 0);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
  struct Case {
    std::string sentence;
    int code;
  } const cases[] = {
      {Checksummed("PDGFFLL,00FF10"), 14},
      {Checksummed("PDGFRMM,00FF1"), 16},
      {Checksummed("PDGFRMM," + std::string(202, '0')), 17},
      {Checksummed("PDGFRMM,00FG10"), 18},
      {"$PDGFRMM,00FF10*ZZ", 19},
      {"$PDGFRMM,00FF10*00", 20},
      {Checksummed("PDGFRMM,00FF"), 21},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseMemoryAnswer(c.sentence, 3, bytes), c.code) << c.sentence;
}

TEST(DigiflySentences, RecordsCarryTimePositionAndBothAltitudes) {
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {3});
  const std::uint8_t* r = state.memory.data() + 23;  // the second record
  const TrackPointRecord p = DecodeRecord(std::span<const std::uint8_t, 23>(r, 23));
  EXPECT_EQ(p.time, state.flights[0].start + 1);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.latitude, RadiansToSemicircles(state.flights[0].fixes[1].latitude));
  EXPECT_EQ(p.longitude, RadiansToSemicircles(state.flights[0].fixes[1].longitude));
  EXPECT_EQ(p.pressureAltitude, state.flights[0].fixes[1].pressureAltitude);
  EXPECT_EQ(p.gpsAltitude, state.flights[0].fixes[1].gpsAltitude * 10);
  // A record of broken memory (a float that is no number) still gives a position in range.
  std::uint8_t broken[23];
  std::fill(std::begin(broken), std::end(broken), 0xFF);
  const TrackPointRecord b = DecodeRecord(std::span<const std::uint8_t, 23>(broken, 23));
  EXPECT_EQ(b.latitude, 0);
}

namespace {

bool Shown(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string FirstBox(const SerialRun& r) {
  return r.boxes.empty() ? std::string() : r.boxes.front();
}

const TrackPoints* Points(const SerialRun& r) {
  return std::any_cast<TrackPoints>(&r.run.data);
}

class DigiflyTransferTest : public SerialTransferTest {
 protected:
  DigiflyTransferTest() : SerialTransferTest(DigiflyTransfer, protocol_type::kDigifly, 2) {}
  void SetUp() override {
    SerialTransferTest::SetUp();
    digifly::SetTrackChooser({});
    CommandLineTracks({0});
  }
  void TearDown() override {
    SerialTransferTest::TearDown();
    SetBatchCommand(nullptr);
  }
  static void CommandLineTracks(std::vector<int> tracks) {
    auto command = std::make_unique<BatchCommand>();
    command->windowState = WindowState::Normal;
    for (std::size_t i = 0; i < tracks.size(); ++i)
      command->tracks[i] = tracks[i];
    SetBatchCommand(std::move(command));
  }
  SerialRun Run(DigiflyUnitState& state, int function, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    DigiflyDevice device(state);
    return SerialTransferTest::Run(device, function, {}, line, opener);
  }
  FastClock fClock{20};
};

}  // namespace

TEST_F(DigiflyTransferTest, FlightsHalfAnHourApartComeDownAsOneSegment) {
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {400, 300, 200}, 1800, 254);  // the memory wraps to page 0
  CommandLineTracks({0, 1});                               // the two latest
  const SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 500) << FirstBox(r);
  const TrackPoints& points = *Points(r);
  EXPECT_EQ(points.front().time, state.flights[1].start);
  EXPECT_EQ(points.back().time, state.flights[2].start + 199);
  EXPECT_EQ(std::count_if(points.begin(), points.end(),
                          [](const auto& p) { return (p.flags & kPointNewSegment) != 0; }),
            1);
  // 178 records a page. Flight 1 (300) starts on page 0 at record 44: 134 records there (33
  // reads of 4 and one of 2), 166 on page 1 (41 and 1). Flight 2 (200) starts on page 1 at 166:
  // 12 there (3), 178 on page 2 (44 and 1), 10 on page 3 (2 and 1).
  EXPECT_EQ(state.memoryRequests, 34 + 42 + 3 + 45 + 3);
  EXPECT_EQ(r.description.familyCode, family_code::kDigifly);
  EXPECT_EQ(r.description.makerName, "LeonardoPro");
  EXPECT_EQ(r.description.displayName, "LeonardoPro: 20417");
  EXPECT_TRUE(Shown(r.product, "Leonardo Pro, SN20417, SW3.02"));
  EXPECT_TRUE(Shown(r.status, "3 tracks found"));
  EXPECT_TRUE(Shown(r.notes, "Progress 300/?"));

  CommandLineTracks({0, 2});
  const SerialRun gap = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(FirstBox(gap), "Read GPS track log: Time gap between tracks greater than 3600 s");
  EXPECT_FALSE(gap.run.data.has_value());
}

TEST_F(DigiflyTransferTest, FlightListLatestFirstAndAnEmptyListFailsQuietly) {
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {60, 120});
  const SerialRun r = Run(state, fn::kReadFlightList);
  ASSERT_EQ(r.run.result, 2) << FirstBox(r);
  const auto* entries = std::any_cast<std::vector<FlightListEntry>>(&r.run.data);
  ASSERT_TRUE(entries && entries->size() == 2u);
  EXPECT_EQ((*entries)[0].start, state.flights[1].start);
  EXPECT_EQ((*entries)[0].duration, 119u);

  FillDemoDigiflyUnit(state, {});
  const SerialRun none = Run(state, fn::kReadFlightList);
  EXPECT_EQ(none.run.result, -1);
  EXPECT_TRUE(none.boxes.empty());

  state.productAnswer = Checksummed("PDGFVID,Leonardo") + "\r\n";
  EXPECT_EQ(FirstBox(Run(state, fn::kReadFlightList)),
            "Reading product data: Bad/missing user name");
}

// ---- The fault sweep ----

namespace {

bool KnownFailure(std::string box) {
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const char* const texts[] = {
      "Connecting to GPS on /dev/sim-serial: Could not open serial port (sure it's the right one "
      "?)",
      "Connecting to GPS on /dev/sim-serial: Error while initialising port",
      "Requesting GPS product data: COM port write error",
      "Requesting GPS product data: COM port read error",
      "Reading product data: Bad/missing user name",
      "Get GPS product data: No valid response from GPS",
      "Read GPS track list: COM port write error",
      "Read GPS track list: COM port read error",
      "Read GPS track list: Timeout reading flight list data",
      "Read GPS track list: Bad NMEA sentence",
      "Read GPS track list: Bad track count format",
      "Read GPS track list: Bad sentence format",
      "Read GPS track list: Bad NMEA checksum",
      "Read GPS track list: End time before start time",
      "Read GPS track list: Number of tracks detected unequal to track count indication",
      "Read GPS track log: No points detected",
      "Read GPS track log: Overlapping track start/stop times",
      "Read GPS track log: Time gap between tracks greater than 3600 s",
  };
  for (const char* text : texts)
    if (box == text) return true;
  return box.rfind("Read GPS track log: Error ", 0) == 0 &&
         box.find(" reading track log") != std::string::npos;
}

class DigiflyFaultSweep : public DigiflyTransferTest {
 protected:
  void SetUp() override {
    DigiflyTransferTest::SetUp();
    CommandLineTracks({0, 1});
  }
  static void Fill(DigiflyUnitState& state) { FillDemoDigiflyUnit(state, {9, 7}, 600, 3); }
  void ExpectCleanFailure(const SerialRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_EQ(r.boxes.size(), 1u) << where << ": " << (r.status.empty() ? "" : r.status.back());
    EXPECT_TRUE(KnownFailure(r.boxes[0])) << where << ": " << r.boxes[0];
    EXPECT_FALSE(r.run.data.has_value()) << where;
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }
};

}  // namespace

TEST_F(DigiflyFaultSweep, APortThatFailsAtAnyStepEndsEachConversationCleanly) {
  for (const int function : {fn::kReadTrackLog, fn::kReadFlightList}) {
    DigiflyUnitState counted;
    Fill(counted);
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    for (int failAt = 0; failAt < operations; failAt += failAt < 40 ? 1 : 3) {
      DigiflyUnitState state;
      Fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, {}, &faulty);
      const std::string where =
          std::to_string(function) + ", port fails at " + std::to_string(failAt);
      if (r.run.result >= 0) {
        EXPECT_TRUE(r.boxes.empty()) << where;
        continue;
      }
      ExpectCleanFailure(r, where);
    }
  }
}

TEST_F(DigiflyFaultSweep, AUnitThatIsCutOffOrGarbledAtAnyByteEndsCleanly) {
  for (const int function : {fn::kReadTrackLog, fn::kReadFlightList}) {
    for (std::size_t cut = 0;; cut += cut < 200 ? 13 : 61) {
      ASSERT_LT(cut, 20000u);
      DigiflyUnitState state;
      Fill(state);
      SimFaults line;
      line.cutAfterBytes = cut;
      const SerialRun r = Run(state, function, line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::to_string(function) + ", line cut after " + std::to_string(cut));
    }
    for (std::size_t at = 0; at < 1200; at += 41) {
      DigiflyUnitState state;
      Fill(state);
      SimFaults line;
      line.corruptByteAt = at;
      const SerialRun r = Run(state, function, line);
      if (r.run.result >= 0) continue;
      ExpectCleanFailure(r,
                         std::to_string(function) + ", byte " + std::to_string(at) + " corrupted");
    }
  }
}

// ---- Over a pseudo-terminal ----

TEST_F(DigiflyTransferTest, ATenHourFlightComesDownWholeOverAPseudoTerminal) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  fSubParameter = 1;  // Digifly Air, 115200 baud
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {36000});
  DigiflyDevice device(state);
  const auto start = std::chrono::steady_clock::now();
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("36000 records in %.2f s\n", seconds);
  ASSERT_EQ(r.run.result, 36000) << FirstBox(r);
  EXPECT_EQ(Points(r)->back().time, state.flights[0].start + 35999);
  EXPECT_EQ(r.description.makerName, "DigiflyAir");
}

// At the simulator's paced 38400 baud (Leonardo). Run by hand:
// build/test/tests/devtool/digifly/devtool_digifly_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(DigiflyTransferTest, DISABLED_PacedTenHourDownloadKeepsUpWithTheLine) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {36000});
  DigiflyDevice device(state);
  SimFaults line;
  line.pacingBaud = 38400;
  const auto start = std::chrono::steady_clock::now();
  fTransferLimitMs = 900000;
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, line);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.run.result, 36000) << FirstBox(r);
  // The answers: "$PDGFRMM," + 2 digits a byte + "*hh\r\n" for every read of up to 92 bytes.
  const std::size_t reads = state.memoryRequests.load();
  const std::size_t bytes = 36000 * 23 * 2 + reads * 14;
  const double lineSeconds = bytes * 10.0 / 38400;
  std::printf("%zu reads, %zu answer bytes, line %.2f s, download %.2f s, ratio %.3f\n", reads,
              bytes, lineSeconds, seconds, seconds / lineSeconds);
}

// ---- A recorded conversation ----

namespace {

std::string TranscriptPath(const char* extension) {
  return std::string(ODYSSA_SIM_DIR) + "/transcripts/digifly-leonardo" + extension;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One line a point: time [s since 1989-12-31], latitude, longitude [semicircles], GPS altitude
// [dm], pressure altitude [m], flags.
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

TEST_F(DigiflyTransferTest, TheRecordedConversationGivesItsPoints) {
  std::vector<TranscriptStep> steps;
  int line = 0;
  ASSERT_TRUE(ParseTranscript(ReadFile(TranscriptPath(".txt")), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << FirstBox(r);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  EXPECT_EQ(PointsText(r), ReadFile(TranscriptPath(".points")));
}

TEST_F(DigiflyTransferTest, DISABLED_Record) {
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {30});
  DigiflyDevice device(state);
  RecordingDevice recording(device);
  const SerialRun r = SerialTransferTest::Run(recording, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << FirstBox(r);
  std::ofstream(TranscriptPath(".txt"), std::ios::binary)
      << "# Digifly Leonardo Pro (software 3.02), one flight of 30 records, recorded from "
         "tests/sim/DigiflySim by DigiflyTransferTest.DISABLED_Record\n"
      << recording.Text();
  std::ofstream(TranscriptPath(".points"), std::ios::binary) << PointsText(r);
}
