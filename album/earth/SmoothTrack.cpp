/*
 * Builds tracks for the replay. GenerateSmoothTrack copies each point and fills every gap of more
 * than a second with up to SmoothMaxPointsPerGap points. They are placed on a flat local plane
 * around the earlier point, either along a tangent arc or along the straight chord.
 * GenerateSyntheticTrack perturbs and retimes a copy of a real track, then passes it through the
 * same smoothing. GeneratedTrackCount turns user text into a bounded count.
 */
#include "album/earth/SmoothTrack.h"

#include "album/common/DateTime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Metres in one degree of latitude, and in one degree of longitude once scaled by the cosine of
// the latitude.
constexpr double kMetresPerDegree = 111319.49;

// Brings an angle in radians into -pi..pi; for example 3.5 pi becomes -0.5 pi.
double Wrap(double angle) {
  while (angle > std::numbers::pi)
    angle -= 2 * std::numbers::pi;
  while (angle < -std::numbers::pi)
    angle += 2 * std::numbers::pi;
  return angle;
}

}  // namespace

std::unique_ptr<TGpsTrack> GenerateSmoothTrack(const TGpsTrack& track) {
  auto result = std::make_unique<TGpsTrack>();
  result->Name = track.Name;
  result->Lbl = track.Lbl;
  const TGpsPointList& pts = track.Points;
  for (int k = 0; k < pts.Count(); ++k) {
    const TGpsPoint& a = pts[k];
    auto copy = std::make_unique<TGpsPoint>();
    copy->Assign(a);
    copy->tilt = a.tilt;
    result->Points.Add(std::move(copy));
    if (k + 1 >= pts.Count()) break;
    const TGpsPoint& b = pts[k + 1];
    // Gaps of 0 or 1 second need no filling; this also skips pairs whose time does not increase.
    if (b.time <= a.time + 1) continue;
    const quint32 gap = b.time - a.time;
    // For example, a 5 s gap gives 4 points, while a 250 s gap is capped at 100.
    const int count = static_cast<int>(std::min<quint32>(gap - 1, SmoothMaxPointsPerGap));
    // Local plane in metres around a: x east, y north.
    const double cosLat = std::cos(a.latitude * std::numbers::pi / 180);
    const double dx = (b.longitude - a.longitude) * kMetresPerDegree * cosLat;
    const double dy = (b.latitude - a.latitude) * kMetresPerDegree;
    const double chord = std::hypot(dx, dy);
    const double chordHeading = std::atan2(dx, dy);
    const double delta = Wrap(chordHeading - a.heading);
    // The arc is used only from the second point on, for a nonzero chord and a turn of between 1
    // and 90 degrees off a's heading; otherwise the points go straight along the chord.
    const bool arc = k > 0 && chord > 0 && std::fabs(delta) > std::numbers::pi / 180 &&
                     std::fabs(delta) < std::numbers::pi / 2;
    for (int i = 1; i <= count; ++i) {
      // With more seconds than points the points spread evenly over the gap.
      const quint32 offset =
          count == static_cast<int>(gap - 1)
              ? static_cast<quint32>(i)
              : static_cast<quint32>(std::llround(double(i) * gap / (count + 1)));
      // For gap 250 and count 100, the offsets run from 2 (llround of 2.475) to 248, so f stays
      // below 1 and b itself is never generated.
      const double f = double(offset) / gap;
      double x, y, heading;
      if (arc) {
        // The arc tangent to a's heading through b turns by 2 delta in all.
        const double radius = chord / (2 * std::sin(std::fabs(delta)));
        const double turned = 2 * delta * f;
        // Worked example: chord 100 m and delta 30 degrees give radius 100 m; at f = 1 the turn is
        // 60 degrees, 86.6 m ahead and 50 m aside, which is 100 m from a, at b.
        const double along = radius * std::sin(std::fabs(turned));
        const double side = radius * (1 - std::cos(turned)) * (delta > 0 ? 1 : -1);
        // Rotates from a's heading frame to east and north; a positive delta puts the points to
        // the right of the heading, a clockwise turn.
        x = along * std::sin(a.heading) + side * std::cos(a.heading);
        y = along * std::cos(a.heading) - side * std::sin(a.heading);
        heading = Wrap(a.heading + turned);
      } else {
        x = dx * f;
        y = dy * f;
        heading = chordHeading;
      }
      auto p = std::make_unique<TGpsPoint>();
      p->Assign(a);
      p->time = a.time + offset;
      // datetime counts days, so the offset in seconds is divided by SecsPerDay.
      p->datetime = a.datetime + double(offset) / SecsPerDay;
      p->altitude = static_cast<float>(a.altitude + (b.altitude - a.altitude) * f);
      p->latitude = a.latitude + y / kMetresPerDegree;
      // Near a pole the cosine vanishes, and the east offset is dropped rather than divided by it.
      p->longitude = a.longitude + (cosLat > 1e-9 ? x / (kMetresPerDegree * cosLat) : 0);
      p->heading = heading;
      p->NewTrackPoint = true;
      result->Points.Add(std::move(p));
    }
  }
  return result;
}

std::unique_ptr<TGpsTrack> GenerateSyntheticTrack(const TGpsTrack& source,
                                                  QRandomGenerator& random) {
  TGpsTrack moved;
  const TGpsPointList& pts = source.Points;
  double latPhase = 0, lonPhase = 0, altPhase = 0, pace = 1;
  for (int i = 0; i < pts.Count(); ++i) {
    // The first draw happens at i = 0, so point 0 is displaced too.
    if (i % 200 == 0) {
      auto phase = [&] { return random.bounded(360) * std::numbers::pi / 180; };
      latPhase = phase();
      lonPhase = phase();
      altPhase = phase();
      pace = (80 + random.bounded(40)) / 100.0;
    }
    auto p = std::make_unique<TGpsPoint>();
    p->Assign(pts[i]);
    // The waves advance by one radian every 100 points.
    const double wave = i / 100.0;
    p->latitude += 0.002 * std::sin(wave + latPhase);
    p->longitude += 0.002 * std::sin(wave + lonPhase);
    p->altitude += static_cast<float>(160 * std::sin(wave + altPhase));
    if (i > 0) {
      const double elapsed = double(pts[i].time) - double(pts[0].time);
      // Point 0 keeps its time. Later points scale the elapsed seconds by pace, giving at least 1
      // s after the start; for example 100 s at pace 0.85 gives start + 85.
      quint32 t = pts[0].time + static_cast<quint32>(std::max(1.0, std::trunc(elapsed * pace)));
      // Keeps times strictly increasing, which truncation or a slower pace drawn at a 200-point
      // boundary could break, so smoothing never sees equal times.
      t = std::max(t, moved.Points[i - 1].time + 1);
      p->time = t;
      p->datetime = UnixToDateTime(t);
    }
    moved.Points.Add(std::move(p));
  }
  moved.CalculateDistToPrev();
  return GenerateSmoothTrack(moved);
}

int GeneratedTrackCount(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return 1;
  // For example, " 7 " gives 7, "0" gives 1 and "500" gives 100.
  return static_cast<int>(std::clamp<qlonglong>(n, 1, MaxGeneratedTracks));
}
