#include "devtool/access/DebugTrace.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// A small conversation as a protocol holds one: for each request, write it and collect the
// answer until it has the expected length, the deadline passes, or a stop is asked for.
struct Exchange {
  std::string request;
  std::size_t answerLength;
};

int Converse(GpsAccessBlock& block, const std::vector<Exchange>& exchanges,
             std::vector<std::string>& answers, int deadlineMs = 1000) {
  if (ConnectSerial(block) != 0) return -1;
  for (const Exchange& e : exchanges) {
    if (WriteSerialText(block, e.request) != 0) {
      ReportAccessError(block, "E101 COM port write error", "Test protocol");
      return -1;
    }
    std::string answer;
    const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(deadlineMs);
    while (answer.size() < e.answerLength) {
      if (block.context.Aborted()) {
        ShowAccessStatus(block, "Transfer aborted");
        return -1;
      }
      if (TickCount() >= deadline) {
        ReportAccessError(block, "E103 No answer", "Test protocol");
        return -1;
      }
      std::uint8_t buffer[100];
      const int n = ReadSerial(block, buffer);
      if (n < 0) {
        ReportAccessError(block, "E102 COM port read error", "Test protocol");
        return -1;
      }
      TraceBytes({buffer, static_cast<std::size_t>(n)});
      answer.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    answers.push_back(answer);
  }
  return 0;
}

constexpr const char* kTranscript = R"(# Test unit, recorded by hand
< "READY\r\n"
> 51 31 0D
< 41 31
< "!\r\n"
> "Q2\r"
< "A2\r\n"
)";

class Simulators : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(0);
  }
  void TearDown() override { EXPECT_TRUE(WaitForIdle()); }
  ScopedDriverUi fUi;
};

}  // namespace

TEST(Transcript, ParsesBothDirectionsHexAndText) {
  std::vector<TranscriptStep> steps;
  ASSERT_TRUE(ParseTranscript(kTranscript, steps));
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_TRUE(steps[0].request.empty());
  EXPECT_EQ(steps[0].answers, std::vector<std::vector<std::uint8_t>>{Bytes("READY\r\n")});
  EXPECT_EQ(steps[1].request, Bytes("Q1\r"));
  EXPECT_EQ(steps[1].answers,
            (std::vector<std::vector<std::uint8_t>>{Bytes("A1"), Bytes("!\r\n")}));
  EXPECT_EQ(steps[2].request, Bytes("Q2\r"));

  ASSERT_TRUE(ParseTranscript("> \"\\x10\\\\\\\"\"\r\n", steps));
  EXPECT_EQ(steps[0].request, (std::vector<std::uint8_t>{0x10, '\\', '"'}));

  const std::pair<const char*, int> bad[] = {
      {"> 10 0\n", 1}, {"# ok\n> 1G\n", 2}, {"> 100\n", 1},     {"< \"open\n", 1},
      {"! 10\n", 1},   {">\n", 1},          {"> \"\\q\"\n", 1},
  };
  for (const auto& [text, line] : bad) {
    int errorLine = 0;
    EXPECT_FALSE(ParseTranscript(text, steps, &errorLine)) << text;
    EXPECT_EQ(errorLine, line) << text;
  }
}

TEST_F(Simulators, AScriptedDeviceOnAPseudoTerminalAnswersTheRealPortLayer) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  std::vector<TranscriptStep> steps;
  ASSERT_TRUE(ParseTranscript(kTranscript, steps));
  ScriptedDevice device(std::move(steps));
  SimFaults faults;
  faults.pacingBaud = 9600;
  Simulator sim(pty, device, faults);
  sim.Start();
  SetSettingText(Setting::PortName, pty.SlavePath());

  std::vector<std::string> answers;
  const auto start = std::chrono::steady_clock::now();
  const TransferRun run = RunTransfer([&](GpsAccessBlock& block) {
    // The greeting arrives while the port is being set up and is purged; the requests go in
    // two pieces and one, the answers come paced.
    return Converse(block, {{"Q", 0}, {"1\r", 5}, {"Q2\r", 4}}, answers);
  });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"", "A1!\r\n", "A2\r\n"}));
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  EXPECT_EQ(sim.Received(), Bytes("Q1\rQ2\r"));
  // 16 answer bytes at 9600 baud take at least ~15 ms on the line.
  EXPECT_GE(elapsed, std::chrono::milliseconds(15));
  EXPECT_TRUE(fUi->Boxes().empty());
}

