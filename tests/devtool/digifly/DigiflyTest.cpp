// Digifly Leonardo and Digifly Air: sentences and records as pure functions, and track log,
// flight list and waypoint transfers against the simulated unit, the fault sweep, a long flight over a
// pseudo-terminal and a recorded conversation.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/digifly/DigiflyRoutines.h"
#include "devtool/protocols/digifly/DigiflySentences.h"
#include "devtool/protocols/digifly/DigiflyWaypoints.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/DigiflySim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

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

TEST(DigiflyWaypoints, EntriesBothWaysWithUserTextKeptInItsFields) {
  WaypointRecord w;
  w.identifier = "CHAM,*";
  w.comment = "Chamonix $landing\r\n field, the long way round";
  w.latitude = DegreesToSemicircles(45.9237);
  w.longitude = DegreesToSemicircles(-6.8694);
  w.altitude = 1035;
  const std::vector<std::uint8_t> bytes = EncodeWaypointEntry(w);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(bytes[0], 0);
  const std::span<const std::uint8_t, kWaypointEntrySize> entry(bytes.data(), bytes.size());
  WaypointRecord back;
  ASSERT_TRUE(DecodeWaypointEntry(entry, back));
  EXPECT_EQ(back.identifier, "CHAM");  // ",*" became blanks, dropped at the end
  EXPECT_EQ(back.comment, "Chamonix  landing   field");  // 27 characters, blanks dropped
  EXPECT_NEAR(back.latitude, w.latitude, 40);  // 32-bit floats in radians: about 0.4 m
  EXPECT_NEAR(back.longitude, w.longitude, 40);
  EXPECT_EQ(back.altitude, 1035);

  // Free (erased) entries, entries without identifier and broken positions.
  std::vector<std::uint8_t> free(44, 0xFF);
  EXPECT_FALSE(DecodeWaypointEntry(std::span<const std::uint8_t, 44>(free.data(), 44u), back));
  EXPECT_EQ(EntryIdentifier(std::span<const std::uint8_t, 44>(free.data(), 44u)), "");
  std::vector<std::uint8_t> broken = bytes;
  std::fill(broken.begin() + 1, broken.begin() + 7, 0);
  EXPECT_FALSE(DecodeWaypointEntry(std::span<const std::uint8_t, 44>(broken.data(), 44u), back));
  broken = bytes;
  std::fill(broken.begin() + 34, broken.begin() + 42, 0xFF);  // NaN
  ASSERT_TRUE(DecodeWaypointEntry(std::span<const std::uint8_t, 44>(broken.data(), 44u), back));
  EXPECT_EQ(back.latitude, 0);
  EXPECT_EQ(back.longitude, 0);
  w.altitude = -50000;
  EXPECT_EQ(EncodeWaypointEntry(w)[42], 0x80);  // held at -32768
}

TEST(DigiflyWaypoints, SentencesAndTheAnswersFaultCodes) {
  EXPECT_EQ(Checksummed("PDGFWMM") + "\r\n", kWaypointReadRequest);
  EXPECT_EQ(WaypointMemorySentence(1, 88, 88), Checksummed("PDGFWMM,1,1,88,88,") + "\r\n");
  const std::uint8_t data[] = {0x00, 0x4A, 0xFF};
  EXPECT_EQ(WaypointMemorySentence(0, 4048, 3, data),
            Checksummed("PDGFWMM,1,0,4048,3,004AFF") + "\r\n");
  EXPECT_EQ(WaypointPage(0), 0);
  EXPECT_EQ(WaypointPage(1), 0);
  EXPECT_EQ(WaypointPage(2), 1);
  EXPECT_EQ(WaypointPage(3), 1);

  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ParseWaypointAnswer(Checksummed("PDGFWMM,004AFF") + "\r\n", 3, bytes), 0);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(std::begin(data), std::end(data)));
  const struct {
    std::string sentence;
    int code;
  } faults[] = {
      {Checksummed("PDGFRMM,004AFF"), 14},   {Checksummed("PDGFWMM,004AF"), 16},
      {Checksummed("PDGFWMM," + std::string(202, '0')), 17},
      {Checksummed("PDGFWMM,004AGF"), 18},  {"$PDGFWMM,004AFF*4", 19},
      {"$PDGFWMM,004AFF", 19},              {"$PDGFWMM,004AFF*00", 20},
      {Checksummed("PDGFWMM,004A"), 21},
  };
  for (const auto& f : faults)
    EXPECT_EQ(ParseWaypointAnswer(f.sentence, 3, bytes), f.code) << f.sentence;
}

