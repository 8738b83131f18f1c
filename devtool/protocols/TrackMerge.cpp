#include "devtool/protocols/TrackMerge.h"

#include <cstdio>

std::string MergeFlights(TrackPoints& log, TrackPoints& track, OverlapText overlap) {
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
  if (overlap == OverlapText::StartStop) return "Overlapping track start/stop times";
  char text[80];
  std::snprintf(text, sizeof text, "Overlapping tracks (%08X,%08X)(%08X,%08X)", logFirst, logLast,
                first, last);
  return text;
}
