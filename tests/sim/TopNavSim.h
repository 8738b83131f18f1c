#pragma once
// A Top Navigator or XC Trainer for the tests and navdrop-sim. Once told to (go, as a pilot
// presses "send"), it sends its log on its own: a TNCM log (types 2, 7) or an MXP log (types 9,
// 10), once or again every repeatMs. As a TNCM unit it also sends its waypoints as "TPT" lines
// and takes the ones it is sent, acknowledging the list with "@@OK".

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <string>
#include <vector>

struct TopNavUnitState {
  std::string log;            // what the unit sends on its own (TNCM or MXP text)
  bool sendsOnItsOwn = true;  // false: it only answers (waypoint upload)
  std::atomic<bool> go{false};
  std::atomic<bool> quit{false};
  int repeatMs = 0;                   // 0: sends once
  std::vector<std::string> received;  // lines the program sent, without CR LF
  bool acknowledged = false;          // "@@OK" went out
};

// A TNCM log: the start record (serial, format character, date), a time record every 30
// positions, positions one second apart, "@EOF". points are the fixes with their local times
// (positions whole 1/6000 degree, whole metres); format '0' pressure, '1' GPS, '2' both.
std::string TncmLogText(const TrackPoints& points, int serial, char format);
// An MXP log of points one second apart from their first (header, positions, checksums).
std::string MxpLogText(const TrackPoints& points, bool xcTrainer, int serial, int format);
// n points one second apart from 2024-07-02 start (local time of the unit), in whole 1/6000
// degree near Annecy with whole-metre altitudes in both kinds (pressure = GPS / 10 - 5 m).
TrackPoints DemoTopNavPoints(int n, int hour = 10, int minute = 0);
// The TPT lines of waypoints and "@EOF", as a unit sends them.
std::string TopNavWaypointText(const Waypoints& waypoints);

// Holds back what device sends as it starts until go is set (the pilot presses "send"): a
// recorded conversation of a unit that talks first, played once the program listens.
class WhenPressed final : public Device {
 public:
  WhenPressed(Device& inner, std::atomic<bool>& go) : fInner(inner), fGo(go) {}
  void Start(DeviceOutput& out) override;
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override {
    fInner.Receive(bytes, out);
  }

 private:
  Device& fInner;
  std::atomic<bool>& fGo;
};

class TopNavDevice final : public Device {
 public:
  explicit TopNavDevice(TopNavUnitState& state) : fState(state) {}
  void Start(DeviceOutput& out) override;
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  TopNavUnitState& fState;
  std::string fLine;
};
