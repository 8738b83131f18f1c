// navdrop-sim: plays a device on a pseudo-terminal so that the device tool can be tried
// without one. Prints the port to use and runs until interrupted (Ctrl+C).
//
//   navdrop-sim [--script FILE | --garmin [POINTS [WAYPOINTS]] [--no-protocol-array] |
//                --mtk [POINTS] | --flymaster GENERATION [FIXES] |
//                --magellan [POINTS [WAYPOINTS]] [--model N] |
//                --ascent [FIXES] [--firmware N] | --iqbasic [FIXES [WAYPOINTS]] |
//                --digifly [FIXES] | --topnav [POINTS] [--mxp] | --graviter [POINTS] |
//                --dsx [POINTS] | --mlr [POINTS [WAYPOINTS]] | --mlr-fast [WAYPOINTS] |
//                --tracklogger [POINTS]] [--baud N] [--link PATH] [--quiet]
//
// Without --script or --garmin the device echoes what it receives. --garmin plays a Garmin unit
// on its serial link with a synthetic track log of POINTS points (default 1000) and WAYPOINTS
// waypoints (default 50); with --no-protocol-array it answers as an old unit (product 29,
// software 4.00) that sends no protocol array. --mtk plays an MTK logger whose flash memory holds
// POINTS fixes (default 10000). --flymaster plays a Flymaster instrument of download generation
// 0 (old protocol, B1 NAV), 1 or 2 holding two flights of FIXES fixes each (default 3600) and 20
// waypoints. --magellan plays a Magellan unit with a track log of POINTS points (default 1000)
// and WAYPOINTS waypoints (default 20), answering as model N (default 33). --ascent plays an Ascent
// instrument holding three flights of FIXES fixes each (default 3600), half an hour apart, with
// firmware N (default 1300: flash memory blocks; 1356 to 1999 and from 2368 on: IGC text
// blocks). --iqbasic plays a Flytec 6015 holding three flights of FIXES fixes each (default 3600)
// and WAYPOINTS waypoints (default 20). --digifly plays a Leonardo Pro holding three flights of
// FIXES fixes each (default 3600), 20 user and 10 competition waypoints. --topnav plays an XC Trainer that sends a TNCM track log of
// POINTS fixes (default 3600, GPS altitudes, as a Top Navigator logs them too) on its own, again
// every 5 s (with --mxp an MXP log, as for "xct_mxp"). --graviter plays a Graviter whose memory holds two
// tracks of POINTS fixes (default 3000). --dsx plays a DSX instrument holding two flights of
// POINTS fixes (default 3000). --mlr plays an MLR unit (SP24, software 2.72) with POINTS points
// (default 1000) and WAYPOINTS waypoints (default 20); --mlr-fast the same unit in fast mode,
// sending its waypoints as $GPWPL sentences after the product request; --tracklogger a
// Tracklogger with POINTS points that loses one frame in the middle, so the restart shows.
// --baud paces the answers to a line of that speed;
// --link makes PATH a symbolic link to the port (a stable name to configure).

#include "devtool/access/DebugTrace.h"
#include "tests/sim/AscentSim.h"
#include "tests/sim/DigiflySim.h"
#include "tests/sim/DsxSim.h"
#include "tests/sim/FlymasterSim.h"
#include "tests/sim/GarminSim.h"
#include "tests/sim/GraviterSim.h"
#include "tests/sim/IqBasicSim.h"
#include "tests/sim/MagellanSim.h"
#include "tests/sim/MlrSim.h"
#include "tests/sim/MtkSim.h"
#include "tests/sim/PseudoTerminal.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/sim/TopNavSim.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
  gStop = 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: navdrop-sim [--script FILE | --garmin [POINTS [WAYPOINTS]] "
               "[--no-protocol-array] | --mtk [POINTS] | --flymaster GENERATION [FIXES] | "
               "--magellan [POINTS [WAYPOINTS]] [--model N] | --ascent [FIXES] [--firmware N] | "
               "--iqbasic [FIXES [WAYPOINTS]] | --digifly [FIXES] | --topnav [POINTS] [--mxp] | "
               "--graviter [POINTS] | --dsx [POINTS] | --mlr [POINTS [WAYPOINTS]] | "
               "--mlr-fast [WAYPOINTS] | --tracklogger [POINTS]] "
               "[--baud N] [--link PATH] [--quiet]\n");
  return 2;
}

