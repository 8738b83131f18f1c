#include "devtool/access/AccessTypes.h"
#include "devtool/access/DebugTrace.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/HandOver.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/DeviceTable.h"
#include "platform/SerialPorts.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using Records = std::vector<std::shared_ptr<int>>;
using Kind = TransferRecorder::Kind;
namespace fn = access_function;
namespace pt = protocol_type;

// Every test starts with no transfer, the default settings, no opened port and a recorder for
// boxes.
class GpsAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceTable();
    ResetSettings();
    SetCommandLineTimeout(0);
    fPreviousOpener = SetPortOpener(&fOpener);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPreviousOpener);
  }

  std::vector<std::pair<std::string, std::string>> Boxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& box : fUi->Boxes())
      boxes.emplace_back(box.caption, box.text);
    return boxes;
  }

  ScopedDriverUi fUi;
  MemoryPortOpener fOpener;
  SerialPortOpener* fPreviousOpener = nullptr;
};

// A routine that runs until released (or stopped) and records what it saw.
struct Gate {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
};

}  // namespace

TEST_F(GpsAccess, RequestsOutsideTheTableAreRefusedBeforeAnythingIsOpened) {
  struct Case {
    int function, type;
    const char* text;
  };
  const Case cases[] = {
      {-1, pt::kGarminSerial, "Bad access type"},
      {kAccessFunctionCount, pt::kGarminSerial, "Bad access type"},
      {kAccessFunctionCount, kProtocolTypeCount, "Bad access type"},
      {fn::kReadTrackLog, -1, "Bad protocol type"},
      {fn::kReadTrackLog, kProtocolTypeCount, "Bad protocol type"},
      {fn::kReadFlightList, pt::kTopNavigator, "Unsupported access function"},
      {fn::kReadTrackLog, pt::kUnused, "Unsupported access function"},
      {fn::kEraseWaypoints, pt::kFlymaster, "Unsupported access function"},
      // In the table but no protocol installed for it.
      {fn::kReadWaypoints, pt::kMagellan, "Unsupported access function"},
  };
  bool ran = false;
  for (const Case& c : cases) {
    fUi->Clear();
    SetLastTransferFailed(true);
    const auto tracker = std::make_shared<int>(7);
    TransferRequest request;
    request.function = c.function;
    request.type = c.type;
    request.data = Records{tracker};
    // A routine is there for every pair but Magellan's: the checks come before it.
    TransferRoutine routine;
    if (c.type != pt::kMagellan)
      routine = [&](GpsAccessBlock&) {
        ran = true;
        return 0;
      };
    const TransferRun run = RunTransfer(routine, std::move(request));
    EXPECT_EQ(run.started, -1) << c.text;
    EXPECT_EQ(run.completions, 0);
    EXPECT_FALSE(LastTransferFailed()) << "every start clears it";
    EXPECT_EQ(Boxes(), (decltype(Boxes()){{"GPS access", c.text}})) << c.function << "," << c.type;
    // The records are still the caller's, and still whole.
    const Records* kept = std::any_cast<Records>(&run.data);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->front(), tracker);
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(fOpener.Attempts().empty());
}

TEST_F(GpsAccess, ASecondRequestIsRefusedAndLeavesTheRunningOneAlone) {
  ClearDebugTrace();
  Gate gate;
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, [&](GpsAccessBlock& block) {
    TraceText("first");
    gate.entered.set_value();
    gate.released.wait();
    block.data.emplace<Records>().push_back(std::make_shared<int>(1));
    return 3;
  });
  std::promise<int> firstResult;
  ASSERT_EQ(StartGpsAccess(
                nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0,
                [&](GpsAccessBlock& block) { firstResult.set_value(block.result); }, std::any()),
            0);
  gate.entered.get_future().wait();
  EXPECT_TRUE(GpsAccessRunning());

  // Any second request, even of another pair, while the first runs.
  const auto tracker = std::make_shared<int>(2);
  std::any mine = Records{tracker};
  bool secondCalled = false;
  EXPECT_EQ(StartGpsAccess(
                nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0,
                [&](GpsAccessBlock&) { secondCalled = true; }, std::move(mine)),
            -1);
  EXPECT_EQ(Boxes(), (decltype(Boxes()){{"GPS access", "Port/USB is being used"}}));
  ASSERT_NE(std::any_cast<Records>(&mine), nullptr);
  EXPECT_EQ(std::any_cast<Records&>(mine).front(), tracker);
  EXPECT_EQ(DebugTraceContents(), "first") << "a refused start must not clear the running trace";

  gate.release.set_value();
  EXPECT_EQ(firstResult.get_future().get(), 3);
  EXPECT_TRUE(WaitForIdle());
  EXPECT_FALSE(secondCalled);
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, {});
}

