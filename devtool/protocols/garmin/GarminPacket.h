#pragma once
// The packets Garmin units exchange, on the serial link and over USB alike: an identifier and up
// to 255 data bytes. Multi-byte values are little-endian.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace garmin {

// Packet identifiers.
constexpr std::uint16_t kPidAck = 6;
constexpr std::uint16_t kPidCommand = 10;
constexpr std::uint16_t kPidTransferComplete = 12;
constexpr std::uint16_t kPidRecords = 27;
constexpr std::uint16_t kPidTrackPoint = 34;
constexpr std::uint16_t kPidWaypoint = 35;
constexpr std::uint16_t kPidTrackHeader = 99;
constexpr std::uint16_t kPidExtProductData = 248;
constexpr std::uint16_t kPidProtocolArray = 253;
constexpr std::uint16_t kPidProductRequest = 254;
constexpr std::uint16_t kPidProductData = 255;

// Command numbers (data of a command packet and of transfer complete).
constexpr std::uint16_t kCmdAbortTransfer = 0;
constexpr std::uint16_t kCmdTransferTrackLog = 6;
constexpr std::uint16_t kCmdTransferWaypoints = 7;
constexpr std::uint16_t kCmdTurnOffPower = 8;

constexpr std::size_t kMaxPacketData = 255;

// A received packet: identifier and up to kMaxPacketData data bytes (longer data is cut).
struct Packet {
  std::uint16_t id = 0;
  std::uint16_t size = 0;  // data bytes kept
  std::array<std::uint8_t, kMaxPacketData> data{};

  std::span<const std::uint8_t> Data() const { return {data.data(), size}; }
  void Assign(std::uint16_t packetId, std::span<const std::uint8_t> bytes) {
    id = packetId;
    size =
        static_cast<std::uint16_t>(bytes.size() < kMaxPacketData ? bytes.size() : kMaxPacketData);
    if (size) std::memcpy(data.data(), bytes.data(), size);
  }
};

inline std::uint16_t GetU16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
inline std::uint32_t GetU32(std::span<const std::uint8_t> d, std::size_t at) {
  return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
         (std::uint32_t{d[at + 3]} << 24);
}
inline std::int32_t GetI32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(GetU32(d, at));
}
inline float GetFloat(std::span<const std::uint8_t> d, std::size_t at) {
  const std::uint32_t bits = GetU32(d, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void PutU16(std::span<std::uint8_t> d, std::size_t at, std::uint16_t v) {
  d[at] = static_cast<std::uint8_t>(v);
  d[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::span<std::uint8_t> d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutFloat(std::span<std::uint8_t> d, std::size_t at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(d, at, bits);
}

// The data of a command or transfer-complete packet, and of a records packet.
inline std::vector<std::uint8_t> U16Data(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace garmin
