#pragma once
// The debug trace: every byte exchanged with a device, in one buffer the user can save. Texts go
// in as they are, binary data as hexadecimal. The buffer holds kDebugTraceCapacity bytes; what
// does not fit is dropped. Thread-safe (the GPS worker writes, the main window reads and
// clears).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr std::size_t kDebugTraceCapacity = 200000;

// Appends text as it is.
void TraceText(std::string_view text);
// Appends " %02X" per byte, with CR LF after every 16th byte and after the last.
void TraceBytes(std::span<const std::uint8_t> bytes);
// Appends value as eight upper-case hexadecimal digits.
void TraceHex32(std::uint32_t value);

void ClearDebugTrace();
std::string DebugTraceContents();

// The hexadecimal form TraceBytes appends, for any buffer.
std::string HexTraceText(std::span<const std::uint8_t> bytes);
