#pragma once
// What the Brauniger/Flytec tests share: an in-memory line with the simulated instrument on it,
// a recorder of texts and boxes, pauses that cost no time.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/brauniger/AllTracksKml.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "tests/sim/BraunigerSim.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

struct BraunigerRun {
  TransferRun run;
  std::vector<std::string> boxes;  // "caption: text"
  std::vector<std::string> status;
  std::vector<std::string> notes;
  std::vector<std::string> product;
  TrackLogDescription description;
  bool portClosed = false;
  std::string hostWritten;  // every byte the program sent
};

class BraunigerTest : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "/dev/sim-brauniger";

  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(2);
    fPreviousOpener = SetPortOpener(&fOpener);
    SetSettingText(Setting::PortName, kPort);
    brauniger::SetTrackChooser({});
    brauniger::SetKmlFileChooser({});
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPreviousOpener);
    brauniger::SetTrackChooser({});
    brauniger::SetKmlFileChooser({});
  }

  BraunigerRun Run(Device& device, int function, std::any data = {}, SimFaults line = {},
                   SerialPortOpener* opener = nullptr, int type = protocol_type::kBrauniger) {
    fOpener.Remove(kPort);
    fLine = fOpener.Line(kPort);
    MemoryDeviceLink link(fLine);
    Simulator simulator(link, device, line);
    simulator.Start();
    SerialPortOpener* previous = opener ? SetPortOpener(opener) : nullptr;
    fUi->Clear();
    TransferRecorder recorder;
    TransferRequest request;
    request.function = function;
    request.type = type;
    request.data = std::move(data);
    request.owner = &recorder;
    BraunigerRun r;
    TrackLogDescription* description = &r.description;
    r.run = RunTransfer(
        [description](GpsAccessBlock& block) {
          const int result = brauniger::Transfer(block);
          *description = block.description;
          return result;
        },
        std::move(request), 20000);
    if (opener) SetPortOpener(previous);
    simulator.Stop();
    for (const auto& box : fUi->Boxes()) r.boxes.push_back(box.caption + ": " + box.text);
    using Kind = TransferRecorder::Kind;
    r.status = recorder.Texts(Kind::Status);
    r.notes = recorder.Texts(Kind::Notify);
    r.product = recorder.Texts(Kind::Product);
    r.portClosed = !fLine->HostOpen();
    const std::vector<std::uint8_t> written = fLine->HostWritten();
    r.hostWritten.assign(written.begin(), written.end());
    return r;
  }

  ScopedDriverUi fUi;
  ScopedPauses fPauses;
  MemoryPortOpener fOpener;
  std::shared_ptr<MemoryLine> fLine;
  SerialPortOpener* fPreviousOpener = nullptr;
};

template <typename T>
const T* Records(const BraunigerRun& r) {
  return std::any_cast<T>(&r.run.data);
}
