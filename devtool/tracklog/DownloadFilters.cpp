/*
 * Implements the download filters as in-place compactions: each copies the points it keeps forward
 * over a write index and returns how many remain. ApplyDownloadFilters runs them on a copy and
 * shortens the copy after each filter, so the next filter sees only the kept points. The copy
 * replaces the caller's points only when at least one point is left.
 */
#include "devtool/tracklog/DownloadFilters.h"

#include <cstdlib>
#include <exception>

int CountTimeReversals(std::span<const TrackPointRecord> points, int* firstIndex) {
  int count = 0, first = -1;
  GpsTime highest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Times 10, 20, 15, 25, 18 give running highest values 10, 20, 20, 25, 25. Indices 2 and 4 go
    // backwards, so the count is 2 and first is 2.
    if (i > 0 && points[i].time < highest) {
      if (count++ == 0) first = static_cast<int>(i);
    }
    if (i == 0 || points[i].time > highest) highest = points[i].time;
  }
  if (firstIndex) *firstIndex = first;
  return count;
}

int RemoveTimeReversals(std::span<TrackPointRecord> points) {
  if (points.empty()) return 0;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].time >= points[kept - 1].time) points[kept++] = points[i];
  return static_cast<int>(kept);
}

int RemoveClimbOutliers(std::span<TrackPointRecord> points, int limit) {
  if (points.empty()) return 0;
  if (limit <= 0) return static_cast<int>(points.size());
  std::size_t kept = 1;  // points[kept - 1] is the reference
  for (std::size_t i = 1; i < points.size(); ++i) {
    const TrackPointRecord& ref = points[kept - 1];
    const TrackPointRecord& p = points[i];
    // Points with the same time as the reference are dropped, which also keeps seconds from being
    // zero below.
    if (p.time == ref.time) continue;
    const double seconds = static_cast<double>(p.time) - static_cast<double>(ref.time);
    const double metres = (static_cast<double>(p.gpsAltitude) - ref.gpsAltitude) / 10.0;
    // gpsAltitude is in decimetres. With limit 5, a reference at 100 s and 100.0 m, and a point at
    // 110 s and 200.0 m, the rate is 100 m / 10 s = 10 m/s, so the point is dropped and the
    // reference stays.
    if (std::abs(metres / seconds) < limit) points[kept++] = p;
  }
  return static_cast<int>(kept);
}

DownloadFilterResult ApplyDownloadFilters(TrackPoints& points, const TrackLogSettings& settings,
                                          TrackPointFilter speedFilter) {
  DownloadFilterResult result;
  if (!settings.downloadFilter || points.empty()) return result;
  TrackPoints filtered;
  try {
    filtered = points;
  } catch (const std::exception&) {  // out of memory: the log stays unfiltered
    return result;
  }
  int count = static_cast<int>(filtered.size());
  if (settings.timestampFilter && CountTimeReversals(filtered) > 0)
    count = RemoveTimeReversals(filtered);
  filtered.resize(count);
  if (settings.varioFilter > 0) count = RemoveClimbOutliers(filtered, settings.varioFilter);
  filtered.resize(count);
  if (settings.speedFilter && speedFilter) count = speedFilter(filtered);
  // A speed filter count outside 0..size is treated as removing everything, which the next check
  // turns into keeping the log unfiltered.
  if (count < 0 || count > static_cast<int>(filtered.size())) count = 0;
  filtered.resize(count);
  if (filtered.empty()) {
    result.keptUnfiltered = true;
    return result;
  }
  result.removed = static_cast<int>(points.size() - filtered.size());
  points = std::move(filtered);
  return result;
}
