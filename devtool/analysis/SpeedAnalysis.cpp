#include "devtool/analysis/SpeedAnalysis.h"

#include "devtool/analysis/Ellipsoid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kMinPoints = 20;
constexpr int kBuckets = 100;      // of 1 m/s each, then one for everything faster
constexpr double kMaxSpeed = 1e6;  // [m/s] faster speeds count as this
constexpr std::int32_t kKeepMark = static_cast<std::int32_t>(0x80000000u);

// [m/s] from a to b; 0 when their times are equal.
double Speed(const TrackPointRecord& a, const TrackPointRecord& b) {
  if (a.time == b.time) return 0;
  const double seconds = std::fabs(static_cast<double>(b.time) - static_cast<double>(a.time));
  return std::min(EllipsoidDistance(a, b) / seconds, kMaxSpeed);
}

struct WindowSums {
  double distance = 0;      // [m] covered inside the window
  double earliestAltitude;  // [dm] GPS altitude where the walk ended
};

// Walks back from index over at most window seconds, as described for WindowSpeed.
WindowSums Walk(std::span<const TrackPointRecord> points, int index, int window) {
  WindowSums sums{0, static_cast<double>(points[index].gpsAltitude)};
  if (points[index].flags & kPointNewSegment) return sums;
  double elapsed = 0;
  for (int p = index; p >= 1; --p) {
    if (p < index && (points[p].flags & kPointNewSegment)) break;
    const TrackPointRecord& later = points[p];
    const TrackPointRecord& earlier = points[p - 1];
    if (later.time <= earlier.time) continue;
    const double seconds = static_cast<double>(later.time) - static_cast<double>(earlier.time);
    const double metres = EllipsoidDistance(earlier, later);
    if (elapsed + seconds >= window) {
      const double share = (window - elapsed) / seconds;
      sums.distance += metres * share;
      sums.earliestAltitude =
          later.gpsAltitude +
          (static_cast<double>(earlier.gpsAltitude) - later.gpsAltitude) * share;
      break;
    }
    elapsed += seconds;
    sums.distance += metres;
    sums.earliestAltitude = earlier.gpsAltitude;
  }
  return sums;
}

}  // namespace

int RemoveSpeedSpikes(std::span<TrackPointRecord> points) {
  const int n = static_cast<int>(points.size());
  if (n < kMinPoints) return n;

  std::vector<double> steps(n - 1);
  std::array<int, kBuckets + 1> histogram{};
  for (int i = 1; i < n; ++i) {
    steps[i - 1] = Speed(points[i - 1], points[i]);
    histogram[std::min(kBuckets, static_cast<int>(steps[i - 1]))]++;
  }
  int remaining = n * 19 / 20, bucket = kBuckets;
  for (int i = 0; i <= kBuckets; ++i) {
    remaining -= histogram[i];
    if (remaining <= 0) {
      bucket = i;
      break;
    }
  }
  const double limit = 3.0 * bucket + 1;  // [m/s]

  const int run = std::min(10, n - 1);
  int anchor = -1;
  for (int p = 1, streak = 0; p < n; ++p) {
    streak = steps[p - 1] < limit ? streak + 1 : 0;
    if (streak >= run) {
      anchor = p;
      break;
    }
  }
  if (anchor < 0) return 0;

  points[anchor].flags |= kKeepMark;
  for (int p = anchor - 1, last = anchor; p >= 0; --p)
    if (Speed(points[p], points[last]) < limit) {
      points[p].flags |= kKeepMark;
      last = p;
    }
  for (int p = anchor + 1, last = anchor; p < n; ++p)
    if (Speed(points[last], points[p]) < limit) {
      points[p].flags |= kKeepMark;
      last = p;
    }
  int kept = 0;
  for (int p = 0; p < n; ++p) {
    if (!(points[p].flags & kKeepMark)) continue;
    points[p].flags &= ~kKeepMark;
    if (kept != p) points[kept] = points[p];
    ++kept;
  }
  for (int p = kept; p < n; ++p)
    points[p].flags &= ~kKeepMark;
  return kept;
}

int WindowSpeed(std::span<const TrackPointRecord> points, int index, double& speed,
                int windowSeconds) {
  speed = 0;
  if (index < 0 || index >= static_cast<int>(points.size()) || windowSeconds <= 0) return -1;
  speed = Walk(points, index, windowSeconds).distance * 3.6 / windowSeconds;
  return 0;
}

int WindowSpeedAndClimb60(std::span<const TrackPointRecord> points, int index, double& speed,
                          double& climb) {
  speed = climb = 0;
  if (index < 0 || index >= static_cast<int>(points.size())) return -1;
  const WindowSums sums = Walk(points, index, 60);
  speed = sums.distance * 0.06;
  climb = (points[index].gpsAltitude - sums.earliestAltitude) * 0.001666667;
  return 0;
}
