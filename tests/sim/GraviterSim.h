#pragma once
// A Graviter for the tests and navdrop-sim: its memory holds tracks of bit-packed records in the
// ring at 1700..131071; for "y" it sends the image (the echoed "y", memory from 1697 to 131071,
// "*", the check byte, CR, LF); for "T" it answers "!" and stores the "W" writes that follow.

#include "devtool/core/TrackPoint.h"
#include "tests/sim/Simulator.h"

#include <cstdint>
#include <string>
#include <vector>

struct GraviterTrack {
  int year = 24, month = 7, day = 2;  // year - 2000
  int type = 3;                       // header type 2 or 3
  // Points as the unit logs them: time of day [s], latitude and longitude [rad], altitude [m].
  struct Fix {
    std::uint32_t second;
    double latitude, longitude;
    int altitude;
    bool position = true;  // false: a record without position (flag 9 clear)
  };
  std::vector<Fix> fixes;
};

struct GraviterUnitState {
  std::vector<std::uint8_t> memory;         // 131072 bytes, addresses as the unit has them
  TrackPoints expected;                     // the points the records give, as the unit stored them
  std::string name = std::string(20, ' ');  // addresses 208..227
  bool acknowledge = true;                  // answers "T" with "!" (false: with "?")
  // Sends its memory only up to the end of the track list (as long as the list does not run
  // past the end of the ring), not all of it.
  bool sendUsedOnly = false;
  std::uint32_t usedEnd = 0;  // the address after the end-of-list pointer
};

// Builds the memory of tracks written one after the other from address start (wrapping past
// 131071 back to 1700), with the end-of-list pointer after the last; fills state.expected.
// Throws std::length_error when they do not fit the ring (about 11 bytes a fix).
void BuildGraviterMemory(GraviterUnitState& state, const std::vector<GraviterTrack>& tracks,
                         std::uint32_t start = 1700);

// A flight of points fixes one to seven seconds apart near Annecy, with a record without
// position every 50 fixes.
GraviterTrack DemoGraviterTrack(int points, int day = 2, std::uint32_t startSecond = 36000);

// The image the unit sends for "y".
std::vector<std::uint8_t> GraviterImage(const GraviterUnitState& state);

class GraviterDevice final : public Device {
 public:
  explicit GraviterDevice(GraviterUnitState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  GraviterUnitState& fState;
  bool fWriting = false;
  int fWrites = 0;
  std::string fCommand;
};
