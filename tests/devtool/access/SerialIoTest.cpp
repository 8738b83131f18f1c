/*
 * Tests serial connection, speed set-up, reading, writing and stopping against an in-memory line
 * in place of a real port. The fixture points the port-name setting at one device name and
 * installs a TimedOpener wrapping a MemoryPortOpener. Every open a transfer tries is therefore
 * recorded with its tick. RunTransfer runs a connect function and returns its result.
 * TransferRecorder collects the status texts and the scoped driver UI collects the message boxes.
 * Tests then compare open counts and timings, status texts, boxes, line settings and the debug
 * trace.
 */
#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/access/SerialIo.h"
#include "devtool/access/SerialSpeeds.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using Kind = TransferRecorder::Kind;
namespace fn = access_function;
namespace pt = protocol_type;

// Set as the port name in SetUp, and the name the memory lines are created under. It therefore
// appears in every expected box caption.
constexpr const char* kDevice = "/dev/sim-gps";

// Records the clock at every open the transfer tries.
class TimedOpener final : public SerialPortOpener {
 public:
  explicit TimedOpener(SerialPortOpener& inner) : fInner(inner) {}
  // The tick is taken before forwarding, so failed opens are recorded too.
  std::unique_ptr<SerialPort> Open(const std::string& device, int& error) override {
    fTimes.push_back(TickCount());
    return fInner.Open(device, error);
  }
  // Public so that tests can check how many opens were tried and how far apart.
  std::vector<std::uint64_t> fTimes;

 private:
  SerialPortOpener& fInner;
};

class SerialIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetSettingText(Setting::PortName, kDevice);
    SetCommandLineTimeout(0);
    // The previous opener is kept so that TearDown can put it back.
    fPrevious = SetPortOpener(&fTimed);
  }
  void TearDown() override {
    // Fails the test if a transfer is still running at the end. Only after that is the previous
    // opener restored.
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPrevious);
    SetCommandLineTimeout(0);
  }

  // Flattens each recorded box to its caption and text, so whole lists compare in one EXPECT_EQ.
  std::vector<std::pair<std::string, std::string>> Boxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& box : fUi->Boxes())
      boxes.emplace_back(box.caption, box.text);
    return boxes;
  }

  ScopedDriverUi fUi;
  // Must be declared before fTimed, which holds a reference to it; members are constructed in
  // declaration order.
  MemoryPortOpener fOpener;
  TimedOpener fTimed{fOpener};
  SerialPortOpener* fPrevious = nullptr;
};

}  // namespace

// No line exists for the device, so every open fails. A timeout of 5 gives five tries, counting
// down from 5 to 1. The pauses run on the manual clock, so the ticks are exactly 1000 apart. Only
// one box, with the last error, is shown.
TEST_F(SerialIo, WithoutADeviceTheOpenIsTriedTimeoutTimesOneSecondApart) {
  ManualClock clock;
  ScopedPauses pauses(&clock);
  SetCommandLineTimeout(5);
  TransferRecorder owner;
  TransferRequest request;
  request.owner = &owner;
  const TransferRun run = RunTransfer(ConnectSerial, std::move(request));

  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(owner.Texts(Kind::Status),
            (std::vector<std::string>{"Connecting to GPS (5)", "Connecting to GPS (4)",
                                      "Connecting to GPS (3)", "Connecting to GPS (2)",
                                      "Connecting to GPS (1)"}));
  // Offsets are taken from the first open, so the check does not depend on the clock's starting
  // tick.
  const std::uint64_t t = fTimed.fTimes.at(0);
  EXPECT_EQ(fTimed.fTimes, (std::vector<std::uint64_t>{t, t + 1000, t + 2000, t + 3000, t + 4000}));
  EXPECT_EQ(Boxes(), (decltype(Boxes()){{"Connecting to GPS on /dev/sim-gps",
                                         "Could not open serial port (sure it's the right one "
                                         "?)\nNo such file or directory"}}));
}

