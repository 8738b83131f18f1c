#pragma once
// A simulated Brauniger/Flytec instrument on a serial line: answers the product request, lists
// its flights and sends each as IGC text (with XON/XOFF bytes among the data when asked, as a
// line without flow control in the system passes them on), sends and stores waypoints, takes
// airspaces with an acknowledgement each (refusing those beyond its memory), and sends its
// airspace list in the upload layout.

#include "devtool/core/GpsTime.h"
#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <mutex>
#include <string>
#include <vector>

struct BraunigerFlight {
  std::string igc;  // the IGC text the instrument sends
  GpsTime start = 0;
  std::uint32_t duration = 0;  // [s]
};

struct BraunigerSetup {
  std::string model = "COMPEO+";
  std::string user = "Test Pilot";
  std::string serial = "12345";
  std::string software = "1.25";
  std::vector<BraunigerFlight> flights;  // index 0 is the latest
  std::vector<std::string> waypointSentences;  // bodies after "$PBRWPS,"
  int airspaceMemory = 100;  // airspaces it can store; the next is refused with "3"
  std::vector<std::string> airspaceSentences;  // bodies of its list, after "$PBRCTR,"
  bool flowBytes = false;  // XON/XOFF bytes inside the IGC lines
};

struct BraunigerFaults {
  // After answering this many requests and stored sentences the instrument is silent.
  int silentAfter = -1;
  // The n-th answer sentence or IGC line (from 0) goes out with a wrong checksum or a
  // lower-case first letter.
  int spoilAnswer = -1;
};

class BraunigerDevice final : public Device {
 public:
  explicit BraunigerDevice(BraunigerSetup setup, BraunigerFaults faults = {});
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

  // What the host stored: waypoint sentences (bodies) and the airspace sentences (bodies).
  std::vector<std::string> StoredWaypoints() const;
  std::vector<std::string> StoredAirspaceSentences() const;
  // The names of the airspaces acknowledged with "1".
  std::vector<std::string> AcceptedAirspaces() const;

 private:
  void Handle(const std::string& line, DeviceOutput& out);
  void Answer(const std::string& body, DeviceOutput& out);
  void SendText(std::string text, DeviceOutput& out);

  BraunigerSetup fSetup;
  const BraunigerFaults fFaults;
  std::string fLine;
  int fHandled = 0;
  int fAnswers = 0;
  mutable std::mutex fMutex;
  std::vector<std::string> fWaypoints, fAirspaceSentences, fAccepted;
  std::string fCurrentName;
};

// "$" + body + "*" + checksum + CR LF.
std::string BraunigerSentence(const std::string& body);

// An instrument's signed IGC file of a synthetic flight: points one every 2 s from start (UTC)
// near 46.5 N 7.5 E climbing, an A record "AFLY" + serial, HFDTE, pilot and glider lines and a G
// record (without G record when unsigned).
std::string DemoFlightIgc(GpsTime start, int points, const std::string& serial = "05A",
                          bool withG = true);

// A Compeo+ holding flights of the given point counts, starting 1000 s apart (the latest first;
// each at most 1000 s long), and
// three waypoints.
BraunigerSetup DemoBraunigerSetup(std::vector<int> flightPoints = {120, 40});
