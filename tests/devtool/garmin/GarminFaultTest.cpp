// Every fault, at every step of each Garmin conversation, ends the transfer with a known
// error text and -1: nothing is handed back, the port or USB unit is closed, and the transfer
// slot is free for the next one.

#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/protocols/garmin/TrackUpload.h"
#include "tests/sim/FaultInjectingPort.h"

#include <regex>

using namespace garmin;
namespace fn = access_function;

namespace {

// The texts of the connection, which carry no number (a failed open adds the reason on a second
// line), and the numbered ones of the transfers.
bool KnownFailure(std::string box) {
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const std::regex numbered(R"(^[A-Za-z. ]+: E[0-9]{3} [A-Za-z].*$)");
  static const char* const connect[] = {
      "Connecting to GPS on /dev/sim-garmin: Could not open serial port (sure it's the right one "
      "?)",
      "Connecting to GPS on /dev/sim-garmin: Error while initialising port",
      "Connecting to GPS: Could not open USB port",
      "Requesting GPS product data: COM port read error",
      "Get GPS product data: No valid response from GPS",
      "Requesting GPS product data: COM port error while waiting for protocol capability packet",
      "Requesting GPS product data: GPS product ID not supported",
      "Requesting GPS product data: Bad protocol data packet",
  };
  for (const char* text : connect)
    if (box == text) return true;
  return std::regex_match(box, numbered);
}

struct Conversation {
  const char* what;
  int function;
  std::function<std::any()> data;
};

const Waypoints kRoute = {{1, 2, 10, "A1", "ONE", 0, false}, {3, 4, 20, "B2", "TWO", 0, true}};

std::vector<Conversation> Conversations() {
  return {
      {"track log", fn::kReadTrackLog, [] { return std::any(); }},
      {"waypoints", fn::kReadWaypoints, [] { return std::any(); }},
      {"waypoint upload", fn::kWriteWaypoints, [] { return std::any(kRoute); }},
      {"route as track", fn::kSendWaypointsAsTrack, [] { return std::any(kRoute); }},
      {"airspaces", fn::kUploadAirspaces,
       [] {
         return std::any(AirspaceTracks{{"CTR A", kRoute}, {"CTR B", kRoute}});
       }},
  };
}

GarminUnitSetup SmallUnit() {
  return DemoGarminSetup(3, 2);
}

class GarminFaults : public GarminTest {
 protected:
  // What every failed run must show; where names the fault.
  void ExpectCleanFailure(const GarminRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_EQ(r.boxes.size(), 1u) << where;
    EXPECT_TRUE(KnownFailure(r.boxes[0])) << where << ": " << r.boxes[0];
    // A read hands back nothing (a write's own records may still be in the block, to be freed).
    if (r.run.data.has_value() && !std::any_cast<AirspaceTracks>(&r.run.data)) {
      const Waypoints* input = std::any_cast<Waypoints>(&r.run.data);
      EXPECT_TRUE(input && *input == kRoute) << where;
    }
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }
};

}  // namespace

TEST_F(GarminFaults, APortThatFailsAtAnyStepEndsEachSerialConversationCleanly) {
  SetCommandLineTimeout(2);
  for (const Conversation& c : Conversations()) {
    GarminUnit counted(SmallUnit());
    FaultInjectingOpener counting(fOpener, -1);
    const GarminRun clean = RunSerial(counted, c.function, c.data(), {}, {}, &counting);
    ASSERT_GE(clean.run.result, 0) << c.what;
    const int operations = counting.Operations();
    ASSERT_GT(operations, 10) << c.what;
    for (int failAt = 0; failAt < operations; ++failAt) {
      GarminUnit unit(SmallUnit());
      FaultInjectingOpener faulty(fOpener, failAt);
      const GarminRun r = RunSerial(unit, c.function, c.data(), {}, {}, &faulty);
      if (r.run.result >= 0) {
        // Only the last reads may fail unnoticed: after transfer complete nothing is read.
        EXPECT_TRUE(r.boxes.empty()) << c.what << " at " << failAt;
        continue;
      }
      ExpectCleanFailure(r, std::string(c.what) + ", port fails at " + std::to_string(failAt));
    }
  }
}

TEST_F(GarminFaults, AUnitThatMisbehavesAtAnyPacketEndsEachSerialConversationCleanly) {
  SetCommandLineTimeout(2);  // one product request round
  FastClock clock(25);       // the real time-outs, 25 times faster
  for (const Conversation& c : Conversations()) {
    const auto sweep = [&](const char* fault, auto makeFaults, SimFaults line = {}) {
      for (int k = 0; k < 200; ++k) {
        GarminUnit unit(SmallUnit());
        GarminUnitFaults faults;
        makeFaults(faults, line, k);
        const GarminRun r = RunSerial(unit, c.function, c.data(), faults, line);
        if (r.run.result >= 0) return;  // the fault came after the conversation
        ExpectCleanFailure(r, std::string(c.what) + ", " + fault + " at " + std::to_string(k));
      }
      ADD_FAILURE() << c.what << ", " << fault << ": no end";
    };
    sweep("silence", [](GarminUnitFaults& f, SimFaults&, int k) { f.silentAfter = k; });
    sweep("wrong checksum", [](GarminUnitFaults& f, SimFaults&, int k) {
      f.badChecksumPacket = k;
      f.resend = false;
    });
    sweep("missing acknowledgement",
          [](GarminUnitFaults& f, SimFaults&, int k) { f.missingAck = k; });
    for (std::size_t cut = 0;; cut += 9) {
      GarminUnit unit(SmallUnit());
      SimFaults line;
      line.cutAfterBytes = cut;
      const GarminRun r = RunSerial(unit, c.function, c.data(), {}, line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", line cut after " + std::to_string(cut));
    }
  }
}

TEST_F(GarminFaults, AUsbUnitThatFailsOrFallsSilentAtAnyStepEndsEachConversationCleanly) {
  SetCommandLineTimeout(2);
  FastClock clock(25);
  for (const Conversation& c : Conversations()) {
    GarminUnit counted(SmallUnit());
    const GarminRun clean = RunUsb(counted, c.function, c.data(), {}, -1, 1);
    ASSERT_GE(clean.run.result, 0) << c.what << (clean.boxes.empty() ? "" : clean.boxes[0]);
    const int operations = fUsb->Operations();
    for (int failAt = 0; failAt < operations; ++failAt) {
      GarminUnit unit(SmallUnit());
      const GarminRun r = RunUsb(unit, c.function, c.data(), {}, failAt, 1);
      if (r.run.result >= 0) continue;
      ExpectCleanFailure(r, std::string(c.what) + ", USB fails at " + std::to_string(failAt));
    }
    for (int k = 0;; ++k) {
      ASSERT_LT(k, 100) << c.what;
      GarminUnit unit(SmallUnit());
      GarminUnitFaults faults;
      faults.silentAfter = k;
      const GarminRun r = RunUsb(unit, c.function, c.data(), faults, -1, 1);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", USB silent after " + std::to_string(k));
    }
  }
}
