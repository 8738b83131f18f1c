#include "devtool/protocols/flymaster/TrackMerge.h"

#include <cstdio>

namespace flymaster {

std::string MergeTrack(TrackPoints& log, TrackPoints& track) {
  if (track.empty()) return {};
  if (log.empty()) {
    log = std::move(track);
    return {};
  }
  const GpsTime logFirst = log.front().time, logLast = log.back().time;
  const GpsTime first = track.front().time, last = track.back().time;
  const std::string gapText =
      "Time gap between tracks greater than " + std::to_string(kMergeGapMax) + " s";
  if (first > logLast) {
    if (first - logLast > kMergeGapMax) return gapText;
    track.front().flags &= ~kPointNewSegment;
    log.insert(log.end(), track.begin(), track.end());
    return {};
  }
  if (last < logFirst) {
    if (logFirst - last > kMergeGapMax) return gapText;
    log.front().flags &= ~kPointNewSegment;
    log.insert(log.begin(), track.begin(), track.end());
    return {};
  }
  char text[80];
  std::snprintf(text, sizeof text, "Overlapping tracks (%08X,%08X)(%08X,%08X)", logFirst, logLast,
                first, last);
  return text;
}

}  // namespace flymaster
