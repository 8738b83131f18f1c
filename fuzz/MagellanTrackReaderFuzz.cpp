// Fuzz target: the Magellan track reader must turn any bytes into points or an error text naming
// a line, never a crash, a hang or undefined behaviour; every point read lies on the globe.

#include "devtool/core/Semicircles.h"
#include "devtool/files/MagellanTrackFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TrackFileResult read;
  std::string error;
  const int count = ParseMagellanTrackText(text, read, error);
  if (count < 0) {
    if (!error.starts_with("Bad line ") && error != "Track log memory allocation") std::abort();
    return 0;
  }
  for (const TrackPointRecord& p : read.points)
    if (std::fabs(SemicirclesToDegrees(p.latitude)) >= 90 || p.time == 0) std::abort();
  return 0;
}
