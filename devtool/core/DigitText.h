#pragma once
// Digits in device texts: the value of one hexadecimal digit and fixed-width number fields.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The value of a hexadecimal digit, upper or lower case; -1 for any other character.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The count hexadecimal digits of s from position from; false when s ends before them or one of
// them is no hexadecimal digit.
bool FixedHex(std::string_view s, std::size_t from, std::size_t count, std::uint32_t& value);
// The same digits read as a two's complement number of bits bits.
bool FixedSignedHex(std::string_view s, std::size_t from, std::size_t count, int bits,
                    std::int32_t& value);
// The count decimal digits of s from position from; false as above.
bool FixedDecimal(std::string_view s, std::size_t from, std::size_t count, int& value);
