// Every fault, at every step of each Brauniger/Flytec conversation, ends the transfer with a
// known error text and -1: nothing is handed back, the port is closed, and the transfer slot is
// free for the next one.

#include "tests/devtool/brauniger/BraunigerTestSupport.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/airspace/Airspace.h"
#include "tests/sim/FaultInjectingPort.h"

#include <regex>

namespace fn = access_function;

namespace {

bool KnownFailure(std::string box) {
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const std::regex numbered(R"(^[A-Za-z. ]+: E[0-9]{3} [A-Za-z].*$)");
  static const char* const texts[] = {
      "Connecting to GPS on /dev/sim-brauniger: Could not open serial port (sure it's the right "
      "one ?)",
      "Connecting to GPS on /dev/sim-brauniger: Error while initialising port",
      "Requesting GPS product data: COM port write error",
      "Requesting GPS product data: COM port read error",
      "Get GPS product data: No valid response from GPS",
      "Read GPS track list: NMEA line parse error",
      "Read GPS track list: No tracks found",
      "Read GPS track log: No points detected",
      "Read GPS track log: Bad or missing A-record",
      "CTR upload acknowledge status: Missing CTR upload ack.: CTR A",
      "CTR upload acknowledge status: Missing CTR upload ack.: CTR B",
  };
  for (const char* text : texts)
    if (box == text) return true;
  static const std::regex ack(R"(^CTR upload acknowledge status: (E60[01] [A-Za-z].*|Missing CTR upload ack\.): CTR [AB]$)");
  return std::regex_match(box, numbered) || std::regex_match(box, ack);
}

struct Conversation {
  const char* what;
  int function;
  std::function<std::any()> data;
};

Airspaces TwoAirspaces() {
  Airspaces list(2);
  list[0].name = "CTR A";
  list[1].name = "CTR B";
  AirspaceSegment p, arc;
  p.latitude = 46.5;
  arc.type = SegmentType::ArcBearings;
  arc.radius = 2000;
  arc.endBearing = 90;
  list[0].segments = {p, arc};
  list[1].segments = {p};
  return list;
}

BraunigerSetup SmallInstrument() {
  BraunigerSetup setup = DemoBraunigerSetup({6, 4});
  setup.airspaceSentences = {"003,000,LIST ONE         ,0200", "003,001,GND              ",
                             "003,002,P,4630.000,N,00730.000,E"};
  return setup;
}

std::vector<Conversation> Conversations() {
  const Waypoints route = {{1, 2, 10, "A1", "ONE", 0, false}, {3, 4, 20, "B2", "TWO", 0, true}};
  return {
      {"track log", fn::kReadTrackLog, [] { return std::any(); }},
      {"waypoints", fn::kReadWaypoints, [] { return std::any(); }},
      {"waypoint upload", fn::kWriteWaypoints, [route] { return std::any(route); }},
      {"airspace upload", fn::kUploadAirspaces, [] { return std::any(TwoAirspaces()); }},
      {"airspace list", fn::kReadAirspaceList, [] { return std::any(); }},
  };
}

class BraunigerFaultSweep : public BraunigerTest {
 protected:
  void ExpectCleanFailure(const BraunigerRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_EQ(r.boxes.size(), 1u) << where;
    EXPECT_TRUE(KnownFailure(r.boxes[0])) << where << ": " << r.boxes[0];
    EXPECT_FALSE(r.run.data.has_value()) << where;
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }
};

}  // namespace

TEST_F(BraunigerFaultSweep, APortThatFailsAtAnyStepEndsEachConversationCleanly) {
  FastClock clock(100);
  for (const Conversation& c : Conversations()) {
    BraunigerDevice counted(SmallInstrument());
    FaultInjectingOpener counting(fOpener, -1);
    const BraunigerRun clean = Run(counted, c.function, c.data(), {}, &counting);
    ASSERT_GE(clean.run.result, 0) << c.what << (clean.boxes.empty() ? "" : clean.boxes[0]);
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5) << c.what;
    for (int failAt = 0; failAt < operations; ++failAt) {
      BraunigerDevice device(SmallInstrument());
      FaultInjectingOpener faulty(fOpener, failAt);
      const BraunigerRun r = Run(device, c.function, c.data(), {}, &faulty);
      if (r.run.result >= 0) {
        // Only reads after the last answer may fail unnoticed.
        EXPECT_TRUE(r.boxes.empty()) << c.what << " at " << failAt;
        continue;
      }
      ExpectCleanFailure(r, std::string(c.what) + ", port fails at " + std::to_string(failAt));
    }
  }
}

TEST_F(BraunigerFaultSweep, AnInstrumentThatFallsSilentOrSpoilsAnAnswerEndsEachConversationCleanly) {
  FastClock clock(100);
  for (const Conversation& c : Conversations()) {
    const auto sweep = [&](const char* fault, auto makeFaults) {
      for (int k = 0; k < 100; ++k) {
        BraunigerFaults faults;
        makeFaults(faults, k);
        BraunigerDevice device(SmallInstrument(), faults);
        const BraunigerRun r = Run(device, c.function, c.data());
        if (r.run.result >= 0) return;  // the fault came after the conversation
        ExpectCleanFailure(r, std::string(c.what) + ", " + fault + " at " + std::to_string(k));
      }
      ADD_FAILURE() << c.what << ", " << fault << ": no end";
    };
    sweep("silence", [](BraunigerFaults& f, int k) { f.silentAfter = k; });
    sweep("spoilt answer", [](BraunigerFaults& f, int k) { f.spoilAnswer = k; });
    for (std::size_t cut = 0;; cut += 13) {
      BraunigerDevice device(SmallInstrument());
      SimFaults line;
      line.cutAfterBytes = cut;
      const BraunigerRun r = Run(device, c.function, c.data(), line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", line cut after " + std::to_string(cut));
    }
  }
}
