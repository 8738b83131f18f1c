#pragma once
// A fixture for the transfers of a serial protocol family: the simulated unit on a new in-memory
// line (or on a pseudo-terminal through the real port code), the transfer run through the GPS
// access worker, and what the user saw (boxes, status, product and host texts).

#include "devtool/access/GpsAccess.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

struct SerialRun {
  TransferRun run;
  std::vector<std::string> boxes;  // "caption: text"
  std::vector<std::string> status, notes, product;
  TrackLogDescription description;
  std::string signedIgc;  // the IGC file the unit signed itself, when it sent one
  bool portClosed = false;
};

class SerialTransferTest : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "/dev/sim-serial";

  // commandLineTimeout: the tries of the connection (TIMEOUT), 0 for the default.
  SerialTransferTest(TransferRoutine routine, int type, int commandLineTimeout = 0)
      : fRoutine(std::move(routine)), fType(type), fTimeout(commandLineTimeout) {}

  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(fTimeout);
    fPrevious = SetPortOpener(&fOpener);
    SetSettingText(Setting::PortName, kPort);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPrevious);
  }

  // Runs one transfer of function against device; opener (when given) opens the port instead,
  // during (when given) runs on a thread of its own meanwhile.
  SerialRun Run(Device& device, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr, std::function<void()> during = {}) {
    fOpener.Remove(kPort);
    std::shared_ptr<MemoryLine> memory = fOpener.Line(kPort);
    MemoryDeviceLink link(memory);
    Simulator simulator(link, device, line);
    simulator.Start();
    SerialPortOpener* previous = opener ? SetPortOpener(opener) : nullptr;
    SerialRun r = Record(function, std::move(data), std::move(during));
    if (opener) SetPortOpener(previous);
    simulator.Stop();
    r.portClosed = !memory->HostOpen();
    return r;
  }

  // Runs one transfer against device on pty, opened as a real serial port (termios); during as
  // with Run.
  SerialRun RunOnPty(PseudoTerminal& pty, Device& device, int function, std::any data = {},
                     SimFaults line = {}, std::function<void()> during = {}) {
    Simulator simulator(pty, device, line);
    simulator.Start();
    SerialPortOpener* previous = SetPortOpener(nullptr);
    SetSettingText(Setting::PortName, pty.SlavePath());
    SerialRun r = Record(function, std::move(data), std::move(during));
    SetPortOpener(previous);
    SetSettingText(Setting::PortName, kPort);
    simulator.Stop();
    return r;
  }

  // The protocol type of the runs that follow.
  void SetType(int type) { fType = type; }

  int fSubParameter = 0;  // of the runs that follow
  ScopedDriverUi fUi;
  int fTransferLimitMs = 20000;  // a transfer still running after this long is stopped
  ScopedPauses fPauses;  // pauses cost no time
  MemoryPortOpener fOpener;

 private:
  // Runs the transfer on the port the settings name and records what the user saw.
  SerialRun Record(int function, std::any data, std::function<void()> during) {
    fUi->Clear();
    TransferRecorder recorder;
    TransferRequest request;
    request.function = function;
    request.type = fType;
    request.subParameter = fSubParameter;
    request.owner = &recorder;
    request.data = std::move(data);
    SerialRun r;
    SerialRun* out = &r;
    std::jthread side;
    if (during) side = std::jthread(during);
    r.run = RunTransfer(
        [this, out](GpsAccessBlock& block) {
          const int result = fRoutine(block);
          out->description = block.description;
          out->signedIgc = block.signedIgc;
          return result;
        },
        std::move(request), fTransferLimitMs);
    if (side.joinable()) side.join();
    for (const auto& box : fUi->Boxes())
      r.boxes.push_back(box.caption + ": " + box.text);
    using Kind = TransferRecorder::Kind;
    r.status = recorder.Texts(Kind::Status);
    r.notes = recorder.Texts(Kind::Notify);
    r.product = recorder.Texts(Kind::Product);
    return r;
  }

  TransferRoutine fRoutine;
  int fType;
  int fTimeout;
  SerialPortOpener* fPrevious = nullptr;
};
