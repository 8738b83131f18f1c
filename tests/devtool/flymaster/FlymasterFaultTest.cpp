// Every fault, at every step of each Flymaster conversation, ends the transfer with a known
// error text and -1: nothing is handed back, the port is closed, and the transfer slot is free
// for the next one.

#include "tests/devtool/flymaster/FlymasterTestSupport.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/protocols/flymaster/PilotData.h"
#include "tests/sim/FaultInjectingPort.h"

#include <regex>

using namespace flymaster;
namespace fn = access_function;

namespace {

bool KnownFailure(std::string box) {
  if (box.find(": Could not open ") != std::string::npos) box = box.substr(0, box.find('\n'));
  static const std::regex numbered(R"(^[A-Za-z. ]+: E[0-9]{3} [A-Za-z].*$)");
  static const std::regex upload(
      R"(^Waypoint upload error: [0-9]+ waypoints sent, [0-9]+ errors, (COM port read error|response timeout)$)");
  static const std::regex answers(
      R"(^Waypoint upload response error: [0-9]+ waypoints sent, [0-9]+ errors, first error was type [0-9]+$)");
  static const char* const texts[] = {
      "Connecting to GPS on /dev/sim-flymaster: Could not open serial port (sure it's the right "
      "one ?)",
      "Connecting to GPS on /dev/sim-flymaster: Error while initialising port",
      "Requesting GPS product data: COM port write error",
      "Get GPS product data: No valid response from GPS",
      "Set Flymaster data: Could not get product data",
      "Read GPS track data: Too few parameters",
      "Read GPS track data: Bad NMEA identifier",
      "Read GPS track data: Bad track count parameter",
      "Read GPS track data: Bad track index parameter",
      "Read GPS track data: Bad track date parameter",
      "Read GPS track data: Bad track time parameter",
      "Read GPS track data: Bad track duration parameter",
      "Read GPS track data: No track in track list",
  };
  for (const char* text : texts)
    if (box == text) return true;
  return std::regex_match(box, numbered) || std::regex_match(box, upload) ||
         std::regex_match(box, answers);
}

struct Conversation {
  const char* what;
  int generation;
  int function;
  std::function<std::any()> data;
};

const Waypoints kRoute = {{1, 2, 10, "A1", "ONE", 0, false}, {3, 4, 20, "B2", "TWO", 0, true}};

std::vector<Conversation> Conversations() {
  PilotData names;
  names.pilot = "Jane";
  return {
      {"blocks", 0, fn::kReadTrackLog, [] { return std::any(); }},
      {"paged memory", 1, fn::kReadTrackLog, [] { return std::any(); }},
      {"signed memory", 2, fn::kReadTrackLog, [] { return std::any(); }},
      {"flight list", 2, fn::kReadFlightList, [] { return std::any(); }},
      {"waypoints", 2, fn::kReadWaypoints, [] { return std::any(); }},
      {"waypoint upload", 2, fn::kWriteWaypoints, [] { return std::any(kRoute); }},
      {"pilot data", 2, fn::kWritePilotData, [names] { return std::any(names); }},
  };
}

class FlymasterFaultSweep : public FlymasterTest {
 protected:
  void SetUp() override {
    FlymasterTest::SetUp();
    CommandLineTracks({0, 1});
  }

  void ExpectCleanFailure(const FlymasterRun& r, const std::string& where) {
    EXPECT_EQ(r.run.completions, 1) << where;
    EXPECT_EQ(r.run.result, -1) << where;
    ASSERT_EQ(r.boxes.size(), 1u) << where << ": " << (r.status.empty() ? "" : r.status.back());
    EXPECT_TRUE(KnownFailure(r.boxes[0])) << where << ": " << r.boxes[0];
    // A read hands back nothing; a write's own records may still be in the block.
    if (r.run.data.has_value()) {
      const Waypoints* input = std::any_cast<Waypoints>(&r.run.data);
      EXPECT_TRUE((input && *input == kRoute) || std::any_cast<PilotData>(&r.run.data)) << where;
    }
    EXPECT_TRUE(r.signedIgc.empty()) << where;
    EXPECT_FALSE(r.task) << where;
    EXPECT_TRUE(r.portClosed) << where;
    EXPECT_FALSE(GpsAccessRunning()) << where;
  }

