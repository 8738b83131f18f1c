#pragma once
// What the Flymaster tests share: a fixture that runs one transfer against the simulated
// instrument on an in-memory line (or a pseudo-terminal) and records its texts and boxes.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/flymaster/FlymasterRoutines.h"
#include "devtool/protocols/flymaster/TrackList.h"
#include "devtool/protocols/garmin/GarminOptions.h"
#include "tests/devtool/garmin/GarminTestSupport.h"
#include "tests/sim/FlymasterSim.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

struct FlymasterRun {
  TransferRun run;
  std::vector<std::string> boxes;  // "caption: text"
  std::vector<std::string> status;
  std::vector<std::string> product;
  TrackLogDescription description;
  std::string signedIgc;
  std::unique_ptr<DeclaredTask> task;
  bool portClosed = false;
  std::vector<std::string> requests;  // what the instrument received
};

class FlymasterTest : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "/dev/sim-flymaster";

  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(2);  // one product request round
    fPreviousOpener = SetPortOpener(&fOpener);
    SetSettingText(Setting::PortName, kPort);
    flymaster::SetTrackChooser({});
    garmin::SetCompetitionCheck({});
    SetBatchCommand(nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPreviousOpener);
    flymaster::SetTrackChooser({});
    SetBatchCommand(nullptr);
  }

  // A command line that selects tracks (none: the newest) and asks for power-off.
  static void CommandLineTracks(std::vector<int> tracks, bool powerOff = false) {
    auto command = std::make_unique<BatchCommand>();
    command->windowState = WindowState::Normal;
    for (std::size_t i = 0; i < tracks.size(); ++i)
      command->tracks[i] = tracks[i];
    command->powerOff = powerOff;
    SetBatchCommand(std::move(command));
  }

  // Runs one transfer against device on a new in-memory line.
  FlymasterRun RunMemory(FlymasterDevice& device, int function, int subParameter,
                         std::any data = {}, SimFaults line = {},
                         SerialPortOpener* opener = nullptr, int limitMs = 20000) {
    FlymasterRun r = RunOn(device, function, subParameter, std::move(data), line, opener, limitMs);
    r.requests = device.Requests();
    return r;
  }

  // The same against any device (a transcript player).
  FlymasterRun RunOn(Device& device, int function, int subParameter, std::any data = {},
                     SimFaults line = {}, SerialPortOpener* opener = nullptr, int limitMs = 20000) {
    fOpener.Remove(kPort);
    fLine = fOpener.Line(kPort);
    MemoryDeviceLink link(fLine);
    Simulator simulator(link, device, line);
    simulator.Start();
    SerialPortOpener* previous = opener ? SetPortOpener(opener) : nullptr;
    SetSettingText(Setting::PortName, kPort);
    FlymasterRun r = Run(function, subParameter, std::move(data), limitMs);
    if (opener) SetPortOpener(previous);
    simulator.Stop();
    r.portClosed = !fLine->HostOpen();
    return r;
  }

  // The same over a pseudo-terminal and the real serial port code.
  FlymasterRun RunPty(PseudoTerminal& pty, FlymasterDevice& device, int function, int subParameter,
                      std::any data = {}, SimFaults line = {}, int limitMs = 60000) {
    Simulator simulator(pty, device, line);
    simulator.Start();
    SerialPortOpener* previous = SetPortOpener(nullptr);
    SetSettingText(Setting::PortName, pty.SlavePath());
    FlymasterRun r = Run(function, subParameter, std::move(data), limitMs);
    SetPortOpener(previous);
    simulator.Stop();
    r.requests = device.Requests();
    return r;
  }

  FlymasterRun Run(int function, int subParameter, std::any data, int limitMs) {
    fUi->Clear();
    TransferRecorder recorder;
    TransferRequest request;
    request.function = function;
    request.type = protocol_type::kFlymaster;
    request.subParameter = subParameter;
    request.data = std::move(data);
    request.owner = &recorder;
    FlymasterRun r;
    FlymasterRun* out = &r;
    r.run = RunTransfer(
        [out](GpsAccessBlock& block) {
          const int result = flymaster::FlymasterTransfer(block);
          out->description = block.description;
          out->signedIgc = block.signedIgc;
          if (block.task) out->task = std::make_unique<DeclaredTask>(*block.task);
          return result;
        },
        std::move(request), limitMs);
    for (const auto& box : fUi->Boxes())
      r.boxes.push_back(box.caption + ": " + box.text);
    using Kind = TransferRecorder::Kind;
    r.status = recorder.Texts(Kind::Status);
    r.product = recorder.Texts(Kind::Product);
    return r;
  }

  ScopedDriverUi fUi;
  ScopedPauses fPauses;
  MemoryPortOpener fOpener;
  std::shared_ptr<MemoryLine> fLine;
  SerialPortOpener* fPreviousOpener = nullptr;
};

template <typename T>
const T* Records(const FlymasterRun& r) {
  return std::any_cast<T>(&r.run.data);
}

inline std::string FirstBox(const FlymasterRun& r) {
  return r.boxes.empty() ? std::string() : r.boxes.front();
}
