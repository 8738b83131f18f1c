#pragma once
// Framing of the Garmin serial link: DLE (0x10), identifier, size, data, checksum, DLE, ETX
// (0x03). Every 0x10 in size, data and checksum goes twice. The checksum makes identifier +
// size + data + checksum 0 modulo 256.

#include "devtool/protocols/garmin/GarminPacket.h"

#include <cstdint>
#include <span>
#include <vector>

namespace garmin {

constexpr std::uint8_t kDle = 0x10;
constexpr std::uint8_t kEtx = 0x03;

// The two's complement of the low byte of the sum of identifier, size and data.
std::uint8_t SerialChecksum(std::uint8_t id, std::span<const std::uint8_t> data);

// The bytes of one frame; data holds at most 255 bytes (more is cut).
std::vector<std::uint8_t> EncodeSerialFrame(std::uint8_t id, std::span<const std::uint8_t> data);

// The receiving state machine, fed one byte at a time. A frame with a bad checksum, an unpaired
// DLE inside it or a bad ending is dropped silently and the machine waits for the next DLE.
class SerialFrameDecoder {
 public:
  // True when this byte completed a packet (then in packet).
  bool Feed(std::uint8_t byte, Packet& packet);
  void Reset() { fState = 0; }

 private:
  int fState = 0;
  bool fEscape = false;  // a DLE inside size, data or checksum waits for its double
  std::uint8_t fId = 0, fSize = 0, fSum = 0;
  std::uint16_t fCount = 0;
  std::array<std::uint8_t, kMaxPacketData> fData{};
};

}  // namespace garmin