  FlymasterUnitSetup Unit(int generation) { return DemoFlymasterSetup(generation, {5, 6}, 2); }
};

}  // namespace

TEST_F(FlymasterFaultSweep, APortThatFailsAtAnyStepEndsEachConversationCleanly) {
  FastClock clock(10);
  for (const Conversation& c : Conversations()) {
    const int sub = c.generation == 0 ? 0 : 1;
    FlymasterDevice counted(Unit(c.generation));
    FaultInjectingOpener counting(fOpener, -1);
    const FlymasterRun clean = RunMemory(counted, c.function, sub, c.data(), {}, &counting);
    ASSERT_GE(clean.run.result, 0) << c.what << ": " << FirstBox(clean);
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5) << c.what;
    for (int failAt = 0; failAt < operations; ++failAt) {
      FlymasterDevice device(Unit(c.generation));
      FaultInjectingOpener faulty(fOpener, failAt);
      const FlymasterRun r = RunMemory(device, c.function, sub, c.data(), {}, &faulty);
      if (r.run.result >= 0) {
        // Only the last waits for more data may fail unnoticed.
        EXPECT_TRUE(r.boxes.empty()) << c.what << " at " << failAt;
        continue;
      }
      ExpectCleanFailure(r, std::string(c.what) + ", port fails at " + std::to_string(failAt));
    }
  }
}

TEST_F(FlymasterFaultSweep,
       AnInstrumentThatFallsSilentOrIsCutOffAtAnyStepEndsEachConversationCleanly) {
  FastClock clock(10);
  for (const Conversation& c : Conversations()) {
    const int sub = c.generation == 0 ? 0 : 1;
    for (int k = 0;; ++k) {
      ASSERT_LT(k, 100) << c.what;
      FlymasterFaults faults;
      faults.silentAfter = k;
      FlymasterDevice device(Unit(c.generation), faults);
      const FlymasterRun r = RunMemory(device, c.function, sub, c.data());
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", silent after " + std::to_string(k));
    }
    // Every few bytes through the sentences, then through the flight memory in larger steps.
    for (std::size_t cut = 0;; cut += cut < 512 ? 23 : 1021) {
      ASSERT_LT(cut, 20000u) << c.what;
      FlymasterDevice device(Unit(c.generation));
      SimFaults line;
      line.cutAfterBytes = cut;
      const FlymasterRun r = RunMemory(device, c.function, sub, c.data(), line);
      if (r.run.result >= 0) break;
      ExpectCleanFailure(r, std::string(c.what) + ", line cut after " + std::to_string(cut));
    }
  }
}

TEST_F(FlymasterFaultSweep, CorruptedDataIsAnsweredAndRefused) {
  FastClock clock(10);
  // A block with a wrong check byte is answered 0xB2; the instrument's memory with a wrong check
  // value is refused.
  {
    FlymasterFaults faults;
    faults.badBlock = 2;
    FlymasterDevice device(Unit(0), faults);
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, 0);
    ExpectCleanFailure(r, "bad block");
    EXPECT_EQ(FirstBox(r), "Read GPS track log: E205 Bad checksum in data block");
    EXPECT_EQ(r.requests.back(), "<B2>");
  }
  for (int generation = 1; generation <= 2; ++generation) {
    FlymasterFaults faults;
    faults.badMemoryCheck = true;
    FlymasterDevice device(Unit(generation), faults);
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, 1);
    ExpectCleanFailure(r, "bad memory");
    EXPECT_EQ(FirstBox(r), generation == 1 ? "Parsing track log data: E205 Bad checksum"
                                           : "Read GPS track log: E206 Bad checksum");
  }
  // Any single byte of the instrument's answers inverted.
  for (const Conversation& c : Conversations()) {
    const int sub = c.generation == 0 ? 0 : 1;
    for (std::size_t at = 0; at < 400; at += 37) {
      FlymasterDevice device(Unit(c.generation));
      SimFaults line;
      line.corruptByteAt = at;
      const FlymasterRun r = RunMemory(device, c.function, sub, c.data(), line);
      if (r.run.result >= 0) continue;  // a byte no check covers (padding of a page)
      ExpectCleanFailure(r, std::string(c.what) + ", byte " + std::to_string(at) + " corrupted");
    }
  }
}
