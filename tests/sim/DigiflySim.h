#pragma once
// A Digifly Leonardo or Digifly Air for the tests and navdrop-sim: it answers the product
// request, lists its flights and serves its track memory (pages of 23-byte records) in reads of
// up to 100 bytes; its waypoint memory (page 0 the user list, page 1 the competition list, 93
// entries of 44 bytes each) is read and written as devtool/protocols/digifly/DigiflyWaypoints.h
// lays it out.

#include "devtool/core/GpsTime.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct DigiflyFix {
  float latitude = 0, longitude = 0;          // [rad]
  int pressureAltitude = 0, gpsAltitude = 0;  // [m]
};

struct DigiflyFlight {
  GpsTime start = 0;
  std::vector<DigiflyFix> fixes;  // one a second
};

// A waypoint entry: identifier (6), comment (27), position [rad], altitude [m].
struct DigiflyWaypoint {
  std::string identifier, comment;
  float latitude = 0, longitude = 0;
  int altitude = 0;
};

constexpr int kDigiflyWaypointPages = 2;
constexpr int kDigiflyWaypointEntries = 93;
constexpr int kDigiflyWaypointEntrySize = 44;

struct DigiflyUnitState {
  std::string model = "Leonardo Pro", serial = "20417", version = "3.02";
  std::vector<DigiflyFlight> flights;
  int firstPage = 0;          // the page the first flight's records start on; later flights follow
  std::string productAnswer;  // when set, the answer to the product request instead
  std::vector<std::uint8_t> memory;  // 256 pages, built by FillDigiflyMemory
  std::string list;                  // the flight list sentence, built by FillDigiflyMemory
  std::atomic<int> memoryRequests{0};
  // The waypoint pages, erased (0xFF) at first.
  std::vector<std::uint8_t> waypointMemory = std::vector<std::uint8_t>(
      kDigiflyWaypointPages * kDigiflyWaypointEntries * kDigiflyWaypointEntrySize, 0xFF);
  int stuckEntry = -1;  // an entry of page 0 whose memory keeps what it holds when written
  std::atomic<int> waypointWrites{0};
};

void PutDigiflyWaypoint(DigiflyUnitState& state, int page, int entry, const DigiflyWaypoint& w);
// The waypoint of an entry; false for a free one.
bool GetDigiflyWaypoint(const DigiflyUnitState& state, int page, int entry, DigiflyWaypoint& w);
// count waypoints "WP00".."WPnn" ("Peak n") on the page from entry 0 on.
void FillDemoDigiflyWaypoints(DigiflyUnitState& state, int page, int count);

// n fixes over the Alps.
std::vector<DigiflyFix> DemoDigiflyFixes(int n, int seed = 0);
// Flights of the given lengths [fixes], each gap seconds after the one before, the first on
// 2024-07-14 at 11:00 UTC; their records written into the memory from firstPage on.
void FillDemoDigiflyUnit(DigiflyUnitState& state, const std::vector<int>& lengths, int gap = 1800,
                         int firstPage = 0);
// Writes state.flights into state.memory and state.list.
void FillDigiflyMemory(DigiflyUnitState& state);

class DigiflyDevice final : public Device {
 public:
  explicit DigiflyDevice(DigiflyUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Sentence(const std::string& body, DeviceOutput& out);
  DigiflyUnitState& fState;
  std::string fLine;
  int fWaypointPage = -1, fWaypointOffset = 0, fWaypointLength = 0;  // the address of a read
};
