#pragma once
// What the Garmin tests share: a fixture with in-memory ports and USB units, the simulated unit
// on them, a recorder of texts and boxes, and a clock that runs faster than real time for the
// tests that wait out a unit's silence.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/MemoryUsbUnit.h"
#include "devtool/access/Pause.h"
#include "devtool/core/Clock.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "devtool/protocols/garmin/GarminRoutines.h"
#include "devtool/protocols/garmin/UsbLink.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/GarminSim.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

struct GarminRun {
  TransferRun run;
  std::vector<std::string> boxes;   // "caption: text"
  std::vector<std::string> status;  // the status line's texts
  std::vector<std::string> notes;   // host notifications
  std::vector<std::string> product;
  TrackLogDescription description;
  bool portClosed = false;
};

class GarminTest : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "/dev/sim-garmin";

  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(0);
    fPreviousOpener = SetPortOpener(&fOpener);
    fPreviousUsb = SetUsbOpener(&fUsbOpener);
    SetSettingText(Setting::PortName, kPort);
    garmin::SetGarminOptions({});
    garmin::SetCompetitionCheck({});
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPreviousOpener);
    SetUsbOpener(fPreviousUsb);
    garmin::SetGarminOptions({});
    garmin::SetCompetitionCheck({});
  }

  // Runs one serial transfer against the unit on a new in-memory line.
  GarminRun RunSerial(GarminUnit& unit, int function, std::any data = {},
                      GarminUnitFaults faults = {}, SimFaults line = {},
                      SerialPortOpener* opener = nullptr, int abortAfterPolls = 0) {
    fOpener.Remove(kPort);
    fLine = fOpener.Line(kPort);
    fSerialDevice = std::make_unique<GarminSerialDevice>(unit, faults);
    MemoryDeviceLink link(fLine);
    Simulator simulator(link, *fSerialDevice, line);
    simulator.Start();
    SerialPortOpener* previous = opener ? SetPortOpener(opener) : nullptr;
    GarminRun r = Run(garmin::SerialTransfer, function, protocol_type::kGarminSerial,
                      std::move(data), abortAfterPolls);
    if (opener) SetPortOpener(previous);
    simulator.Stop();
    r.portClosed = !fLine->HostOpen();
    return r;
  }

  // Runs one USB transfer against the unit on a new in-memory USB unit.
  GarminRun RunUsb(GarminUnit& unit, int function, std::any data = {}, GarminUnitFaults faults = {},
                   int failFrom = -1, int waitCapMs = 20) {
    fUsb = std::make_shared<MemoryUsbUnit>();
    fUsb->SetWaitCapMs(waitCapMs);
    fUsbOpener.Add(garmin::kGarminUsbVendor, garmin::kGarminUsbProduct, fUsb);
    GarminUsbUnit played(unit, fUsb, 12345, faults);
    fUsb->FailFrom(failFrom);
    GarminRun r = Run(garmin::UsbTransfer, function, protocol_type::kGarminUsb, std::move(data));
    r.portClosed = !fUsb->HostOpen();
    fUsb->SetWriteHandler({});
    return r;
  }

  // limitMs [ms]: after that long the transfer is asked to stop.
  GarminRun Run(TransferRoutine routine, int function, int type, std::any data,
                int abortAfterPolls = 0, int limitMs = 10000) {
    fUi->Clear();
    TransferRecorder recorder;
    if (abortAfterPolls) recorder.AbortAfterPolls(abortAfterPolls);
    TransferRequest request;
    request.function = function;
    request.type = type;
    request.data = std::move(data);
    request.owner = &recorder;
    GarminRun r;
    TrackLogDescription* description = &r.description;
    r.run = RunTransfer(
        [routine, description](GpsAccessBlock& block) {
          const int result = routine(block);
          *description = block.description;
          return result;
        },
        std::move(request), limitMs);
    for (const auto& box : fUi->Boxes())
      r.boxes.push_back(box.caption + ": " + box.text);
    using Kind = TransferRecorder::Kind;
    r.status = recorder.Texts(Kind::Status);
    r.notes = recorder.Texts(Kind::Notify);
    r.product = recorder.Texts(Kind::Product);
    return r;
  }

  ScopedDriverUi fUi;
  ScopedPauses fPauses;  // pauses of the open and of USB reads cost no time
  MemoryPortOpener fOpener;
  MemoryUsbOpener fUsbOpener;
  std::shared_ptr<MemoryLine> fLine;
  std::shared_ptr<MemoryUsbUnit> fUsb;
  std::unique_ptr<GarminSerialDevice> fSerialDevice;
  SerialPortOpener* fPreviousOpener = nullptr;
  UsbDeviceOpener* fPreviousUsb = nullptr;
};

// Asks the running transfer to stop (AbortGpsAccess, as the main window's button does) once the
// unit has received command and settleMs [ms] more have passed, so that the host is deep in a
// wait for a packet that will not come. When() is the moment of the request.
class AbortAfterCommand {
 public:
  AbortAfterCommand(const GarminUnit& unit, std::uint16_t command, int settleMs)
      : fThread([this, &unit, command, settleMs] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::uint16_t> commands = unit.Commands();
            if (std::find(commands.begin(), commands.end(), command) != commands.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
          fAt = std::chrono::steady_clock::now();
          AbortGpsAccess();
        }) {}
  ~AbortAfterCommand() { Join(); }
  AbortAfterCommand(const AbortAfterCommand&) = delete;
  AbortAfterCommand& operator=(const AbortAfterCommand&) = delete;

  // [ms] from the request to now; waits for the request first.
  double MillisecondsSince() {
    Join();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fAt)
        .count();
  }

 private:
  void Join() {
    if (fThread.joinable()) fThread.join();
  }
  std::chrono::steady_clock::time_point fAt;
  std::thread fThread;
};

template <typename T>
const T* Records(const GarminRun& r) {
  return std::any_cast<T>(&r.run.data);
}