TEST_F(Simulators, InjectedDeviceFaultsReachTheProtocolAsThePortShowsThem) {
  struct Case {
    const char* what;
    SimFaults faults;
    int result;
    std::string answer;  // what the one exchange collected
    std::string box;
  };
  auto faults = [](auto set) {
    SimFaults f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"none", {}, 0, "PONG1234", ""},
      {"corrupt byte 2", faults([](SimFaults& f) { f.corruptByteAt = 2; }), 0,
       std::string("PO") + char('N' ^ 0xFF) + "G1234", ""},
      {"cut after 3 bytes", faults([](SimFaults& f) { f.cutAfterBytes = 3; }), -1, "",
       "E102 COM port read error"},
      {"silent", faults([](SimFaults& f) { f.silent = true; }), -1, "", "E103 No answer"},
      {"slower than the deadline", faults([](SimFaults& f) { f.answerDelayMs = 400; }), -1, "",
       "E103 No answer"},
      {"slow but in time", faults([](SimFaults& f) { f.answerDelayMs = 100; }), 0, "PONG1234", ""},
  };
  ScopedPauses pauses;  // the open's pauses cost no time
  for (const Case& c : cases) {
    fUi->Clear();
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    FunctionDevice device([](std::span<const std::uint8_t> bytes, DeviceOutput& out) {
      if (!bytes.empty() && bytes.back() == '\r') out.Send("PONG1234");
    });
    Simulator sim(pty, device, c.faults);
    sim.Start();
    SetSettingText(Setting::PortName, pty.SlavePath());
    std::vector<std::string> answers;
    const TransferRun run = RunTransfer([&](GpsAccessBlock& block) {
      return Converse(block, {{"PING\r", 8}}, answers, 300);
    });
    EXPECT_EQ(run.result, c.result) << c.what;
    EXPECT_EQ(answers.empty() ? "" : answers[0], c.answer) << c.what;
    std::string box;
    for (const auto& b : fUi->Boxes())
      box += b.text;
    EXPECT_EQ(box, c.box) << c.what;
  }
}

// Every step of a conversation fails once: open, settings, purge, each write and each read.
// Whatever fails, the transfer ends with a failure the user is told about, its port is closed,
// its records are freed, and the next transfer can start.
TEST_F(Simulators, AFaultAtAnyStepEndsTheTransferCleanly) {
  MemoryPortOpener memory;
  const std::shared_ptr<MemoryLine> line = memory.Line("/dev/sim-echo");
  SetSettingText(Setting::PortName, "/dev/sim-echo");
  SetCommandLineTimeout(2);
  EchoDevice echo;
  MemoryDeviceLink link(line);
  Simulator sim(link, echo);
  sim.Start();
  ScopedPauses pauses;  // the open's pauses and retries cost no time
  const std::vector<Exchange> conversation = {{"HELLO\r", 6}, {"DATA 1\r", 7}, {"BYE\r", 4}};

  const auto runWith = [&](int failAt, std::vector<std::string>& answers) {
    FaultInjectingOpener faulty(memory, failAt);
    SerialPortOpener* previous = SetPortOpener(&faulty);
    const auto tracker = std::make_shared<int>(0);
    TransferRequest request;
    request.data = std::vector<std::shared_ptr<int>>{tracker};
    request.takeData = false;
    TransferRun run =
        RunTransfer([&](GpsAccessBlock& block) { return Converse(block, conversation, answers); },
                    std::move(request));
    SetPortOpener(previous);
    EXPECT_EQ(tracker.use_count(), 1) << "records freed with the block, fault at " << failAt;
    return std::pair{run, faulty.Operations()};
  };

  std::vector<std::string> answers;
  const auto [clean, operations] = runWith(-1, answers);
  ASSERT_EQ(clean.result, 0);
  ASSERT_EQ(answers, (std::vector<std::string>{"HELLO\r", "DATA 1\r", "BYE\r"}));
  ASSERT_EQ(operations, 9);  // open, settings, purge, and a write and a read per exchange

  for (int failAt = 0; failAt < operations; ++failAt) {
    fUi->Clear();
    answers.clear();
    const auto [run, counted] = runWith(failAt, answers);
    EXPECT_EQ(run.started, 0);
    EXPECT_EQ(run.completions, 1) << failAt;
    EXPECT_EQ(run.result, -1) << "fault at " << failAt;
    EXPECT_EQ(fUi->Boxes().size(), 1u) << "fault at " << failAt;
    EXPECT_FALSE(line->HostOpen()) << "fault at " << failAt;
    EXPECT_FALSE(GpsAccessRunning());
  }
  // A fault after the last step changes nothing.
  answers.clear();
  EXPECT_EQ(runWith(operations, answers).first.result, 0);
}
