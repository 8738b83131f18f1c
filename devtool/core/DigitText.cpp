/*
 * Parses fixed-width digit fields of a device text: the bounds are checked first, then each digit,
 * and the value is built up most significant digit first.
 */
#include "devtool/core/DigitText.h"

bool FixedHex(std::string_view s, std::size_t from, std::size_t count, std::uint32_t& value) {
  value = 0;
  // Written as count > size - from so that from + count cannot overflow.
  if (from > s.size() || count > s.size() - from) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return false;
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return true;
}

bool FixedSignedHex(std::string_view s, std::size_t from, std::size_t count, int bits,
                    std::int32_t& value) {
  std::uint32_t raw = 0;
  if (!FixedHex(s, from, count, raw)) return false;
  const std::uint32_t sign = 1u << (bits - 1);
  // Example with bits 12: raw 0xFFE gives 0x7FE - 0x800 = 2046 - 2048 = -2, while raw 0x7FE stays
  // 2046.
  value = static_cast<std::int32_t>(raw & (sign - 1)) - static_cast<std::int32_t>(raw & sign);
  return true;
}

bool FixedDecimal(std::string_view s, std::size_t from, std::size_t count, int& value) {
  value = 0;
  if (from > s.size() || count > s.size() - from) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}
