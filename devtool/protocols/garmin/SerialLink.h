#pragma once
// The Garmin serial link on the running transfer's port: packets out, acknowledgements, and the
// wait for the next packet in.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/garmin/GarminPacket.h"
#include "devtool/protocols/garmin/SerialFrame.h"

#include <array>
#include <cstdint>
#include <span>

namespace garmin {

enum class WaitResult { Packet, Timeout, PortError };

class SerialLink {
 public:
  explicit SerialLink(GpsAccessBlock& block) : fBlock(block) {}

  GpsAccessBlock& Block() { return fBlock; }

  // Sends one packet: 0, or -1 when the port failed.
  int Send(std::uint8_t id, std::span<const std::uint8_t> data);
  int SendCommand(std::uint16_t command);
  // Acknowledges the packet with identifier id (data: id, 0).
  int SendAck(std::uint8_t id);

  // Waits at most timeoutMs [ms] (TickCount) for the next complete packet: first the bytes
  // left from the previous read, then reads of up to 100 bytes. Bytes after the packet stay
  // for the next wait. Every byte read goes to the debug trace.
  WaitResult Wait(int timeoutMs, Packet& packet);

 private:
  bool FeedLeftOver(Packet& packet);

  GpsAccessBlock& fBlock;
  SerialFrameDecoder fDecoder;
  std::array<std::uint8_t, 100> fChunk{};
  std::size_t fChunkSize = 0, fChunkUsed = 0;
};

}  // namespace garmin
