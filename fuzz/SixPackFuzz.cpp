// Fuzz target: the 6pack unpacker and the FastLZ decoder under it must turn any bytes into data
// or an error text, never a read or write outside their buffers. The input is taken both as an
// archive and as one raw FastLZ block.

#include "devtool/protocols/syride/FastLz.h"
#include "devtool/protocols/syride/SixPack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> out;
  const std::string error = syride::UnpackSixPack(input, out);
  if (!error.empty() && !out.empty()) {
    std::fprintf(stderr, "data kept after an error\n");
    std::abort();
  }
  std::vector<std::uint8_t> block(std::min<std::size_t>(size * 8, 1 << 20));
  if (syride::FastLzDecompress(input, block) > block.size()) {
    std::fprintf(stderr, "more unpacked than the buffer holds\n");
    std::abort();
  }
  return 0;
}
