#pragma once
// A fixture for the transfers of a serial protocol family: the simulated unit on a new in-memory
// line (or on a pseudo-terminal through the real port code), the transfer run through the GPS
// access worker, what the user saw (boxes, status, product and host texts), and small readers of
// what a run showed.

#include "devtool/access/GpsAccess.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/TrackPoint.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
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

inline bool Shown(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The first box the run showed, "" when none.
inline std::string FirstBox(const SerialRun& r) {
  return r.boxes.empty() ? std::string() : r.boxes.front();
}

// A box that a failing port explains: a read or write error, or a port that would not open or
// take its settings.
inline bool PortFailureBox(const std::string& box) {
  return box.find("COM port") != std::string::npos ||
         box.find("Could not open") != std::string::npos ||
         box.find("Error while initialising port") != std::string::npos;
}

// The track the run gave, null when it gave none.
inline const TrackPoints* Points(const SerialRun& r) {
  return std::any_cast<TrackPoints>(&r.run.data);
}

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
    SetBatchCommand(nullptr);
  }

  // A command line that selects tracks by their position in the list (none: the latest), until
  // the test ends.
  static void CommandLineTracks(std::vector<int> tracks) {
    auto command = std::make_unique<BatchCommand>();
    command->windowState = WindowState::Normal;
    for (std::size_t i = 0; i < tracks.size(); ++i)
      command->tracks[i] = tracks[i];
    SetBatchCommand(std::move(command));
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
