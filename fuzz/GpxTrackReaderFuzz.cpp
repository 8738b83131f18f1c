// Fuzz target: the device tool's GPX track reader (and the XML scanner under it) must turn any
// bytes into tracks or an error text, never a crash, a hang or undefined behaviour; every track
// it reads must write out as GPX and read back with the same points.

#include "devtool/files/GpxTrackFile.h"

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
  GpxTracks tracks;
  std::string error;
  const int count = ParseGpxTrackText(text, tracks, error);
  if (count < 0) {
    if (error.empty()) Fail("no error text", 0);
    return 0;
  }
  if (count > kGpxTrackSegmentsMax || tracks.tracks.size() != tracks.utc.size()) Fail("tracks", 0);
  for (const TrackPoints& track : tracks.tracks) {
    GpxTracks again;
    const std::string written = BuildGpxTrackText(track, MakeCalendarTime(2024, 1, 2, 3, 4, 5));
    if (ParseGpxTrackText(written, again, error) != 1) Fail(error.c_str(), 0);
    if (!again.utc[0] || again.tracks[0].size() != track.size()) Fail("track changed", 0);
    for (std::size_t i = 0; i < track.size(); ++i) {
      const TrackPointRecord &a = track[i], &b = again.tracks[0][i];
      if (a.time != b.time || std::abs(std::int64_t{a.latitude} - b.latitude) > 6 ||
          (std::abs(std::int64_t{a.longitude} - b.longitude) > 6 &&
           std::abs(std::int64_t{a.longitude} - b.longitude) < (std::int64_t{1} << 32) - 6) ||
          a.gpsAltitude != b.gpsAltitude)
        Fail("point changed on the way", i);
    }
  }
  return 0;
}