namespace {

// Fails every open with the errno given at construction, to check the text shown for each reason.
class RefusingOpener final : public SerialPortOpener {
 public:
  explicit RefusingOpener(int error) : fError(error) {}
  std::unique_ptr<SerialPort> Open(const std::string&, int& error) override {
    error = fError;
    return nullptr;
  }

 private:
  int fError;
};

}  // namespace

// The box keeps its text and adds the system's reason; a port the user may not open says how to
// get access.
TEST_F(SerialIo, AFailedOpenSaysWhyAndHowToGetAccess) {
  ScopedPauses pauses;
  // One try per case keeps each run short. The UI is cleared per case so that Boxes() sees only
  // that case's box.
  SetCommandLineTimeout(1);
  const std::pair<int, std::string> cases[] = {
      {EACCES, "Permission denied: join the dialout group"},
      {EBUSY, "Device or resource busy"},
      {ENOENT, "No such file or directory"},
  };
  for (const auto& [error, reason] : cases) {
    RefusingOpener refusing(error);
    SetPortOpener(&refusing);
    fUi->Clear();
    EXPECT_EQ(RunTransfer(ConnectSerial).result, -1);
    EXPECT_EQ(
        Boxes(),
        (decltype(Boxes()){{"Connecting to GPS on /dev/sim-gps",
                            "Could not open serial port (sure it's the right one ?)\n" + reason}}));
    // The longest reason must still fit the box text limit, or it would be cut.
    EXPECT_LE(Boxes().at(0).second.size(), kBoxTextMax) << "the box would cut it";
  }
}

// Any protocol that waits for its unit with its own deadline (here 5 s), as every serial family
// does: a stop ends the wait at the next read, and the failure it then reports reads "Transfer
// aborted", without a box. Nothing of this is in the protocol.
TEST_F(SerialIo, AStopEndsEveryProtocolsWaitWithinAReadTimeOut) {
  // The line gets no device writes, so each ReadSerial returns 0 and the loop runs until something
  // stops it.
  fOpener.Line(kDevice);  // a unit that never answers
  ScopedPauses pauses;
  TransferRecorder owner;
  TransferRequest request;
  request.owner = &owner;
  // The aborter waits until the port is connected, lets the read loop run 200 ms, then stops. The
  // gap from asked to ended must stay under 1000 ms, far short of the 5 s deadline.
  std::atomic<bool> waiting{false};
  std::chrono::steady_clock::time_point asked, ended;
  std::thread aborter([&] {
    while (!waiting)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    asked = std::chrono::steady_clock::now();
    AbortGpsAccess();
  });
  const TransferRun run = RunTransfer(
      [&](GpsAccessBlock& block) {
        if (ConnectSerial(block) != 0) return -1;
        waiting = true;
        const std::uint64_t deadline = TickCount() + 5000;
        std::uint8_t buffer[100];
        int result = 0;
        while (result == 0 && TickCount() < deadline)
          if (ReadSerial(block, buffer) < 0) result = -1;
        ended = std::chrono::steady_clock::now();
        // Whichever error is reported here, the expected outcome is the "Transfer aborted" status
        // and no box.
        ReportAccessError(block, result < 0 ? "E204 COM port read error" : "E205 Timeout",
                          "Read track log");
        return -1;
      },
      std::move(request));
  // Joined before the timings are read, since asked is written on the aborter thread.
  aborter.join();
  EXPECT_EQ(run.result, -1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(owner.Texts(Kind::Status).back(), "Transfer aborted");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - asked).count(), 1000);
}

