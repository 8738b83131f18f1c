#pragma once
// A fixture for the transfers of a serial protocol family: the simulated unit on a new in-memory
// line, the transfer run through the GPS access worker, and what the user saw (boxes, status,
// product and host texts).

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
    SerialRun r = RunRequest(function, std::move(data), 20000, std::move(during));
    if (opener) SetPortOpener(previous);
    simulator.Stop();
    r.portClosed = !memory->HostOpen();
    return r;
  }

  // The same over a pseudo-terminal and the real serial port code (no opener in between).
  SerialRun RunPty(PseudoTerminal& pty, Device& device, int function, std::any data = {},
                   SimFaults line = {}, int limitMs = 60000) {
    Simulator simulator(pty, device, line);
    simulator.Start();
    SerialPortOpener* previous = SetPortOpener(nullptr);
    SetSettingText(Setting::PortName, pty.SlavePath());
    SerialRun r = RunRequest(function, std::move(data), limitMs, {});
    SetPortOpener(previous);
    SetSettingText(Setting::PortName, kPort);
    simulator.Stop();
    return r;
  }

 private:
  SerialRun RunRequest(int function, std::any data, int limitMs, std::function<void()> during) {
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
        std::move(request), limitMs);
    if (side.joinable()) side.join();
    for (const auto& box : fUi->Boxes())
      r.boxes.push_back(box.caption + ": " + box.text);
    using Kind = TransferRecorder::Kind;
    r.status = recorder.Texts(Kind::Status);
    r.notes = recorder.Texts(Kind::Notify);
    r.product = recorder.Texts(Kind::Product);
    return r;
  }

 protected:
  int fSubParameter = 0;  // of the next runs
  ScopedDriverUi fUi;
  ScopedPauses fPauses;  // pauses cost no time
  MemoryPortOpener fOpener;

 private:
  TransferRoutine fRoutine;
  int fType;
  int fTimeout;
  SerialPortOpener* fPrevious = nullptr;
};
