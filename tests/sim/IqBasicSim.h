#pragma once
// An IQ Basic or Flytec 6015 instrument for the tests and navdrop-sim: it answers the parameter
// requests, lists its flights, sends a flight as IGC text, sends its waypoints and takes new
// ones, all as text lines.

#include "devtool/core/GpsTime.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IqBasicFix {
  std::int32_t latitude = 0, longitude = 0;   // [thousandths of a minute], negative south, west
  int pressureAltitude = 0, gpsAltitude = 0;  // [m]
};

struct IqBasicFlight {
  int index = 0;
  GpsTime start = 0;
  std::vector<IqBasicFix> fixes;  // one a second
  bool signedFile = true;         // with a G record
};

struct IqBasicWaypoint {
  std::string name;           // up to 16 characters
  std::int32_t latitude = 0;  // [thousandths of a minute]
  std::int32_t longitude = 0;
  int altitude = 0;  // [m]
};

struct IqBasicUnitState {
  std::uint32_t serial = 4711;
  int type = 1;        // 0 IQ Basic, else Flytec 6015
  int version = 1305;  // "1.3.05"
  std::vector<IqBasicFlight> flights;
  std::vector<IqBasicWaypoint> waypoints;
  std::size_t waypointCapacity = 200;    // more: "full list"
  std::vector<std::string> uploadLines;  // the waypoint lines received, as they came
  std::atomic<int> trackRequests{0};
};

// n fixes over the Alps in whole thousandths of a minute.
std::vector<IqBasicFix> DemoIqBasicFixes(int n, int seed = 0);
// Flights of the given lengths [fixes] with the indices 0, 1, ... (0 the latest: each flight lies
// gap seconds after the one with the next index), and waypoints of the given count.
void FillDemoIqBasicUnit(IqBasicUnitState& state, const std::vector<int>& lengths, int waypoints,
                         int gap = 1800);
// The IGC text of a flight as the unit sends it (CR LF line ends).
std::string IqBasicIgcText(const IqBasicFlight& flight, std::uint32_t serial);

class IqBasicDevice final : public Device {
 public:
  // The flights' IGC texts are made here, so that a long flight starts at once when asked for
  // (a unit streams it from memory) even on a loaded machine.
  explicit IqBasicDevice(IqBasicUnitState& state);
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Line(const std::string& line, DeviceOutput& out);
  // The IGC text of a flight, made anew when its flight changed since.
  const std::string& FlightText(const IqBasicFlight& flight);
  IqBasicUnitState& fState;
  struct MadeText {
    std::size_t fixes = 0;
    std::string text;
  };
  std::map<int, MadeText> fTexts;  // by flight index
  std::string fLine;
  bool fUploadNext = false;  // the next line is a waypoint
};
