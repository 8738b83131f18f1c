// Fuzz target: the OziExplorer track reader must turn any bytes into points or an error text,
// never a crash, a hang or undefined behaviour; what it reads must write out and read back with
// the same points.

#include "devtool/core/Semicircles.h"
#include "devtool/files/PltFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::size_t index) {
  std::fprintf(stderr, "%s (point %zu)\n", what, index);
  std::abort();
}

// Written with six decimals, a position this close to a pole or to 180 degrees becomes 90 or
// 180, which the reader refuses.
bool AtTheEdge(const TrackPointRecord& p) {
  return std::fabs(SemicirclesToDegrees(p.latitude)) >= 89.9999995 ||
         std::fabs(SemicirclesToDegrees(p.longitude)) >= 179.9999995;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TrackFileResult read;
  std::string error;
  const int count = ParsePltTrackText(text, read, error);
  if (count < 0) {
    if (error.empty()) Fail("no error text", 0);
    return 0;
  }
  const std::string written = BuildPltTrackText(read.points, MakeCalendarTime(2024, 1, 2, 3, 4, 5));
  TrackFileResult again;
  if (ParsePltTrackText(written, again, error) != count) {
    for (const TrackPointRecord& p : read.points)
      if (AtTheEdge(p)) return 0;
    Fail(error.c_str(), 0);
  }
  for (std::size_t i = 0; i < read.points.size(); ++i) {
    const TrackPointRecord &a = read.points[i], &b = again.points[i];
    if (a.time != b.time || std::abs(std::int64_t{a.latitude} - b.latitude) > 6 ||
        std::abs(std::int64_t{a.longitude} - b.longitude) > 6 ||
        std::abs(std::int64_t{a.gpsAltitude} - b.gpsAltitude) > 2)
      Fail("point changed on the way", i);
  }
  return 0;
}
