#pragma once
// An Ascent instrument for the tests and navdrop-sim: it answers the product request, lists its
// flights, sends a flight as flash memory blocks or, with newer firmware, as typed IGC text
// blocks, and erases its memory sector by sector. Builders of the flash memory and of the IGC
// blocks of a flight.

#include "devtool/core/GpsTime.h"
#include "tests/sim/Simulator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AscentFix {
  // Coordinates in ten-thousandths of a minute (negative: south or west), altitudes [m].
  std::int32_t latitude = 0, longitude = 0;
  int gpsAltitude = 0, pressureAltitude = 0;
};

struct AscentFlight {
  int number = 1;
  GpsTime start = 0;             // the time record's time, seconds 0 in the list
  std::vector<AscentFix> fixes;  // one a second
};

struct AscentUnitState {
  std::uint8_t serial[4] = {0x00, 0x12, 0xAB, 0xCD};
  int firmware = 1300;
  int sectors = 7;  // non-empty flash sectors; 0 after an erase
  std::vector<AscentFlight> flights;
  int listFirstBlock = 1;      // 2: the list's first answer is a stale block 2
  bool skippedBlocks = false;  // firmware 1300 and above: a 0xFFFE block among the flash blocks
  // Counted while the transfer runs.
  std::atomic<int> listRequests{0}, flashRequests{0}, igcRequests{0}, eraseRequests{0};
};

// n fixes over the Alps, with coordinates that IGC's thousandths of a minute carry exactly.
std::vector<AscentFix> DemoAscentFixes(int n, int seed = 0);
// A unit with flights of the given lengths [fixes], one after the other, the first at
// 2024-07-14 10:00:00 UTC plus startOffset [s] and each next one gap seconds after the last.
void FillDemoAscentUnit(AscentUnitState& state, const std::vector<int>& lengths, int gap = 1800);

// The flight's flash memory as the instrument keeps it: header, A/H record, time record, location
// records (13 bytes below firmware 1300, 15 with time offsets from 1300 on), G record.
std::vector<std::uint8_t> AscentFlashMemory(const AscentFlight& flight, int firmware);
// The memory in flash blocks of 259 bytes: numbered 1, 2, ..., the last one 0.
std::vector<std::vector<std::uint8_t>> AscentFlashBlocks(const std::vector<std::uint8_t>& memory,
                                                         bool skippedBlock);
// The flight as IGC text blocks of 300 bytes: type 1 (unit text), 2 (A and H records), 3 (B
// records), 4 (G record), 5 (end, empty); serial gives the A record.
std::vector<std::vector<std::uint8_t>> AscentIgcBlocks(const AscentFlight& flight,
                                                       const std::uint8_t serial[4]);
// The IGC text those blocks carry (types 2 to 4, CR LF line ends).
std::string AscentIgcText(const AscentFlight& flight, const std::uint8_t serial[4]);

class AscentDevice final : public Device {
 public:
  explicit AscentDevice(AscentUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Product(DeviceOutput& out);
  void ListMessage(DeviceOutput& out);
  void Flash(int flight, DeviceOutput& out);
  void Igc(int flight, int lastType, DeviceOutput& out);

  AscentUnitState& fState;
  std::vector<std::uint8_t> fRequest;
  std::size_t fListNext = 0;  // the next list message
  bool fStaleSent = false;
  int fFlashFlight = -1;
  std::size_t fFlashNext = 0;
  std::vector<std::vector<std::uint8_t>> fBlocks;
  int fIgcFlight = -1;
  std::size_t fIgcNext = 0;
};
