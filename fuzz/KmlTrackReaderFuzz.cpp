// Fuzz target: the device tool's KML track reader must turn any bytes into a track or an error
// text, never a crash, a hang or undefined behaviour; a track it reads must write out as a trip
// folder with a hash that verifies and read back with the same points.

#include "devtool/files/KmlTrackFile.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TrackFileResult read;
  std::string error;
  if (ReadKmlTrack(text, true, nullptr, read, &error) == 0) {
    if (error.empty()) Fail("no error text", 0);
    return 0;
  }
  KmlTrip trip;
  trip.points = read.points;
  trip.hash = trip.pressure = true;
  trip.utc = read.utc;
  std::string written = kKmlDocumentHeader;
  if (BuildKmlTrip(trip, "Trip", "Unit", written) != 0) Fail("trip not built", 0);
  written += kKmlDocumentFooter;
  TrackFileResult again;
  if (ReadKmlTrack(written, true, nullptr, again, &error) == 0) Fail(error.c_str(), 0);
  if (again.hashState != kHashVerified) Fail("hash does not verify", 0);
  if (again.points.size() != read.points.size()) Fail("count changed", 0);
  const bool timesKept = !HasInvalidPointTime(read.points);
  for (std::size_t i = 0; i < read.points.size(); ++i) {
    const TrackPointRecord &a = read.points[i], &b = again.points[i];
    if ((timesKept && a.time != b.time) || std::abs(std::int64_t{a.latitude} - b.latitude) > 6 ||
        (std::abs(std::int64_t{a.longitude} - b.longitude) > 6 &&
         std::abs(std::int64_t{a.longitude} - b.longitude) < (std::int64_t{1} << 32) - 6) ||
        std::abs(std::int64_t{a.gpsAltitude} - b.gpsAltitude) > 5 ||
        a.pressureAltitude != b.pressureAltitude)
      Fail("point changed on the way", i);
  }
  return 0;
}
