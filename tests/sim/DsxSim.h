#pragma once
// A DSX instrument for the tests and navdrop-sim: it answers "V1" with its connection text,
// lists its tracks for "FL", sends a track's IGC text for "FR<number>" (each ending with the line
// "ZZZZ"), keeps the pilot-data commands it is sent and notes "V4" and "V0".

#include "devtool/core/GpsTime.h"
#include "tests/sim/Simulator.h"

#include <string>
#include <vector>

struct DsxUnitState {
  struct Track {
    int number;
    std::string igc;  // CR LF lines
  };
  std::vector<Track> tracks;
  int silentOpens = 0;                // "V1" requests left unanswered before the first answer
  std::string refuse;                 // a pilot-data command ("H3") the unit answers with an error
  std::vector<std::string> received;  // every command, without its CR
};

// n tracks of points fixes each (IGC, signed), the latest first, a day apart.
void FillDemoDsxUnit(DsxUnitState& state, const std::vector<int>& points);

class DsxDevice final : public Device {
 public:
  explicit DsxDevice(DsxUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Command(const std::string& command, DeviceOutput& out);
  DsxUnitState& fState;
  std::string fLine;
};