namespace {

class DigiflyTransferTest : public SerialTransferTest {
 protected:
  DigiflyTransferTest() : SerialTransferTest(DigiflyTransfer, protocol_type::kDigifly, 2) {}
  void SetUp() override {
    SerialTransferTest::SetUp();
    digifly::SetTrackChooser({});
    CommandLineTracks({0});
  }
  SerialRun Run(DigiflyUnitState& state, int function, SimFaults line = {},
                SerialPortOpener* opener = nullptr, std::any data = {}) {
    DigiflyDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener);
  }
  SerialRun Run(DigiflyUnitState& state, int function, const Waypoints& upload) {
    return Run(state, function, {}, nullptr, upload);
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

namespace {

const Waypoints* WaypointsOf(const SerialRun& r) {
  return std::any_cast<Waypoints>(&r.run.data);
}

}  // namespace

TEST_F(DigiflyTransferTest, WaypointsComeDownFromTheChosenList) {
  DigiflyUnitState state;
  FillDemoDigiflyUnit(state, {10});
  FillDemoDigiflyWaypoints(state, 0, 20);
  FillDemoDigiflyWaypoints(state, 1, 7);
  PutDigiflyWaypoint(state, 0, 92, {"LAST", "The last entry", 0.5f, 0.25f, -12});
  const SerialRun user = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(user.run.result, 21) << FirstBox(user);
  const Waypoints& read = *WaypointsOf(user);
  EXPECT_EQ(read[3].identifier, "WP03");
  EXPECT_EQ(read[3].comment, "Peak 3");
  EXPECT_EQ(read[3].latitude, RadiansToSemicircles(static_cast<float>(0.80 + 0.001 * 3)));
  EXPECT_EQ(read[3].longitude, RadiansToSemicircles(static_cast<float>(-0.02 - 0.002 * 3)));
  EXPECT_EQ(read[3].altitude, 1075);
  EXPECT_EQ(read[20].identifier, "LAST");
  EXPECT_EQ(read[20].altitude, -12);
  EXPECT_TRUE(Shown(user.status, "21 waypoints received"));

  fSubParameter = 2;  // Leonardo Pro competition waypoints
  const SerialRun competition = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(competition.run.result, 7) << FirstBox(competition);
  EXPECT_EQ(WaypointsOf(competition)->back().identifier, "WP06");

  fSubParameter = 3;  // Digifly Air, 115200 baud
  DigiflyUnitState empty;
  const SerialRun none = Run(empty, fn::kReadWaypoints);
  EXPECT_EQ(none.run.result, 0) << FirstBox(none);
  EXPECT_TRUE(none.boxes.empty());
}

TEST_F(DigiflyTransferTest, UploadReplacesByIdentifierFillsFreeEntriesAndChecksEachOne) {
  DigiflyUnitState state;
  FillDemoDigiflyWaypoints(state, 1, 5);
  PutDigiflyWaypoint(state, 1, 1, {});  // an entry without identifier is free
  fSubParameter = 2;
  Waypoints upload(4);
  upload[0] = {DegreesToSemicircles(46.5), DegreesToSemicircles(8.25), 2500, "WP03", "Moved"};
  for (int i = 1; i < 4; ++i)
    upload[static_cast<std::size_t>(i)] = {DegreesToSemicircles(47.0 + i),
                                           DegreesToSemicircles(-3.0), 300 * i,
                                           "NEW" + std::to_string(i), "New turnpoint"};
  const SerialRun r = Run(state, fn::kWriteWaypoints, upload);
  ASSERT_EQ(r.run.result, 4) << FirstBox(r);
  EXPECT_TRUE(Shown(r.status, "4 wpts sent (3 new, 0 errors)"));
  EXPECT_TRUE(Shown(r.notes, "Sent wpt 4/4"));
  EXPECT_EQ(state.waypointWrites, 4);
  DigiflyWaypoint w;
  ASSERT_TRUE(GetDigiflyWaypoint(state, 1, 3, w));
  EXPECT_EQ(w.comment, "Moved");
  EXPECT_EQ(w.altitude, 2500);
  ASSERT_TRUE(GetDigiflyWaypoint(state, 1, 1, w));  // the free entries, in order
  EXPECT_EQ(w.identifier, "NEW1");
  ASSERT_TRUE(GetDigiflyWaypoint(state, 1, 5, w));
  EXPECT_EQ(w.identifier, "NEW2");
  ASSERT_TRUE(GetDigiflyWaypoint(state, 1, 6, w));
  EXPECT_EQ(w.identifier, "NEW3");
  EXPECT_FALSE(GetDigiflyWaypoint(state, 1, 7, w));
  EXPECT_FALSE(GetDigiflyWaypoint(state, 0, 0, w));  // the user list is left alone

  // Read back: what went up comes down.
  const SerialRun back = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(back.run.result, 7) << FirstBox(back);
  const Waypoints& read = *WaypointsOf(back);
  EXPECT_EQ(read[1].identifier, "NEW1");
  EXPECT_NEAR(read[1].latitude, upload[1].latitude, 40);
  EXPECT_NEAR(read[1].longitude, upload[1].longitude, 40);
  EXPECT_EQ(read[1].altitude, 300);
}

TEST_F(DigiflyTransferTest, AFullListTakesNothingAndAnEntryThatDoesNotHoldIsReported) {
  DigiflyUnitState full;
  FillDemoDigiflyWaypoints(full, 0, 92);
  Waypoints upload(2);
  upload[0] = {0, 0, 10, "WP05", "Replaced"};  // fits: replaces
  upload[1] = {0, 0, 20, "EXTRA", "One too many"};
  upload.push_back({0, 0, 30, "EXTRA2", "Two too many"});
  const SerialRun r = Run(full, fn::kWriteWaypoints, upload);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_EQ(FirstBox(r), "Upload waypoints: Waypoint buffer in GPS full");
  EXPECT_EQ(full.waypointWrites, 0);
  DigiflyWaypoint w;
  ASSERT_TRUE(GetDigiflyWaypoint(full, 0, 5, w));
  EXPECT_EQ(w.comment, "Peak 5");

  upload.pop_back();  // the last free entry takes EXTRA
  ASSERT_EQ(Run(full, fn::kWriteWaypoints, upload).run.result, 2);
  ASSERT_TRUE(GetDigiflyWaypoint(full, 0, 92, w));
  EXPECT_EQ(w.identifier, "EXTRA");

  DigiflyUnitState stuck;
  FillDemoDigiflyWaypoints(stuck, 0, 3);
  stuck.stuckEntry = 1;
  upload[0].identifier = "WP01";
  const SerialRun bad = Run(stuck, fn::kWriteWaypoints, upload);
  EXPECT_EQ(bad.run.result, -1);
  EXPECT_EQ(FirstBox(bad), "Upload waypoints: 1 wpts sent (1 new, 1 errors)");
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
      "Read GPS waypoints: COM port write error",
      "Read GPS waypoints: COM port read error",
      "Upload waypoints: COM port write error",
      "Upload waypoints: COM port read error",
      "Upload waypoints: No response from GPS",
  };
  for (const char* text : texts)
    if (box == text) return true;
  if (box.rfind("Upload waypoints: ", 0) == 0 &&
      (box.find(" reading waypoints") != std::string::npos ||
       box.find(" wpts sent (") != std::string::npos))
    return true;
  if (box.rfind("Read GPS waypoints: Error ", 0) == 0 &&
      box.find(" reading waypoints") != std::string::npos)
    return true;
  return box.rfind("Read GPS track log: Error ", 0) == 0 &&
         box.find(" reading track log") != std::string::npos;
}

constexpr int kSweptFunctions[] = {fn::kReadTrackLog, fn::kReadFlightList, fn::kReadWaypoints,
                                   fn::kWriteWaypoints};

class DigiflyFaultSweep : public DigiflyTransferTest {
 protected:
  void SetUp() override {
    DigiflyTransferTest::SetUp();
    CommandLineTracks({0, 1});
  }
  static void Fill(DigiflyUnitState& state) {
    FillDemoDigiflyUnit(state, {9, 7}, 600, 3);
    FillDemoDigiflyWaypoints(state, 0, 4);
  }
  // Two waypoints to send: one replaces an entry, one takes a free one.
  static std::any Input(int function) {
    if (function != fn::kWriteWaypoints) return {};
    return Waypoints{{0, 0, 10, "WP02", "Again"}, {0, 0, 20, "NEW", "New"}};
  }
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
  for (const int function : kSweptFunctions) {
    DigiflyUnitState counted;
    Fill(counted);
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, {}, &counting, Input(function)).run.result, 0);
    const int operations = counting.Operations();
    for (int failAt = 0; failAt < operations; failAt += failAt < 40 ? 1 : 3) {
      DigiflyUnitState state;
      Fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, {}, &faulty, Input(function));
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
  for (const int function : kSweptFunctions) {
    for (std::size_t cut = 0;; cut += cut < 200 ? 13 : 61) {
      ASSERT_LT(cut, 20000u);
      DigiflyUnitState state;
      Fill(state);
      SimFaults line;
      line.cutAfterBytes = cut;
      const SerialRun r = Run(state, function, line, nullptr, Input(function));
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::to_string(function) + ", line cut after " + std::to_string(cut));
    }
    for (std::size_t at = 0; at < 1200; at += 41) {
      DigiflyUnitState state;
      Fill(state);
      SimFaults line;
      line.corruptByteAt = at;
      const SerialRun r = Run(state, function, line, nullptr, Input(function));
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
  ASSERT_TRUE(ParseTranscript(ReadBytes(TranscriptPath(".txt")), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 30) << FirstBox(r);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  EXPECT_EQ(PointsText(r), ReadBytes(TranscriptPath(".points")));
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