TEST_F(SerialIo, AStopDuringTheTriesEndsThemWithoutABox) {
  int paused = 0;
  ScopedPauses pauses(nullptr, [&](std::uint32_t) {
    // The first pause follows the first failed open. The second pause follows the second, and
    // stopping there leaves exactly two opens and two countdown texts.
    if (++paused == 2) AbortGpsAccess();
  });
  SetCommandLineTimeout(5);
  TransferRecorder owner;
  TransferRequest request;
  request.owner = &owner;
  const TransferRun run = RunTransfer(ConnectSerial, std::move(request));

  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(fTimed.fTimes.size(), 2u);
  EXPECT_EQ(owner.Texts(Kind::Status),
            (std::vector<std::string>{"Connecting to GPS (5)", "Connecting to GPS (4)",
                                      "Aborting transfer", "Transfer aborted"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SerialIo, APortThatOpensButCannotBeSetUpIsNotTriedAgain) {
  fOpener.Line(kDevice);
  ScopedPauses pauses;
  // Operation 1 is the first port settings call, counting from 0 with the open as 0. The port
  // opens but cannot be set up.
  FaultInjectingOpener faulty(fTimed, 1);  // the open works, the settings fail
  SetPortOpener(&faulty);
  const TransferRun run = RunTransfer(ConnectSerial);
  EXPECT_EQ(run.result, -1);
  // A set-up failure ends the tries at once: one open, no countdown repeats. Afterwards the line
  // is closed again.
  EXPECT_EQ(fTimed.fTimes.size(), 1u);
  EXPECT_EQ(
      Boxes(),
      (decltype(Boxes()){{"Connecting to GPS on /dev/sim-gps", "Error while initialising port"}}));
  EXPECT_FALSE(fOpener.Line(kDevice)->HostOpen());
}

TEST_F(SerialIo, TransfersOpenAtTheirProtocolsSpeedAndCloseAtTheEnd) {
  const std::shared_ptr<MemoryLine> line = fOpener.Line(kDevice);
  ScopedPauses pauses;
  struct Case {
    int function, type, sub;
    SerialSettings settings;
  };
  // The sub-parameter chooses the speed for some types: MTK 57600 opens at 115200, and Digifly 2
  // and 3 open at 38400 and 115200. XC Trainer's speed and flow control depend on the function.
  const Case cases[] = {
      {fn::kReadTrackLog, pt::kGarminSerial, 0, {9600, false}},
      {fn::kReadTrackLog, pt::kBrauniger, 0, {57600, true}},
      {fn::kReadTrackLog, pt::kXcTrainer, 0, {57600, true}},
      {fn::kReadWaypoints, pt::kXcTrainer, 0, {9600, false}},
      {fn::kWriteWaypoints, pt::kXcTrainer, 0, {9600, true}},
      {fn::kReadTrackLog, pt::kMtk, 38400, {38400, false}},
      {fn::kReadTrackLog, pt::kMtk, 57600, {115200, false}},
      {fn::kReadTrackLog, pt::kDigifly, 2, {38400, false}},
      {fn::kReadTrackLog, pt::kDigifly, 3, {115200, false}},
      {fn::kReadTrackLog, pt::kAscent, 0, {128000, false}},
  };
  for (const Case& c : cases) {
    bool open = false;
    TransferRequest request;
    request.function = c.function;
    request.type = c.type;
    request.subParameter = c.sub;
    const TransferRun run = RunTransfer(
        [&](GpsAccessBlock& block) {
          if (ConnectSerial(block) != 0) return -1;
          open = line->HostOpen();
          return 0;  // leaves the port open: the end of the transfer closes it
        },
        std::move(request));
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(open);
    EXPECT_FALSE(line->HostOpen());
    EXPECT_EQ(line->Settings(), c.settings) << c.type << " " << c.function;
  }
  // Once open: 100 ms, the settings, 100 ms; no 1000 ms pause.
  EXPECT_EQ(pauses.Pauses(), std::vector<std::uint32_t>(2 * std::size(cases), 100));
  // USB and Syride types have no serial opening settings.
  EXPECT_FALSE(OpeningSettings(fn::kReadTrackLog, pt::kGarminUsb, 0));
  EXPECT_FALSE(OpeningSettings(fn::kReadTrackLog, pt::kSyride, 0));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SerialIo, ASpeedChangeSetsFlowControlByProtocolType) {
  const std::shared_ptr<MemoryLine> line = fOpener.Line(kDevice);
  ScopedPauses pauses;
  // Each type is paired with the flow control that SetSerialSpeed must end with, whatever the port
  // was opened with.
  for (const auto& [type, xonXoff] : {std::pair{pt::kFlymaster, false},
                                      {pt::kBrauniger, true},
                                      {pt::kXcTrainerMxp, true},
                                      {pt::kMlr, false}}) {
    TransferRequest request;
    request.type = type;
    const TransferRun run = RunTransfer(
        [&](GpsAccessBlock& block) {
          // Opened the other way round, to see the change.
          if (OpenSerialPort(block, 57600, !xonXoff) != 0) return -1;
          return SetSerialSpeed(block, 38400);
        },
        std::move(request));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(line->Settings(), (SerialSettings{38400, xonXoff})) << type;
  }
  // The speed change ends with a 200 ms pause.
  EXPECT_EQ(pauses.Pauses().back(), 200u);

  // Failures keep their texts and captions.
  struct Failure {
    int failAt;  // operations: open, settings, purge, new settings, purge
    const char* text;
  };
  for (const Failure& f :
       {Failure{3, "Error setting COM port state"}, Failure{4, "Error purging COM port buffers"}}) {
    fUi->Clear();
    // Index 3 is the second settings call and index 4 the purge after it, so each failure comes
    // from the speed change.
    FaultInjectingOpener faulty(fTimed, f.failAt);
    SetPortOpener(&faulty);
    const TransferRun run = RunTransfer([](GpsAccessBlock& block) {
      if (OpenSerialPort(block, 9600, false) != 0) return -1;
      return SetSerialSpeed(block, 38400);
    });
    // Restored before faulty goes out of scope at the end of the iteration, so the global opener
    // never points at a destroyed object.
    SetPortOpener(&fTimed);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(Boxes(), (decltype(Boxes()){{"Initialising COM port", f.text}}));
  }
}

TEST_F(SerialIo, WritesLandInTheTraceAndReadsGiveWhatCame) {
  const std::shared_ptr<MemoryLine> line = fOpener.Line(kDevice);
  ScopedPauses pauses;
  std::vector<int> reads;
  std::string got;
  const TransferRun run = RunTransfer([&](GpsAccessBlock& block) {
    if (ConnectSerial(block) != 0) return -1;
    // Written bytes appear in the trace as hex bytes followed by CRLF, while text is traced as it
    // is.
    const std::uint8_t frame[] = {0x10, 0xFE, 0x00, 0x02, 0x10, 0x03};
    if (WriteSerialBytes(block, frame) != 0 || WriteSerialText(block, "$PFMSNP,\n") != 0) return -1;
    std::uint8_t buffer[4];
    reads.push_back(ReadSerial(block, buffer));  // nothing there yet
    const std::string answer = "hello";
    line->DeviceWrite({reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()});
    // With a 4-byte buffer, the five bytes of "hello" come in reads of 4 and then 1; a read of 0
    // ends the loop.
    for (int n; (n = ReadSerial(block, buffer)) > 0;) {
      reads.push_back(n);
      got.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    // After the cut, both a read and a write return -1.
    line->Cut();
    reads.push_back(ReadSerial(block, buffer));
    reads.push_back(WriteSerialText(block, "x"));
    return 0;
  });
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(reads, (std::vector<int>{0, 4, 1, -1, -1}));
  const std::vector<std::uint8_t> written = line->HostWritten();
  // The first 6 bytes are the binary frame, so the rest must be the text exactly as written.
  EXPECT_EQ(std::string(written.begin() + 6, written.end()), "$PFMSNP,\n");
  EXPECT_EQ(DebugTraceContents(), " 10 FE 00 02 10 03\r\n$PFMSNP,\nx");
}
