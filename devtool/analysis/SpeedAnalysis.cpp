/*
 * Filters implausible fixes and measures speed and climb over a time window before a point. Both
 * filters build their step speeds through Speed (ellipsoidal distance over whole-second time) and
 * leave the keep decision to the platform spike rule; RemoveSpeedSpikes then moves the kept points
 * forward in place. Both window functions share Walk, which sums the distance back from the point
 * and interpolates the altitude where the window starts.
 */
#include "devtool/analysis/SpeedAnalysis.h"

#include "devtool/analysis/Ellipsoid.h"
#include "platform/SpeedSpikeRule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Bounds every step speed, so a large jump between fixes a second apart still gives a finite value
// the rule can bucket.
constexpr double kMaxSpeed = 1e6;  // [m/s] faster speeds count as this
// The filter once marked kept points with it: it is cleared on every point filtered.
constexpr std::int32_t kKeepMark = static_cast<std::int32_t>(0x80000000u);

// [m/s] from a to b; 0 when their times are equal.
double Speed(const TrackPointRecord& a, const TrackPointRecord& b) {
  // Equal times give 0 instead of a division by zero.
  if (a.time == b.time) return 0;
  // The absolute value makes the result the same for (a, b) and (b, a), so the rule can ask for
  // speeds walking back as well as forward.
  const double seconds = std::fabs(static_cast<double>(b.time) - static_cast<double>(a.time));
  return std::min(EllipsoidDistance(a, b) / seconds, kMaxSpeed);
}

struct WindowSums {
  double distance = 0;      // [m] covered inside the window
  double earliestAltitude;  // [dm] GPS altitude where the walk ended
};

// Walks back from index over at most window seconds, as described for WindowSpeed.
WindowSums Walk(std::span<const TrackPointRecord> points, int index, int window) {
  // Starts with no distance and the point's own altitude, which is what a segment's first point
  // returns.
  WindowSums sums{0, static_cast<double>(points[index].gpsAltitude)};
  if (points[index].flags & kPointNewSegment) return sums;
  double elapsed = 0;
  for (int p = index; p >= 1; --p) {
    // The leg into a segment's first point belongs to the previous segment, so the walk stops
    // before counting it.
    if (p < index && (points[p].flags & kPointNewSegment)) break;
    const TrackPointRecord& later = points[p];
    const TrackPointRecord& earlier = points[p - 1];
    // Legs whose time does not increase add neither time nor distance, and they leave the altitude
    // where it was.
    if (later.time <= earlier.time) continue;
    const double seconds = static_cast<double>(later.time) - static_cast<double>(earlier.time);
    const double metres = EllipsoidDistance(earlier, later);
    // The leg crossing the window's start counts in part: with window 60, elapsed 50 and a 20 s
    // leg of 100 m, share is 0.5, so 50 m is added and the altitude is taken halfway along the
    // leg.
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

std::vector<bool> SpeedSpikeKeep(std::span<const TrackPointRecord> points) {
  return platform::SpeedSpikeKeep(static_cast<int>(points.size()), [points](int a, int b) {
    return Speed(points[std::size_t(a)], points[std::size_t(b)]);
  });
}

std::vector<bool> ImpossibleFixes(std::span<const TrackPointRecord> points) {
  return platform::ImpossibleFixes(static_cast<int>(points.size()), [points](int a, int b) {
    return Speed(points[std::size_t(a)], points[std::size_t(b)]);
  });
}

int RemoveSpeedSpikes(std::span<TrackPointRecord> points) {
  if (points.size() < 20) return static_cast<int>(points.size());
  const std::vector<bool> keep = SpeedSpikeKeep(points);
  int kept = 0;
  for (std::size_t p = 0; p < points.size(); ++p) {
    points[p].flags &= ~kKeepMark;
    if (!keep[p]) continue;
    // kept never exceeds p, so moving a point forward never overwrites one not yet read.
    if (static_cast<std::size_t>(kept) != p) points[kept] = points[p];
    ++kept;
  }
  return kept;
}

int WindowSpeed(std::span<const TrackPointRecord> points, int index, double& speed,
                int windowSeconds) {
  speed = 0;
  // Out-of-range input leaves speed at 0.
  if (index < 0 || index >= static_cast<int>(points.size()) || windowSeconds <= 0) return -1;
  // Metres over seconds times 3.6 gives km/h: 600 m in a 60 s window gives 36 km/h.
  speed = Walk(points, index, windowSeconds).distance * 3.6 / windowSeconds;
  return 0;
}

int WindowSpeedAndClimb60(std::span<const TrackPointRecord> points, int index, double& speed,
                          double& climb) {
  speed = climb = 0;
  if (index < 0 || index >= static_cast<int>(points.size())) return -1;
  const WindowSums sums = Walk(points, index, 60);
  speed = sums.distance * 0.06;
  // The altitudes are in decimetres over 60 s: dividing by 10 and by 60 gives m/s.
  climb = (points[index].gpsAltitude - sums.earliestAltitude) * 0.001666667;
  return 0;
}
