#pragma once
// The serial link to an Ascent instrument on the running transfer's port: requests go out as
// bytes, answers are collected into fixed-size messages with the instrument's pauses as their
// borders.

#include "devtool/access/GpsAccessBlock.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ascent {

enum class Collected {
  Full,       // the message is complete
  Quiet,      // the wait for silence ended (Collect with quietMs: what came is in the message)
  Timeout,    // idleMs without a byte while the message was incomplete
  PortError,  // the port failed (or the transfer was asked to stop)
};

class Link {
 public:
  explicit Link(GpsAccessBlock& block) : fBlock(block) {}
  GpsAccessBlock& Block() { return fBlock; }

  // 0, or -1 when the port failed. Bytes left from earlier answers are dropped first.
  int Send(std::span<const std::uint8_t> request);

  // Collects size bytes into message (cleared first): Full, or Timeout after idleMs [ms] without
  // a byte. Bytes that follow in the same read stay for the next message.
  Collected Collect(std::vector<std::uint8_t>& message, std::size_t size, int idleMs);
  // Collects up to size bytes until quietMs [ms] pass without one (Quiet; more bytes are
  // dropped).
  Collected CollectUntilQuiet(std::vector<std::uint8_t>& message, std::size_t size, int quietMs);
  // Waits until quietMs [ms] pass without a byte, dropping what comes: Quiet or PortError.
  Collected AwaitQuiet(int quietMs);

 private:
  int ReadSome();  // bytes added to fPending, 0 after a read time-out, -1 on failure

  GpsAccessBlock& fBlock;
  std::vector<std::uint8_t> fPending;
};

}  // namespace ascent
