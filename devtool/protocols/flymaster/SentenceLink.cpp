/*
 * Keeps one 256-byte receive buffer shared by ReadLine and ReadBytes, so bytes read past a line
 * end are handed out by either call until Discard. ReadLine assembles sentences with two flags:
 * fInLine after a "$" and fClosed after its CR. CheckSentence checks the checksum's form itself,
 * then leaves the split and the checksum comparison to SplitChecksummedSentence.
 */
#include "devtool/protocols/flymaster/SentenceLink.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/SerialIo.h"
#include "devtool/core/Clock.h"
#include "devtool/protocols/SentenceText.h"

namespace flymaster {

namespace {
// A line without CR is not collected beyond this [characters]; every caller cuts it shorter.
constexpr std::size_t kLineMax = 256;
}  // namespace

int SentenceLink::Send(std::string_view text) {
  return WriteSerialText(fBlock, text);
}

int SentenceLink::Send(std::span<const std::uint8_t> bytes) {
  return WriteSerialBytes(fBlock, bytes);
}

// Leftovers are handed out first, even when they fill less than the buffer; only fresh port bytes
// are traced, since leftovers were traced when read.
int SentenceLink::ReadBytes(std::span<std::uint8_t> buffer) {
  if (fLeftUsed < fLeftSize) {
    const std::size_t n = std::min(buffer.size(), fLeftSize - fLeftUsed);
    std::copy_n(fLeft.begin() + static_cast<std::ptrdiff_t>(fLeftUsed), n, buffer.begin());
    fLeftUsed += n;
    return static_cast<int>(n);
  }
  const int n = ReadSerial(fBlock, buffer);
  if (n > 0) TraceBytes(buffer.first(static_cast<std::size_t>(n)));
  return n;
}

ReadResult SentenceLink::ReadLine(int timeoutMs, bool idle, std::size_t maxLength,
                                  std::string& line) {
  std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    // A "$" restarts the line and drops any partial one. An LF outside a line is ignored. After
    // the CR, bytes up to the LF are dropped, as are bytes beyond kLineMax.
    while (fLeftUsed < fLeftSize) {
      const char c = static_cast<char>(fLeft[fLeftUsed++]);
      if (c == '$') {
        fLine.assign(1, c);
        fInLine = true;
        fClosed = false;
      } else if (c == '\n') {
        if (fInLine) {
          fInLine = fClosed = false;
          line = fLine.substr(0, maxLength);
          return ReadResult::Line;
        }
      } else if (c == '\r') {
        fClosed = fInLine;
      } else if (fInLine && !fClosed && fLine.size() < kLineMax) {
        fLine += c;
      }
    }
    // The deadline is checked only after the buffered bytes are used up, so a complete buffered
    // line is returned even when time has run out.
    if (TickCount() >= deadline) return ReadResult::Timeout;
    const int n = ReadSerial(fBlock, fLeft);
    if (n < 0) return ReadResult::PortError;
    fLeftSize = static_cast<std::size_t>(n);
    fLeftUsed = 0;
    if (n > 0) {
      TraceBytes({fLeft.data(), fLeftSize});
      // Only in idle mode does a non-empty read restart the wait; a read of 0 bytes just loops
      // until the deadline.
      if (idle) deadline = TickCount() + static_cast<std::uint64_t>(timeoutMs);
    }
  }
}

int CheckSentence(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  const std::size_t star = line.find('*');
  if (star == std::string_view::npos) return -4;
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  // Exactly two hex digits must follow the "*": "…*3c" passes, "…*3" gives -1 and "…*3c\r" gives
  // -2.
  if (line.size() - star < 3 || !hex(line[star + 1]) || !hex(line[star + 2])) return -1;
  if (line.size() - star > 3) return -2;
  const int count = SplitChecksummedSentence(line, fields, 100);
  return count < 0 ? -3 : count;
}

}  // namespace flymaster