// Logs every byte each way on standard error, in the transcript's form.
class LoggingDevice final : public Device {
 public:
  LoggingDevice(Device& inner, bool quiet) : fInner(inner), fQuiet(quiet) {}
  void Start(DeviceOutput& out) override {
    Logged logged(out, fQuiet);
    fInner.Start(logged);
  }
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override {
    if (!fQuiet) std::fprintf(stderr, ">%s", HexTraceText(bytes).c_str());
    Logged logged(out, fQuiet);
    fInner.Receive(bytes, logged);
  }

 private:
  class Logged final : public DeviceOutput {
   public:
    Logged(DeviceOutput& out, bool quiet) : fOut(out), fQuiet(quiet) {}
    void Send(std::span<const std::uint8_t> bytes) override {
      if (!fQuiet) std::fprintf(stderr, "<%s", HexTraceText(bytes).c_str());
      fOut.Send(bytes);
    }
    using DeviceOutput::Send;

   private:
    DeviceOutput& fOut;
    bool fQuiet;
  };

  Device& fInner;
  bool fQuiet;
};

}  // namespace

int main(int argc, char** argv) {
  std::string script, link;
  SimFaults faults;
  bool quiet = false;
  bool garmin = false, protocolArray = true;
  int garminPoints = 1000, garminWaypoints = 50;
  bool mtk = false;
  int mtkPoints = 10000;
  int flymasterGeneration = -1, flymasterFixes = 3600;
  bool magellan = false;
  int magellanPoints = 1000, magellanWaypoints = 20, magellanModel = 0;
  bool ascent = false;
  int ascentFixes = 3600, ascentFirmware = 1300;
  bool iqbasic = false;
  int iqbasicFixes = 3600, iqbasicWaypoints = 20;
  bool digifly = false;
  int digiflyFixes = 3600;
  int topnavPoints = -1, graviterPoints = -1, dsxPoints = -1;
  bool mxp = false;
  enum class MlrKind { None, Mlr, Fast, Tracklogger } mlrKind = MlrKind::None;
  int mlrPoints = 1000, mlrWaypoints = 20;
  const auto number = [&](int i) { return i < argc && std::isdigit(argv[i][0]); };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--script" && hasValue) {
      script = argv[++i];
    } else if (arg == "--baud" && hasValue) {
      faults.pacingBaud = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--link" && hasValue) {
      link = argv[++i];
    } else if (arg == "--garmin") {
      garmin = true;
      if (number(i + 1)) garminPoints = std::atoi(argv[++i]);
      if (number(i + 1)) garminWaypoints = std::atoi(argv[++i]);
    } else if (arg == "--mtk") {
      mtk = true;
      if (number(i + 1)) mtkPoints = std::atoi(argv[++i]);
    } else if (arg == "--flymaster" && number(i + 1)) {
      flymasterGeneration = std::atoi(argv[++i]);
      if (flymasterGeneration > 2) return Usage();
      if (number(i + 1)) flymasterFixes = std::atoi(argv[++i]);
    } else if (arg == "--magellan") {
      magellan = true;
      if (number(i + 1)) magellanPoints = std::atoi(argv[++i]);
      if (number(i + 1)) magellanWaypoints = std::atoi(argv[++i]);
    } else if (arg == "--ascent") {
      ascent = true;
      if (number(i + 1)) ascentFixes = std::atoi(argv[++i]);
    } else if (arg == "--digifly") {
      digifly = true;
      if (number(i + 1)) digiflyFixes = std::atoi(argv[++i]);
    } else if (arg == "--iqbasic") {
      iqbasic = true;
      if (number(i + 1)) iqbasicFixes = std::atoi(argv[++i]);
      if (number(i + 1)) iqbasicWaypoints = std::atoi(argv[++i]);
    } else if (arg == "--firmware" && hasValue) {
      ascentFirmware = std::atoi(argv[++i]);
    } else if (arg == "--topnav") {
      topnavPoints = number(i + 1) ? std::atoi(argv[++i]) : 3600;
    } else if (arg == "--mxp") {
      mxp = true;
    } else if (arg == "--graviter") {
      graviterPoints = number(i + 1) ? std::atoi(argv[++i]) : 3000;
    } else if (arg == "--dsx") {
      dsxPoints = number(i + 1) ? std::atoi(argv[++i]) : 3000;
    } else if (arg == "--mlr") {
      mlrKind = MlrKind::Mlr;
      if (number(i + 1)) mlrPoints = std::atoi(argv[++i]);
      if (number(i + 1)) mlrWaypoints = std::atoi(argv[++i]);
    } else if (arg == "--mlr-fast") {
      mlrKind = MlrKind::Fast;
      if (number(i + 1)) mlrWaypoints = std::atoi(argv[++i]);
    } else if (arg == "--tracklogger") {
      mlrKind = MlrKind::Tracklogger;
      if (number(i + 1)) mlrPoints = std::atoi(argv[++i]);
    } else if (arg == "--model" && hasValue) {
      magellanModel = std::atoi(argv[++i]);
    } else if (arg == "--no-protocol-array") {
      protocolArray = false;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      return Usage();
    }
  }

  std::vector<TranscriptStep> steps;
  if (!script.empty()) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "navdrop-sim: cannot read %s\n", script.c_str());
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    int line = 0;
    if (!ParseTranscript(text.str(), steps, &line)) {
      std::fprintf(stderr, "navdrop-sim: %s:%d: not a transcript line\n", script.c_str(), line);
      return 1;
    }
  }

  PseudoTerminal pty;
  if (!pty.Valid()) {
    std::fprintf(stderr, "navdrop-sim: no pseudo-terminal: %s\n", std::strerror(pty.Error()));
    return 1;
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(pty.SlavePath().c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "navdrop-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }

  if (int(garmin) + int(mtk) + int(magellan) + int(ascent) + int(iqbasic) + int(digifly) +
          int(!script.empty()) + int(flymasterGeneration >= 0) + int(topnavPoints > 0) +
          int(graviterPoints > 0) + int(dsxPoints > 0) + int(mlrKind != MlrKind::None) >
      1)
    return Usage();
  EchoDevice echo;
  ScriptedDevice scripted(std::move(steps));
  GarminUnitSetup setup = DemoGarminSetup(garminPoints, garminWaypoints);
  if (!protocolArray) {
    setup.protocols.clear();
    setup.productId = 29;
    setup.softwareVersion = 400;
    setup.waypointType = 102;
    setup.trackProtocol = 300;
    setup.trackPointType = 300;
  }
  GarminUnit unit(setup);
  GarminSerialDevice garminDevice(unit);
  MtkLoggerState mtkState;
  if (mtk) mtkState.memory = BuildMtkImage(DemoMtkFixes(mtkPoints), {}, mtkState.used);
  MtkLoggerDevice mtkDevice(mtkState);
  FlymasterDevice flymaster(DemoFlymasterSetup(std::max(flymasterGeneration, 0),
                                               {flymasterFixes, flymasterFixes}, 20));
  MagellanUnitState magellanState;
  if (magellan) FillDemoMagellanUnit(magellanState, magellanPoints, magellanWaypoints);
  if (magellanModel > 0) magellanState.model = magellanModel;
  MagellanUnitDevice magellanDevice(magellanState);
  AscentUnitState ascentState;
  if (ascent) FillDemoAscentUnit(ascentState, {ascentFixes, ascentFixes, ascentFixes});
  ascentState.firmware = ascentFirmware;
  AscentDevice ascentDevice(ascentState);
  IqBasicUnitState iqbasicState;
  if (iqbasic)
    FillDemoIqBasicUnit(iqbasicState, {iqbasicFixes, iqbasicFixes, iqbasicFixes}, iqbasicWaypoints);
  IqBasicDevice iqbasicDevice(iqbasicState);
  DigiflyUnitState digiflyState;
  if (digifly) {
    FillDemoDigiflyUnit(digiflyState, {digiflyFixes, digiflyFixes, digiflyFixes});
    FillDemoDigiflyWaypoints(digiflyState, 0, 20);
    FillDemoDigiflyWaypoints(digiflyState, 1, 10);
  }
  DigiflyDevice digiflyDevice(digiflyState);
  TopNavUnitState topnavState;
  if (topnavPoints > 0) {
    const TrackPoints points = DemoTopNavPoints(topnavPoints);
    topnavState.log = mxp ? MxpLogText(points, true, 0x1234, 2) : TncmLogText(points, 0x1234, '1');
    topnavState.repeatMs = 5000;
    topnavState.go = true;
  }
  TopNavDevice topnavDevice(topnavState);
  GraviterUnitState graviterState;
  if (graviterPoints > 0)
    BuildGraviterMemory(graviterState,
                        {DemoGraviterTrack(graviterPoints, 2), DemoGraviterTrack(graviterPoints, 3)});
  GraviterDevice graviterDevice(graviterState);
  DsxUnitState dsxState;
  if (dsxPoints > 0) FillDemoDsxUnit(dsxState, {dsxPoints, dsxPoints});
  DsxDevice dsxDevice(dsxState);
  MlrUnitState mlrState;
  if (mlrKind != MlrKind::None) FillDemoMlrUnit(mlrState, mlrPoints, mlrWaypoints);
  mlrState.fastMode = mlrKind == MlrKind::Fast;
  if (mlrKind == MlrKind::Tracklogger) {
    mlrState.logIt = true;
    mlrState.product = "TRACKLOGGER";
    mlrState.corruptFrameAtPoint = mlrPoints / 2;
  }
  MlrUnitDevice mlrDevice(mlrState);
  Device& played = garmin                    ? static_cast<Device&>(garminDevice)
                   : mlrKind != MlrKind::None ? static_cast<Device&>(mlrDevice)
                   : mtk                     ? static_cast<Device&>(mtkDevice)
                   : flymasterGeneration >= 0 ? static_cast<Device&>(flymaster)
                   : magellan                ? static_cast<Device&>(magellanDevice)
                   : ascent                  ? static_cast<Device&>(ascentDevice)
                   : iqbasic                 ? static_cast<Device&>(iqbasicDevice)
                   : digifly                 ? static_cast<Device&>(digiflyDevice)
                   : topnavPoints > 0        ? static_cast<Device&>(topnavDevice)
                   : graviterPoints > 0      ? static_cast<Device&>(graviterDevice)
                   : dsxPoints > 0           ? static_cast<Device&>(dsxDevice)
                   : script.empty()          ? static_cast<Device&>(echo)
                                             : scripted;
  LoggingDevice logging(played, quiet);
  Simulator simulator(pty, logging, faults);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", link.empty() ? pty.SlavePath().c_str() : link.c_str());
  std::fflush(stdout);
  simulator.Start();
  while (!gStop)
    ::pause();
  topnavState.quit = true;
  simulator.Stop();
  if (!link.empty()) ::unlink(link.c_str());
  if (!script.empty())
    std::fprintf(stderr, "navdrop-sim: %zu of %zu steps played, %zu unexpected bytes\n",
                 scripted.StepsDone(), scripted.Steps(), scripted.Unexpected());
  return 0;
}
