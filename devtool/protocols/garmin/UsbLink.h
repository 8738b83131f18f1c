#pragma once
// The Garmin USB link: packets of a 12-byte header (packet type, 3 reserved bytes, 16-bit
// identifier, 2 reserved bytes, 32-bit data size; little-endian) and the data. The USB protocol
// layer (type 0) starts the session and announces data on the bulk pipe; the application layer
// (type 20) carries the same packets as the serial link. No acknowledgements.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/access/UsbDevice.h"
#include "devtool/protocols/garmin/GarminPacket.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace garmin {

constexpr std::uint8_t kUsbProtocolLayer = 0;
constexpr std::uint8_t kUsbApplicationLayer = 20;
constexpr std::uint16_t kUsbDataAvailable = 2;
constexpr std::uint16_t kUsbStartSession = 5;
constexpr std::uint16_t kUsbSessionStarted = 6;
constexpr std::size_t kUsbHeaderSize = 12;
constexpr std::size_t kUsbMaxPacket = kUsbHeaderSize + kMaxPacketData;  // 267

// The vendor and product ID of Garmin USB units.
constexpr std::uint16_t kGarminUsbVendor = 0x091E;
constexpr std::uint16_t kGarminUsbProduct = 0x0003;

std::vector<std::uint8_t> EncodeUsbPacket(std::uint8_t type, std::uint16_t id,
                                          std::span<const std::uint8_t> data);

class UsbLink {
 public:
  UsbLink(GpsAccessBlock& block, UsbDevice& device) : fBlock(block), fDevice(device) {}

  GpsAccessBlock& Block() { return fBlock; }

  // Writes one packet (header and data in one piece, within 500 ms): 0, or -1 when it failed
  // or went out short.
  int Send(std::uint8_t type, std::uint16_t id, std::span<const std::uint8_t> data);
  int Send(std::uint16_t id, std::span<const std::uint8_t> data) {
    return Send(kUsbApplicationLayer, id, data);
  }
  int SendCommand(std::uint16_t command);

  // Starts the session (the unit ID in unitId): 0, or -1 after the error box.
  int StartSession(std::uint32_t& unitId);

  // Reads one application packet: 0, or the read error 1 to 9 (bulk read failed 7, not
  // application layer 8, short 9; interrupt read failed 1, another USB-layer packet 2, after
  // "data available" the bulk read failed 3, not application layer 4, short 5; a packet of
  // another type 6).
  int ReadPacket(Packet& packet);

  bool BulkMode() const { return fBulkMode; }

 private:
  // One packet from a pipe, collected in pieces (64 bytes on the interrupt pipe within 500 ms
  // each, 4096 on the bulk pipe within 3000 ms each) while a piece is full: the length, 0 when
  // nothing came, -1 when the pipe failed or the pieces kept coming full beyond 16 KiB (a unit
  // that streams without end). Every piece goes to the debug trace.
  int ReadOnce(bool bulk, std::vector<std::uint8_t>& bytes);
  // ReadOnce, up to 50 attempts 20 ms apart while nothing comes; 0 after the last attempt.
  int Read(bool bulk, std::vector<std::uint8_t>& bytes);
  void StartError(const std::string& text);

  GpsAccessBlock& fBlock;
  UsbDevice& fDevice;
  bool fBulkMode = false;
};

}  // namespace garmin
