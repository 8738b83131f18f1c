#include "devtool/protocols/syride/FastLz.h"

#include <algorithm>

namespace syride {

namespace {

constexpr std::size_t kFarDistance = 8191;  // level 2: farther matches carry 16 more bits

}  // namespace

std::size_t FastLzDecompress(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  if (input.empty()) return 0;
  const int level = (input[0] >> 5) + 1;
  if (level != 1 && level != 2) return 0;
  std::size_t ip = 0, op = 0;
  const std::size_t inEnd = input.size(), outEnd = output.size();
  std::uint32_t ctrl = input[ip++] & 31u;
  for (;;) {
    if (ctrl >= 32) {
      std::size_t length = (ctrl >> 5) - 1;
      std::size_t offset = (ctrl & 31u) << 8;
      if (length == 6) {
        if (level == 1) {
          if (ip >= inEnd) return 0;
          length += input[ip++];
        } else {
          std::uint8_t code = 0;
          do {
            if (ip >= inEnd) return 0;
            code = input[ip++];
            length += code;
          } while (code == 255);
        }
      }
      if (ip >= inEnd) return 0;
      const std::uint8_t low = input[ip++];
      std::size_t distance = offset + low + 1;  // back from the output position
      if (level == 2 && low == 255 && offset == (31u << 8)) {
        if (ip + 2 > inEnd) return 0;
        distance = (static_cast<std::size_t>(input[ip]) << 8 | input[ip + 1]) + kFarDistance + 1;
        ip += 2;
      }
      length += 3;
      if (distance > op || length > outEnd - op) return 0;
      for (std::size_t i = 0; i < length; ++i, ++op)
        output[op] = output[op - distance];
    } else {
      const std::size_t run = ctrl + 1;
      if (run > inEnd - ip || run > outEnd - op) return 0;
      for (std::size_t i = 0; i < run; ++i)
        output[op++] = input[ip++];
    }
    if (ip >= inEnd) break;
    ctrl = input[ip++];
  }
  return op;
}

std::uint32_t Adler32(std::uint32_t checksum, std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kBase = 65521;
  std::uint32_t a = checksum & 0xFFFF, b = checksum >> 16;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t block = std::min<std::size_t>(5552, bytes.size() - i);
    for (std::size_t k = 0; k < block; ++k) {
      a += bytes[i + k];
      b += a;
    }
    i += block;
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

}  // namespace syride
