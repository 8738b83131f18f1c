#pragma once
// A Digifly Leonardo or Digifly Air for the tests and navdrop-sim: it answers the product
// request, lists its flights and serves its track memory (pages of 23-byte records) in reads of
// up to 100 bytes.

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

struct DigiflyUnitState {
  std::string model = "Leonardo Pro", serial = "20417", version = "3.02";
  std::vector<DigiflyFlight> flights;
  int firstPage = 0;          // the page the first flight's records start on; later flights follow
  std::string productAnswer;  // when set, the answer to the product request instead
  std::vector<std::uint8_t> memory;  // 256 pages, built by FillDigiflyMemory
  std::string list;                  // the flight list sentence, built by FillDigiflyMemory
  std::atomic<int> memoryRequests{0};
};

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
};
