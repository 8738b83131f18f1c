#include "devtool/protocols/ascent/AscentLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"

#include <algorithm>

namespace ascent {

int Link::Send(std::span<const std::uint8_t> request) {
  fPending.clear();
  return WriteSerialBytes(fBlock, request);
}

int Link::ReadSome() {
  std::uint8_t buffer[1024];
  const int count = ReadSerial(fBlock, buffer);
  if (count <= 0) return count;
  TraceBytes({buffer, static_cast<std::size_t>(count)});
  fPending.insert(fPending.end(), buffer, buffer + count);
  return count;
}

Collected Link::Collect(std::vector<std::uint8_t>& message, std::size_t size, int idleMs) {
  message.clear();
  std::uint64_t lastByte = TickCount();
  for (;;) {
    const std::size_t take = std::min(size - message.size(), fPending.size());
    message.insert(message.end(), fPending.begin(), fPending.begin() + static_cast<long>(take));
    fPending.erase(fPending.begin(), fPending.begin() + static_cast<long>(take));
    if (message.size() == size) return Collected::Full;
    const int count = ReadSome();
    if (count < 0) return Collected::PortError;
    const std::uint64_t now = TickCount();
    if (count > 0) {
      lastByte = now;
    } else if (now - lastByte >= static_cast<std::uint64_t>(idleMs)) {
      return Collected::Timeout;
    }
  }
}

Collected Link::CollectUntilQuiet(std::vector<std::uint8_t>& message, std::size_t size,
                                  int quietMs) {
  message.clear();
  std::uint64_t lastByte = TickCount();
  for (;;) {
    const std::size_t take = std::min(size - message.size(), fPending.size());
    message.insert(message.end(), fPending.begin(), fPending.begin() + static_cast<long>(take));
    fPending.clear();
    const int count = ReadSome();
    if (count < 0) return Collected::PortError;
    const std::uint64_t now = TickCount();
    if (count > 0) {
      lastByte = now;
    } else if (now - lastByte >= static_cast<std::uint64_t>(quietMs)) {
      return Collected::Quiet;
    }
  }
}

Collected Link::AwaitQuiet(int quietMs) {
  std::vector<std::uint8_t> dropped;
  return CollectUntilQuiet(dropped, 0, quietMs);
}

}  // namespace ascent
