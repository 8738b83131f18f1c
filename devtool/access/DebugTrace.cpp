#include "devtool/access/DebugTrace.h"

#include <mutex>

namespace {

struct Trace {
  std::mutex mutex;
  std::string text;
};

Trace& TheTrace() {
  static Trace trace;
  return trace;
}

void Append(std::string_view text) {
  Trace& trace = TheTrace();
  std::lock_guard<std::mutex> lock(trace.mutex);
  if (trace.text.capacity() < kDebugTraceCapacity) trace.text.reserve(kDebugTraceCapacity);
  const std::size_t room = kDebugTraceCapacity - trace.text.size();
  trace.text.append(text.substr(0, room));
}

}  // namespace

std::string HexTraceText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3 + (bytes.size() / 16 + 1) * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
    if ((i + 1) % 16 == 0 || i + 1 == bytes.size()) text += "\r\n";
  }
  return text;
}

void TraceText(std::string_view text) {
  Append(text);
}

void TraceBytes(std::span<const std::uint8_t> bytes) {
  Append(HexTraceText(bytes));
}

void TraceHex32(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  for (int i = 7; i >= 0; --i, value >>= 4)
    text[i] = kDigits[value & 0xF];
  Append(std::string_view(text, 8));
}

void ClearDebugTrace() {
  Trace& trace = TheTrace();
  std::lock_guard<std::mutex> lock(trace.mutex);
  trace.text.clear();
}

std::string DebugTraceContents() {
  Trace& trace = TheTrace();
  std::lock_guard<std::mutex> lock(trace.mutex);
  return trace.text;
}
