#pragma once
// A simulated Flymaster instrument on a serial line: the product data of the current protocol
// (generations 1 and 2) or of the old one (B1 NAV, generation 0), its track list, its flights as
// binary blocks (each waiting for the host's answer), as paged memory or as signed paged memory,
// its waypoints, and the pilot-data and power-off commands. It can also stand for a
// Brauniger/Flytec instrument answering the product request, for the device detection.

#include "devtool/waypoints/WaypointRecord.h"
#include "tests/sim/Simulator.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One fix as the instrument stores it.
struct FlymasterFix {
  std::int32_t latitude = 0;   // [1/60000 degree], north positive
  std::int32_t longitude = 0;  // [1/60000 degree], west positive (as the instrument counts)
  std::int16_t altitude = 0;   // [m] GPS
  std::int16_t pressure = 0;   // [1/10 hPa]
  std::uint32_t time = 0;      // [s] since 2000-01-01 00:00:00 UTC
  bool valid = true;           // a 3-D fix (signed memory: bit 7 of the record)
};

struct FlymasterTaskPoint {
  std::int32_t latitude = 0;   // [1/60000 degree]
  std::int32_t longitude = 0;  // [1/60000 degree], east positive
  std::int16_t altitude = 0;
  std::string name;  // up to 16 characters
};

struct FlymasterFlight {
  std::vector<FlymasterFix> fixes;
  std::vector<FlymasterTaskPoint> task;  // declared with the flight (generations 1 and 2)
  std::uint32_t declared = 0;            // [s] since 2000 of the task declaration
};

struct FlymasterUnitSetup {
  int generation = 2;  // 0: old protocol (B1 NAV); 1: firmware below 2.02; 2: from 2.02 on
  std::string model = "GpsSD";
  std::string serial = "4711";
  std::string firmware = "2.03";
  std::string extra;  // a sixth product field, when not empty
  std::uint16_t hardwareId = 0xB302;
  std::uint16_t firmwareNumber = 5331;  // of the signed memory's firmware record
  std::string pilot = "Anna Pilot";
  std::vector<FlymasterFlight> flights;  // track index i is flights[i]
  Waypoints waypoints;
  bool brauniger = false;  // answers "$PBRSNP," as a Brauniger/Flytec instrument instead
  bool xonXoff = false;    // puts XON and XOFF bytes into its product answer
};

// Misbehaviour of the instrument (the line's faults are SimFaults).
struct FlymasterFaults {
  int silentAfter = -1;  // after this many requests (sentences and block answers) nothing more
  int badBlock = -1;     // generation 0: this block (from 0) goes out with a wrong check byte
  bool badMemoryCheck = false;  // generations 1 and 2: the memory's check value is wrong
};

class FlymasterDevice final : public Device {
 public:
  explicit FlymasterDevice(FlymasterUnitSetup setup, FlymasterFaults faults = {});
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

  // Every sentence received (without its line end), the block answers as "<B1>", "<B2>", "<B3>".
  std::vector<std::string> Requests() const;
  Waypoints Stored() const;  // waypoints stored by "$PFMWPR"
  bool PoweredOff() const;
  const FlymasterUnitSetup& Setup() const { return fSetup; }

 private:
  void Handle(const std::string& sentence, DeviceOutput& out);
  void SendNextBlock(DeviceOutput& out);

  const FlymasterUnitSetup fSetup;
  const FlymasterFaults fFaults;
  std::string fPending;
  std::deque<std::vector<std::uint8_t>> fBlocks;  // generation 0: blocks still to send
  int fBlocksSent = 0;
  int fRequests = 0;
  mutable std::mutex fMutex;
  std::vector<std::string> fLog;
  Waypoints fStored;
  bool fPoweredOff = false;
};

// The text "$body*HH\r\n" of an answer (upper-case checksum).
std::string FlymasterAnswer(const std::string& body);

// The images a flight is sent as.
std::vector<std::vector<std::uint8_t>> FlymasterBlocks(const FlymasterFlight& flight,
                                                       std::uint32_t serial);
std::vector<std::uint8_t> FlymasterPagedMemory(const FlymasterFlight& flight);
std::vector<std::uint8_t> FlymasterSignedMemory(const FlymasterFlight& flight,
                                                const FlymasterUnitSetup& setup);

// A unit of the generation holding one flight per entry of fixes, with that many fixes (one a
// second; the first flight from 2023-07-14 10:00:00 UTC, each further one 10 minutes after the
// one before it), a declared task of three turn points, and waypoints WPT001, WPT002, ...
FlymasterUnitSetup DemoFlymasterSetup(int generation, std::vector<int> fixes, int waypoints = 3);
