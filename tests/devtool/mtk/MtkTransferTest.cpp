// Downloads and erases against the simulated MTK logger on an in-memory line: the answers read
// by the reader thread, the logging state kept, and every fault ending the transfer cleanly.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/protocols/mtk/MtkRoutines.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/MtkSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fn = access_function;

namespace {

// Loads the simulated logger with an image of demo fixes; BuildMtkImage sets state.used to the
// bytes the records take, and the download reads that as the used memory.
void Fill(MtkLoggerState& state, int fixes, bool logging = true) {
  state.memory = BuildMtkImage(DemoMtkFixes(fixes), {}, state.used);
  state.logging = logging;
}

class MtkTransfer : public SerialTransferTest {
 protected:
  MtkTransfer() : SerialTransferTest(mtk::MtkTransfer, protocol_type::kMtk) {}
  // Runs one transfer against a simulated logger that works on the given state, so the test can
  // see afterwards what the transfer changed in it.
  SerialRun Run(MtkLoggerState& state, int function, SimFaults line = {},
                SerialPortOpener* opener = nullptr, std::function<void()> during = {}) {
    MtkLoggerDevice device(state);
    return SerialTransferTest::Run(device, function, {}, line, opener, std::move(during));
  }
};

}  // namespace

TEST_F(MtkTransfer, DownloadReadsTheUsedMemoryAndLeavesLoggingAsItWas) {
  // The download must restore the logging state it found, whether or not the logger was logging.
  for (const bool logging : {true, false}) {
    SCOPED_TRACE(logging);
    MtkLoggerState state;
    Fill(state, 3000, logging);
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 3000) << (r.boxes.empty() ? "" : r.boxes[0]);
    EXPECT_TRUE(r.boxes.empty());
    const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
    ASSERT_TRUE(points && points->size() == 3000u);
    EXPECT_EQ(r.description.familyCode, family_code::kMtk);
    EXPECT_TRUE(r.description.utc);
    // One request is made per 256-byte chunk, rounded up: 1000 used bytes would take (1000 + 255)
    // / 256 = 4 requests.
    EXPECT_EQ(state.chunkRequests, static_cast<int>((state.used + 255) / 256));
    EXPECT_EQ(state.logging, logging);
    EXPECT_TRUE(Shown(r.product, "Pentagram: AXN_1.0-B_1.3_C01,0001"));
    EXPECT_TRUE(Shown(r.status, "3000 points received"));
    EXPECT_TRUE(r.portClosed);
  }
}

TEST_F(MtkTransfer, EraseEmptiesTheMemoryAndRestartsLogging) {
  MtkLoggerState state;
    Fill(state, 100, true);
  const SerialRun r = Run(state, fn::kEraseTrackLog);
  EXPECT_EQ(r.run.result, 0);
  EXPECT_TRUE(state.erased);
  EXPECT_TRUE(state.logging);
  // Erase progress appears in the status lines before the final completion line.
  EXPECT_TRUE(Shown(r.status, "Erasing (30)"));
  EXPECT_EQ(r.status.back(), "Erase completed");
}

TEST_F(MtkTransfer, AChunkAnsweredForAnotherAddressIsAskedForAgain) {
  MtkLoggerState state;
    Fill(state, 50);
  // The simulator answers one chunk for a wrong address; the transfer discards it and asks for
  // that chunk again, hence one request more.
  state.misaddressedChunks = 1;
  FastClock clock(20);
  const SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 50);
  EXPECT_EQ(state.chunkRequests, static_cast<int>((state.used + 255) / 256) + 1);
}

TEST_F(MtkTransfer, SilenceAndBrokenMemoryEndWithTheirMessage) {
  SetCommandLineTimeout(2);
  FastClock clock(25);
  {
    MtkLoggerState state;
    Fill(state, 10);
    SimFaults silent;
    silent.silent = true;
    // With no answer at all, the first step, reading the product information, fails and names
    // itself in the box.
    const SerialRun r = Run(state, fn::kReadTrackLog, silent);
    EXPECT_EQ(r.run.result, -1);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "Get product information: No product data received");
  }
  {
    MtkLoggerState state;
    Fill(state, 10);
    // The logger reports no used memory, which ends the download before any chunk is read.
    state.used = 0;
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "Get memory used: Zero used memory");
  }
  {
    MtkLoggerState state;
    Fill(state, 10);
    state.used = 64u * 1024 * 1024 + 1;  // a logger that claims more than it can have
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "Get memory used: More than 64MB....");
  }
  {
    MtkLoggerState state;
    Fill(state, 10);
    state.memory[511] = 0;  // the first sector's header mark
    const SerialRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "Parse log data: Bad header block");
    // A parse failure hands back no points, even though the memory was read.
    EXPECT_FALSE(r.run.data.has_value());
  }
}

// Every failing port operation, at every step, ends the transfer with one box, -1, nothing
// handed back, the port closed and the slot free.
TEST_F(MtkTransfer, APortThatFailsAtAnyStepEndsTheTransferCleanly) {
  for (const int function : {fn::kReadTrackLog, fn::kEraseTrackLog}) {
    MtkLoggerState counted;
    Fill(counted, 40);
    // With a failure position of -1, every operation goes through and the opener only counts them,
    // which gives the range for the sweep.
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    // The reader thread polls the line: the count varies from run to run, so a sweep step past
    // the end may succeed.
    for (int failAt = 0; failAt < operations; failAt += 3) {
      MtkLoggerState state;
    Fill(state, 40);
      // Each run fails the failAt-th port operation, stepping by three across the counted range.
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      // A step past this run's operations fails nothing, so the run succeeds and there is nothing
      // to check.
      if (r.run.result >= 0) continue;
      EXPECT_EQ(r.run.completions, 1) << where;
      ASSERT_EQ(r.boxes.size(), 1u) << where;
      EXPECT_TRUE(PortFailureBox(r.boxes[0])) << where << ": " << r.boxes[0];
      EXPECT_FALSE(r.run.data.has_value()) << where;
      EXPECT_TRUE(r.portClosed) << where;
      // The access slot must be free again so that a later transfer can start.
      EXPECT_FALSE(GpsAccessRunning()) << where;
    }
  }
}

TEST_F(MtkTransfer, AStopDuringTheChunksEndsPromptlyWithoutABox) {
  MtkLoggerState state;
    // 20000 fixes need far more than 20 chunks, so the stop falls in the middle of the download.
    Fill(state, 20000);
  std::chrono::steady_clock::time_point asked;
  // This callback runs while the transfer does: it waits for the twentieth chunk request, notes
  // the time and asks for the stop.
  const SerialRun r = Run(state, fn::kReadTrackLog, {}, nullptr, [&] {
    while (state.chunkRequests < 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    asked = std::chrono::steady_clock::now();
    AbortGpsAccess();
  });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(r.run.result, -1);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.status.back(), "Transfer aborted");
  // The stop must take effect within two seconds of the request.
  EXPECT_LT(ms, 2000);
  EXPECT_TRUE(r.portClosed);
}
