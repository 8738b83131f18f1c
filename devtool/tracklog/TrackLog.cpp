/*
 * Appends points with a growth rule that reports a memory failure as -1 instead of throwing. Holds
 * the program's single current log in a function-local static.
 */
#include "devtool/tracklog/TrackLog.h"

#include <new>
#include <stdexcept>

int AppendTrackPoint(TrackPoints& points, const TrackPointRecord& point) {
  try {
    // Growth starts at 1000 points and then doubles: 1000, 2000, 4000.
    if (points.size() == points.capacity())
      points.reserve(points.capacity() < 1000 ? 1000 : points.capacity() * 2);
    points.push_back(point);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  return 0;
}

TrackLog& CurrentTrackLog() {
  static TrackLog log;
  return log;
}

void ReplaceCurrentTrackLog(TrackLog&& log) {
  CurrentTrackLog() = std::move(log);
}
