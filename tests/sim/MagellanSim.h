#pragma once
// A Magellan unit for the tests and navdrop-sim: it answers the PMGNCMD commands on its serial
// line with its version, its track log and waypoints as NMEA-style sentences, and keeps the
// waypoints it is sent.

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <mutex>
#include <string>

struct MagellanUnitState {
  int model = 33;  // a SporTrak, as GPSBabel knows it
  std::string version = "3.20";
  std::string product = "MAGELLAN SporTrak Map";
  TrackPoints track;   // times, positions, GPS altitudes (whole metres)
  Waypoints waypoints;
  Waypoints received;  // uploaded
  bool uploadEnded = false;
  std::atomic<int> trackRequests{0};
};

// n points one second apart, and m waypoints, a flight near Annecy.
void FillDemoMagellanUnit(MagellanUnitState& state, int points, int waypoints);

// The sentence of a track point as the unit sends it.
std::string MagellanTrackSentence(const TrackPointRecord& point);

class MagellanUnitDevice final : public Device {
 public:
  explicit MagellanUnitDevice(MagellanUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Sentence(const std::string& body, DeviceOutput& out);
  MagellanUnitState& fState;
  std::string fLine;
};
