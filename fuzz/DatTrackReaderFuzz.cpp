// Fuzz target: the .dat track reader must turn any bytes into points or an error text, never a
// crash or undefined behaviour, and give exactly the number of points its header announces.

#include "devtool/files/DatTrackFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::uint32_t modulus : {kDatValidationModulus, 0x7FFFFFFFu}) {
    TrackFileResult read;
    std::string error;
    const int count = ParseDatTrack(bytes, read, error, modulus);
    if (count < 0) {
      if (error.empty()) std::abort();
      continue;
    }
    const std::uint32_t announced = std::uint32_t{data[8]} << 24 | std::uint32_t{data[9]} << 16 |
                                    std::uint32_t{data[10]} << 8 | data[11];
    if (count == 0 || static_cast<std::uint32_t>(count) != announced ||
        read.points.size() != announced) {
      std::fprintf(stderr, "%d points, %u announced\n", count, announced);
      std::abort();
    }
  }
  return 0;
}
