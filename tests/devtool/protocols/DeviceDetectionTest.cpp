// "Product data scan" against simulated instruments on an in-memory line: which probe answers,
// what the lines show, and the end with nothing connected.

#include "devtool/protocols/DeviceDetection.h"

#include "devtool/access/GpsAccess.h"
#include "devtool/access/MemoryLine.h"
#include "devtool/access/Pause.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "tests/devtool/garmin/GarminTestSupport.h"
#include "tests/sim/FlymasterSim.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

namespace {

class DeviceDetection : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "/dev/sim-scan";
  // Each test starts from default settings and points the scan at the in-memory port, keeping the
  // previous opener so that it can be put back.
  void SetUp() override {
    ResetSettings();
    fPrevious = SetPortOpener(&fOpener);
    SetSettingText(Setting::PortName, kPort);
  }
  void TearDown() override {
    // StartDetection returns before the scan ends, so the test waits for it before putting the
    // previous opener back.
    EXPECT_TRUE(WaitForIdle());
    SetPortOpener(fPrevious);
  }

  struct Scan {
    std::vector<std::string> product, status;
    std::vector<std::string> requests;
  };

  // Runs a scan; device null: nothing is connected (the port does not exist).
  Scan Run(FlymasterDevice* device) {
    // Removing the port first means that, with no device, the scan finds no port at all, which
    // gives the open errors counted in the last test.
    fOpener.Remove(kPort);
    Scan scan;
    TransferRecorder lines;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<MemoryDeviceLink> link;
    if (device) {
      link = std::make_unique<MemoryDeviceLink>(fOpener.Line(kPort));
      simulator = std::make_unique<Simulator>(*link, *device);
      // The simulator answers on the line until it is stopped after the scan has finished.
      simulator->Start();
    }
    EXPECT_EQ(StartDetection(&lines), 0);
    EXPECT_TRUE(WaitForIdle());
    if (simulator) simulator->Stop();
    scan.product = lines.Texts(TransferRecorder::Kind::Product);
    scan.status = lines.Texts(TransferRecorder::Kind::Status);
    // Requests holds what the device received, in order, one entry per probe sent.
    if (device) scan.requests = device->Requests();
    // A scan reports only through the product and status lines, never through a message box.
    EXPECT_TRUE(fUi->Boxes().empty());
    return scan;
  }

  ScopedDriverUi fUi;
  ScopedPauses fPauses;
  FastClock fClock{5};
  MemoryPortOpener fOpener;
  SerialPortOpener* fPrevious = nullptr;
};

FlymasterUnitSetup Answering(int generation, std::string model, std::string firmware,
                             std::string extra = {}) {
  // Starts from the demo setup of the generation, which supplies the serial number 4711 seen in
  // the expected lines, and replaces the model, firmware and extra field.
  FlymasterUnitSetup setup = DemoFlymasterSetup(generation, {});
  setup.model = std::move(model);
  setup.firmware = std::move(firmware);
  setup.extra = std::move(extra);
  return setup;
}

}  // namespace

TEST_F(DeviceDetection, TheFirstProbeThatIsAnsweredNamesTheInstrument) {
  FlymasterUnitSetup compeo = Answering(0, "COMPEO+", "1.24");
  // Brauniger units are named without the Flymaster prefix, as the expected lines show.
  compeo.brauniger = true;
  compeo.xonXoff = true;  // its answer comes interleaved with XON and XOFF
  FlymasterUnitSetup galileo = compeo;
  galileo.model = "GALILEO";
  galileo.xonXoff = false;
  // A non-empty extra field shows up as a "P =" status line, as LiveSD's 7 does.
  struct Case {
    FlymasterUnitSetup setup;
    std::string product, status;  // at the end
  } const cases[] = {
      {Answering(2, "GpsSD", "2.03"), "Flymaster, GpsSD, SNR 4711, SW 2.03", ""},
      {Answering(2, "LiveSD", "10.0", "7"), "Flymaster, LiveSD, SNR 4711, SW 10.0", "P = 7"},
      {Answering(0, "B1NAV", "1.23"), "Flymaster, B1NAV, SNR 4711, SW 1.23", ""},
      {compeo, "COMPEO+, SNR 4711, SW 1.24", ""},
      {galileo, "GALILEO, SNR 4711, SW 1.24", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    FlymasterDevice device(c.setup);
    const Scan scan = Run(&device);
    ASSERT_FALSE(scan.product.empty());
    EXPECT_EQ(scan.product.back(), c.product);
    EXPECT_EQ(scan.status.back(), c.status);
  }
}

TEST_F(DeviceDetection, UnknownModelsAndOldFirmwareAreNotRecognised) {
  // A Tracker is a Flymaster the download accepts, but the scan does not know it.
  for (const FlymasterUnitSetup& setup :
       {Answering(2, "Tracker", "2.10"), Answering(2, "GpsSD", "1.03n")}) {
    // Both the model missing from the scan's list and firmware 1.03n are refused, so every probe
    // runs and the scan ends on the last probe's product line.
    FlymasterDevice device(setup);
    const Scan scan = Run(&device);
    EXPECT_EQ(scan.status.back(), "No GPS detected");
    EXPECT_EQ(scan.product.back(), "Checking for Brauniger/Flytec");
    // Each probe asked once: the current request, the old one, and the old one after XON.
    ASSERT_EQ(scan.requests.size(), 3u);
    EXPECT_EQ(scan.requests[0], "$PFMSNP,");
    // The old probe is sent with its checksum, while the current one is sent without one.
    EXPECT_EQ(scan.requests[2], "$PBRSNP,*21");
  }
}

TEST_F(DeviceDetection, WithNothingConnectedEveryProbeFailsAndTheScanSaysSo) {
  FlymasterUnitSetup setup = Answering(2, "GpsSD", "2.03");
  FlymasterFaults silent;
  // With silentAfter at 0, the device answers nothing from the start.
  silent.silentAfter = 0;
  FlymasterDevice device(setup, silent);
  // A silent device and a missing port must end the same way, with each of the three probes
  // counted as a failure.
  for (FlymasterDevice* connected : {&device, static_cast<FlymasterDevice*>(nullptr)}) {
    const Scan scan = Run(connected);
    EXPECT_EQ(scan.status.back(), "No GPS detected");
    int failures = 0;
    for (const std::string& s : scan.status)
      failures += s == "Bad/missing response" || s == "COM port open error";
    EXPECT_EQ(failures, 3);
  }
}

TEST(DeviceDetectionAnswer, FieldsAreCounted) {
  std::string product, status;
  // Four fields are too few; five are enough; the checksum is checked.
  EXPECT_FALSE(CheckProbeAnswer(ProbeKind::FlymasterCurrent, FlymasterAnswer("PFMSNP,Nav,,1"),
                                product, status));
  EXPECT_TRUE(CheckProbeAnswer(ProbeKind::FlymasterCurrent, FlymasterAnswer("PFMSNP,Nav,,1,1.04"),
                               product, status));
  // A wrong checksum rejects fields that would otherwise pass.
  EXPECT_FALSE(
      CheckProbeAnswer(ProbeKind::FlymasterCurrent, "$PFMSNP,Nav,,1,1.04*00\r\n", product, status));
  // The old probe refuses the same five-field current sentence that the current probe takes.
  EXPECT_FALSE(CheckProbeAnswer(ProbeKind::FlymasterOld, FlymasterAnswer("PFMSNP,B1NAV,,1,1.0"),
                                product, status));
}
