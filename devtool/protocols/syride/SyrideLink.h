#pragma once
// The memory of a Syride instrument over its HID link: the report commands, reads split into
// requests of at most 61 bytes (byte addressing on the SYS-Nav and SYS-Nav V3, 512-byte pages on
// the SYS-Evolution), page writes, sector writes and erases of the SYS-Nav.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/HidDevice.h"
#include "devtool/protocols/syride/SyrideMemory.h"

#include <cstdint>
#include <span>
#include <vector>

namespace syride {

constexpr std::uint8_t kSerialNumber = 0x00;
constexpr std::uint8_t kFlightCount = 0x03;
constexpr std::uint8_t kFlightEntry = 0x05;
constexpr std::uint8_t kReadMemory = 0x06;
constexpr std::uint8_t kFirmware = 0x09;
constexpr std::uint8_t kFillBuffer = 0x0B;
constexpr std::uint8_t kCommitBuffer = 0x0D;
constexpr std::uint8_t kEraseSector = 0x1D;

constexpr std::size_t kPageSize = 512;
constexpr std::size_t kMaxRead = 61;

// What an exchange ended with.
enum class LinkEnd { Done, Failed, Stopped };

class SyrideLink {
 public:
  SyrideLink(GpsAccessBlock& block, HidDevice& device, int model)
      : fBlock(block), fDevice(device), fModel(model) {}

  GpsAccessBlock& Block() { return fBlock; }
  int Model() const { return fModel; }

  // One command with its parameters; the payload's first bytes into payload.
  LinkEnd Command(std::uint8_t command, std::span<const std::uint8_t> parameters,
                  std::span<std::uint8_t> payload, bool checked = true);

  // Reads count bytes from address: split into requests (SYS-Evolution: never past a page's
  // end, each accepted request sent once more and that answer dropped); "Reading data (%)"
  // with the bytes left once a second. Unchecked answers are taken as they come (the SYS-Nav
  // sector links and waypoint area, the SYS-Nav V3 waypoint pages). A stop ends the read at
  // once with nothing in out.
  LinkEnd Read(std::uint32_t address, std::size_t count, std::vector<std::uint8_t>& out,
               bool checked = true);

  // Writes a 512-byte page through the write buffer (SYS-Nav V3, SYS-Evolution): 0x0B pieces of
  // 58 bytes, then 0x0D with the page number.
  LinkEnd WritePage(std::uint32_t page, std::span<const std::uint8_t> bytes, bool checked);
  // SYS-Nav: writes 256 bytes at a flash address (0x0B pieces of 59 bytes, 0x0D the address).
  LinkEnd WriteSysNav(std::uint32_t address, std::span<const std::uint8_t> bytes, bool checked);
  // SYS-Nav: erases the 4 KiB sector at address.
  LinkEnd EraseSysNavSector(std::uint32_t address, bool checked);

  // While set, exchanges go on after a stop request (writing the old contents back).
  void IgnoreStop(bool ignore) { fIgnoreStop = ignore; }

 private:
  GpsAccessBlock& fBlock;
  HidDevice& fDevice;
  int fModel;
  bool fIgnoreStop = false;
};

}  // namespace syride
