#include "devtool/protocols/garmin/SerialLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"

namespace garmin {

int SerialLink::Send(std::uint8_t id, std::span<const std::uint8_t> data) {
  const std::vector<std::uint8_t> frame = EncodeSerialFrame(id, data);
  return WriteSerialBytes(fBlock, frame);
}

int SerialLink::SendCommand(std::uint16_t command) {
  const std::vector<std::uint8_t> data = U16Data(command);
  return Send(kPidCommand, data);
}

int SerialLink::SendAck(std::uint8_t id) {
  const std::uint8_t data[2] = {id, 0};
  return Send(kPidAck, data);
}

bool SerialLink::FeedLeftOver(Packet& packet) {
  while (fChunkUsed < fChunkSize)
    if (fDecoder.Feed(fChunk[fChunkUsed++], packet)) return true;
  return false;
}

WaitResult SerialLink::Wait(int timeoutMs, Packet& packet) {
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(timeoutMs);
  if (FeedLeftOver(packet)) return WaitResult::Packet;
  for (;;) {
    if (TickCount() >= deadline) return WaitResult::Timeout;
    const int n = ReadSerial(fBlock, fChunk);
    if (n < 0) return WaitResult::PortError;
    fChunkSize = static_cast<std::size_t>(n);
    fChunkUsed = 0;
    if (n > 0) TraceBytes({fChunk.data(), fChunkSize});
    if (FeedLeftOver(packet)) return WaitResult::Packet;
  }
}

}  // namespace garmin