TEST_F(GpsAccess, AbortReachesTheRunningTransferOnlyAndNeverWaits) {
  EXPECT_EQ(AbortGpsAccess(), -1);
  EXPECT_EQ(Boxes(), (decltype(Boxes()){{"Abort GPS access", "Port not in use"}}));
  fUi->Clear();

  // A transfer that waits in long pauses until it is told to stop.
  TransferRecorder owner;
  Gate gate;
  int polls = 0;
  TransferRequest request;
  request.owner = &owner;
  std::thread aborter([&] {
    gate.entered.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AbortGpsAccess(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  });
  const auto start = std::chrono::steady_clock::now();
  const TransferRun run = RunTransfer(
      [&](GpsAccessBlock& block) {
        gate.entered.set_value();
        for (; !block.context.Aborted(); ++polls)
          PauseWorker(block, 60000);
        ShowAccessStatus(block, "Transfer aborted");
        return -1;
      },
      std::move(request));
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(run.started, 0);
  EXPECT_EQ(run.result, -1);
  EXPECT_LE(polls, 1) << "the stop ends the pause it interrupts";
  EXPECT_EQ(owner.Texts(Kind::Status),
            (std::vector<std::string>{"Aborting transfer", "Transfer aborted"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(GpsAccess, RecordsAreFreedOnceWhetherTheCompletionTakesThemOrNot) {
  for (const bool take : {true, false}) {
    const auto tracker = std::make_shared<int>(1);
    TransferRequest request;
    request.function = fn::kWriteWaypoints;
    request.data = Records{tracker, tracker};
    request.takeData = take;
    TransferRun run = RunTransfer(
        [&](GpsAccessBlock& block) {
          EXPECT_EQ(std::any_cast<Records&>(block.data).size(), 2u);
          return 0;
        },
        std::move(request));
    ASSERT_EQ(run.started, 0);
    EXPECT_EQ(run.completions, 1);
    if (take) {
      // Taken by the completion: alive with the caller, not freed with the block.
      EXPECT_EQ(tracker.use_count(), 3);
      run.data.reset();
    }
    EXPECT_EQ(tracker.use_count(), 1) << "take " << take;
  }

  // Without a completion the block frees them.
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, [](GpsAccessBlock&) { return 0; });
  const auto tracker = std::make_shared<int>(1);
  ASSERT_EQ(StartGpsAccess(nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0, {}, Records{tracker}),
            0);
  EXPECT_TRUE(WaitForIdle());
  EXPECT_EQ(tracker.use_count(), 1);
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, {});
}

TEST_F(GpsAccess, EverySerialTransferCarriesTheSelectedPortAndGarminUsbNone) {
  struct Case {
    int type;
    std::string selected;
    std::string carried;
  };
  const Case cases[] = {
      {pt::kGarminSerial, platform::ComPortName(3), "COM3"},
      {pt::kFlymaster, platform::ComPortName(12), "\\\\.\\COM12"},
      {pt::kLogIt, "/dev/ttyUSB1", "/dev/ttyUSB1"},
      {pt::kGarminUsb, platform::ComPortName(3), ""},
  };
  for (const Case& c : cases) {
    SetSettingText(Setting::PortName, c.selected);
    std::string carried = "unset";
    int tries = 0;
    TransferRequest request;
    request.type = c.type;
    SetCommandLineTimeout(c.type == pt::kLogIt ? 5 : 0);
    const TransferRun run = RunTransfer(
        [&](GpsAccessBlock& block) {
          carried = block.portName;
          tries = block.connectTries;
          return 0;
        },
        std::move(request));
    EXPECT_EQ(run.started, 0);
    EXPECT_EQ(carried, c.carried);
    EXPECT_EQ(tries, c.type == pt::kLogIt ? 5 : 30);
  }
}

TEST_F(GpsAccess, AFailingOrThrowingRoutineStillEndsItsTransfer) {
  const TransferRun run =
      RunTransfer([](GpsAccessBlock&) -> int { throw std::runtime_error("protocol bug"); });
  EXPECT_EQ(run.started, 0);
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.completions, 1);
  EXPECT_FALSE(GpsAccessRunning());
}

TEST_F(GpsAccess, ExitWaitsForTheWorkerInsteadOfFreeingWhatItUses) {
  // The worker keeps using its block after the stop request (a protocol finishing a packet).
  std::atomic<bool> finished{false};
  Gate gate;
  auto records = std::make_shared<int>(5);
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, [&](GpsAccessBlock& block) {
    gate.entered.set_value();
    while (!block.context.Aborted())
      PauseWorker(block, 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(*std::any_cast<Records&>(block.data).front(), 5);
    finished = true;
    return -1;
  });
  ASSERT_EQ(StartGpsAccess(nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0, {}, Records{records}),
            0);
  gate.entered.get_future().wait();
  WaitForAccessEnd();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(GpsAccessRunning());
  EXPECT_EQ(records.use_count(), 1);
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, {});

  // With nothing running it returns at once.
  WaitForAccessEnd();
}

TEST_F(GpsAccess, ResultsReachTheMainThreadOnceTheSlotIsFree) {
  QObject receiver;
  const std::thread::id mainThread = std::this_thread::get_id();
  struct Seen {
    int calls = 0;
    int result = 0;
    bool onMainThread = false;
    bool slotFree = false;
    Records records;
    std::string maker;
  } seen;
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, [](GpsAccessBlock& block) {
    block.data = Records{std::make_shared<int>(9)};
    block.description.makerName = "Garmin";
    return -2;
  });
  ASSERT_EQ(StartGpsAccess(nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0,
                           HandOverTo(&receiver,
                                      [&](TransferResult& result) {
                                        ++seen.calls;
                                        seen.result = result.result;
                                        seen.onMainThread =
                                            std::this_thread::get_id() == mainThread;
                                        seen.slotFree = !GpsAccessRunning();
                                        seen.records = std::any_cast<Records>(result.data);
                                        seen.maker = result.description.makerName;
                                      }),
                           std::any()),
            0);
  EXPECT_TRUE(WaitForIdle());
  EXPECT_EQ(seen.calls, 0) << "nothing runs before the main thread takes its events";
  EXPECT_TRUE(LastTransferFailed());
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.result, -2);
  EXPECT_TRUE(seen.onMainThread);
  EXPECT_TRUE(seen.slotFree);
  ASSERT_EQ(seen.records.size(), 1u);
  EXPECT_EQ(*seen.records.front(), 9);
  EXPECT_EQ(seen.maker, "Garmin");

  // A receiver gone before the call: the results are dropped, nothing is called.
  auto gone = std::make_unique<QObject>();
  const auto tracker = std::make_shared<int>(1);
  int calls = 0;
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, [&](GpsAccessBlock& block) {
    block.data = Records{tracker};
    return 0;
  });
  ASSERT_EQ(StartGpsAccess(nullptr, fn::kReadTrackLog, pt::kGarminSerial, 0,
                           HandOverTo(gone.get(), [&](TransferResult&) { ++calls; }), std::any()),
            0);
  EXPECT_TRUE(WaitForIdle());
  gone.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(tracker.use_count(), 1);
  SetTransferRoutine(fn::kReadTrackLog, pt::kGarminSerial, {});
}
