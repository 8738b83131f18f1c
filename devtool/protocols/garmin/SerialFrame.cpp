#include "devtool/protocols/garmin/SerialFrame.h"

namespace garmin {

std::uint8_t SerialChecksum(std::uint8_t id, std::span<const std::uint8_t> data) {
  unsigned sum = id + static_cast<unsigned>(data.size());
  for (std::uint8_t b : data)
    sum += b;
  return static_cast<std::uint8_t>(-sum);
}

std::vector<std::uint8_t> EncodeSerialFrame(std::uint8_t id, std::span<const std::uint8_t> data) {
  if (data.size() > kMaxPacketData) data = data.first(kMaxPacketData);
  std::vector<std::uint8_t> frame;
  frame.reserve(data.size() * 2 + 8);
  const auto stuffed = [&frame](std::uint8_t b) {
    frame.push_back(b);
    if (b == kDle) frame.push_back(kDle);
  };
  frame.push_back(kDle);
  frame.push_back(id);
  stuffed(static_cast<std::uint8_t>(data.size()));
  for (std::uint8_t b : data)
    stuffed(b);
  stuffed(SerialChecksum(id, data));
  frame.push_back(kDle);
  frame.push_back(kEtx);
  return frame;
}

bool SerialFrameDecoder::Feed(std::uint8_t byte, Packet& packet) {
  // States 2 to 4 read a stuffed byte: a DLE must come twice, anything else drops the frame.
  if (fState >= 2 && fState <= 4) {
    if (fEscape) {
      fEscape = false;
      if (byte != kDle) {
        fState = 0;
        return false;
      }
    } else if (byte == kDle) {
      fEscape = true;
      return false;
    }
  }
  switch (fState) {
    case 0:
      if (byte == kDle) fState = 1;
      return false;
    case 1:
      if (byte == kDle || byte == kEtx) {
        fState = 0;
        return false;
      }
      fId = byte;
      fSum = byte;
      fState = 2;
      return false;
    case 2:
      fSize = byte;
      fSum = static_cast<std::uint8_t>(fSum + byte);
      fCount = 0;
      fState = fSize ? 3 : 4;
      return false;
    case 3:
      fData[fCount++] = byte;
      fSum = static_cast<std::uint8_t>(fSum + byte);
      if (fCount == fSize) fState = 4;
      return false;
    case 4:
      fSum = static_cast<std::uint8_t>(fSum + byte);
      fState = fSum == 0 ? 5 : 0;
      return false;
    case 5:
      fState = byte == kDle ? 6 : 0;
      return false;
    default:  // 6
      fState = 0;
      if (byte != kEtx) return false;
      packet.Assign(fId, {fData.data(), fSize});
      return true;
  }
}

}  // namespace garmin
