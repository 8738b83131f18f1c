// Fuzz target: the CSV track reader must turn any bytes into points or an error text, never a
// crash, a hang or undefined behaviour; what it reads must write out and read back with the
// same times and (to the six decimals and whole metres written) the same positions.

#include "devtool/core/Semicircles.h"
#include "devtool/files/CsvTrackFile.h"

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
// 180, which the reader refuses; altitudes beyond the 32-bit range wrap.
bool AtTheEdge(const TrackPointRecord& p) {
  return std::fabs(SemicirclesToDegrees(p.latitude)) >= 89.9999995 ||
         std::fabs(SemicirclesToDegrees(p.longitude)) >= 179.9999995;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TrackFileResult read;
  std::string error;
  const int count = ParseCsvTrackText(text, read, error);
  if (count < 0) {
    if (error.empty()) Fail("no error text", 0);
    return 0;
  }
  if (static_cast<std::size_t>(count) != read.points.size()) Fail("count", 0);
  CsvColumns all;
  all.absTime = all.relTime = all.relDist = all.accDist = true;
  all.bearingWindow = all.speedWindow = all.varioWindow = 7;
  const std::string written = BuildCsvTrackText(read.points, all);
  TrackFileResult again;
  if (ParseCsvTrackText(written, again, error) != count) {
    for (const TrackPointRecord& p : read.points)
      if (AtTheEdge(p)) return 0;
    Fail(error.c_str(), 0);
  }
  for (std::size_t i = 0; i < read.points.size(); ++i) {
    const TrackPointRecord &a = read.points[i], &b = again.points[i];
    if (a.time != b.time || std::abs(std::int64_t{a.latitude} - b.latitude) > 6 ||
        std::abs(std::int64_t{a.longitude} - b.longitude) > 6 ||
        std::abs(std::int64_t{a.gpsAltitude} - b.gpsAltitude) > 5 ||
        a.pressureAltitude != b.pressureAltitude)
      Fail("point changed on the way", i);
  }
  return 0;
}
