#pragma once
// An MTK logger for the tests and navdrop-sim: it answers the PMTK commands over its line from a
// flash memory image, mixed with the NMEA sentences a logger sends all the time, and a builder
// of memory images from fixes.

#include "tests/sim/Simulator.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct MtkFix {
  std::uint32_t utc = 0;  // [s since 1970]
  double latitude = 0, longitude = 0;  // [deg]
  float height = 0;                    // [m]
  bool valid = true;                   // false: VALID says no fix
};

struct MtkImageOptions {
  std::uint32_t format = 0x1F;  // UTC, VALID, latitude, longitude, height
  bool holux = false;           // the Holux layout (marker first, floats, no "*")
  std::size_t recordsPerSector = 0;  // 0: as many as fit
  bool lastSectorOpen = true;        // the last sector's count 0xFFFF (still being written)
};

// The flash memory a logger holding fixes would have: sectors of 65536 bytes with their headers;
// the used size (up to the end of the last record) goes to used.
std::vector<std::uint8_t> BuildMtkImage(const std::vector<MtkFix>& fixes,
                                        const MtkImageOptions& options, std::uint32_t& used);

// The record bytes of one fix in a format (with "*" and checksum, or Holux).
std::vector<std::uint8_t> MtkRecord(const MtkFix& fix, std::uint32_t format, bool holux);

// n fixes one second apart, a slow climb east of Zurich.
std::vector<MtkFix> DemoMtkFixes(int n);

struct MtkLoggerState {
  std::vector<std::uint8_t> memory;  // the flash memory, whole sectors
  std::uint32_t used = 0;            // what the memory-used query answers
  bool logging = true;
  std::string release = "AXN_1.0-B_1.3_C01", build = "0001";
  bool chatter = true;  // NMEA position sentences between the answers
  int misaddressedChunks = 0;  // this many chunk answers carry the next chunk's address
  std::atomic<int> chunkRequests{0};  // read by tests while the transfer runs
  bool erased = false;
};

class MtkLoggerDevice final : public Device {
 public:
  explicit MtkLoggerDevice(MtkLoggerState& state) : fState(state) {}
  void Receive(std::span<const std::uint8_t> bytes, DeviceOutput& out) override;

 private:
  void Command(const std::string& sentence, DeviceOutput& out);
  MtkLoggerState& fState;
  std::string fLine;
};
