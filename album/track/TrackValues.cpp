// Per-point values and track-wide properties of TGpsTrack.

#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"
#include "platform/SpeedSpikeRule.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// t(later) - t(earlier) [s]; a time that runs backwards counts as no time passed.
double TimeDiff(quint32 later, quint32 earlier) {
  return later > earlier ? static_cast<double>(later - earlier) : 0;
}

double Sign(double x) {
  return (x > 0) - (x < 0);
}

// The 10 m bin of a point spacing [m]: 1 for 0..10 m, ..., 101 for 1000 m and more.
int DistanceBin(double distance) {
  const double tens = distance / 10;
  return tens < 100 ? static_cast<int>(tens) + 1 : 101;
}

std::vector<TGeoPosition> PreparePositions(const TGpsPointList& points, const TDatum& datum) {
  std::vector<TGeoPosition> positions;
  positions.reserve(static_cast<std::size_t>(points.Count()));
  for (const TGpsPoint& p : points)
    positions.push_back(PrepareGeoPosition(p.latitude, p.longitude, datum));
  return positions;
}

void DistToPrev(TGpsTrack& track, const std::vector<TGeoPosition>& geo, const TDatum& datum) {
  track.ProjectedDistance = 0;
  track.AvgDistanceToPrev = 0;
  const int n = track.Points.Count();
  if (n == 0) return;
  qint64 binSum = 0;  // sum over the bins of bin number x count
  TGpsPoint& first = track.Points[0];
  first.heading = 0;
  first.distanceToPrev = 0;
  for (int k = 1; k < n; ++k) {
    const TDistAz step = VincentyInverse(geo[k - 1], geo[k], datum);
    TGpsPoint& point = track.Points[k];
    point.heading = step.Azimuth;
    point.distanceToPrev = step.Distance;
    track.ProjectedDistance += step.Distance;
    binSum += DistanceBin(step.Distance);
  }
  // The first point counts in n but lies in no bin.
  track.AvgDistanceToPrev = (static_cast<double>(binSum) / n - 0.5) * 10;
}

// Marks the fixes that their neighbours prove impossible (platform::ImpossibleFixes);
// distanceToPrev is set.
void MarkImpossibleFixes(TGpsPointList& points, const std::vector<TGeoPosition>& geo,
                         const TDatum& datum) {
  const int n = points.Count();
  auto speed = [&](int a, int b) {
    const quint32 ta = points[a].time, tb = points[b].time;
    if (ta == tb) return 0.0;
    const double seconds = ta > tb ? double(ta - tb) : double(tb - ta);
    const double metres =
        b == a + 1 ? points[b].distanceToPrev
                   : VincentyDistance(geo[std::size_t(a)], geo[std::size_t(b)], datum);
    return metres / seconds;
  };
  const std::vector<bool> impossible = platform::ImpossibleFixes(n, speed);
  for (int k = 0; k < n; ++k)
    points[k].impossible = impossible[std::size_t(k)];
}

// Simulated bank [rad] at point k before the rate limit: 4 times the turn to the next segment,
// at most 45 degrees, to the left in a right turn; 0 at the last point.
double TargetBank(const TGpsPointList& points, int k) {
  if (k + 1 >= points.Count()) return 0;
  double turn = points[k + 1].heading - points[k].heading;
  if (std::fabs(turn) > kPi) turn = -Sign(turn) * (2 * kPi - std::fabs(turn));
  const double side = -Sign(turn);
  return std::fabs(turn) < kPi / 16 ? side * 4 * std::fabs(turn) : side * kPi / 4;
}

}  // namespace

void TGpsTrack::CalculateDistToPrev() {
  const TDatum& datum = DefaultDatum();
  DistToPrev(*this, PreparePositions(Points, datum), datum);
}

void TGpsTrack::CalculateValues() {
  CalculatePointsXY();
  const TDatum& datum = DefaultDatum();
  const std::vector<TGeoPosition> geo = PreparePositions(Points, datum);
  DistToPrev(*this, geo, datum);
  MarkImpossibleFixes(Points, geo, datum);
  const int n = Points.Count();
  if (n == 0) return;

  // De-quantised altitude: GPS units deliver whole metres, the true altitude lies in [h, h + 1).
  // It follows the straight line toward the middle of the next point's metre. Then the bank,
  // and the glide angles and distances to the LinPoints points before.
  for (int k = 0; k < n; ++k) {
    TGpsPoint& point = Points[k];
    const double h = point.altitude;
    if (k == 0) {
      point.calcAltitude = h + 0.5;
      point.startDistance = 0;
      point.distanceToPrev = 0;
    } else {
      const TGpsPoint& prev = Points[k - 1];
      const TGpsPoint& next = Points[k + 1 < n ? k + 1 : k];
      const double span = TimeDiff(next.time, prev.time);
      if (span == 0) {
        point.calcAltitude = h;
      } else {
        double v = prev.calcAltitude +
                   TimeDiff(point.time, prev.time) *
                       (static_cast<double>(next.altitude) + 0.5 - prev.calcAltitude) / span;
        if (v < h) v = h;
        if (v > h + 1) v = h + 1;
        point.calcAltitude = v;
      }
      point.startDistance = VincentyDistance(geo[0], geo[static_cast<std::size_t>(k)], datum);
    }

    double bank = TargetBank(Points, k);
    if (k >= 1) {
      // At most 5 degrees per second on the same side, 10 degrees per second across.
      const TGpsPoint& prev = Points[k - 1];
      const double dt = TimeDiff(point.time, prev.time);
      const double change = bank - prev.gliderBank;
      if (Sign(bank) == Sign(prev.gliderBank)) {
        if (std::fabs(change) > dt * 0.0872664626)
          bank = prev.gliderBank + dt * Sign(change) * kPi / 36;
      } else if (std::fabs(change) > dt * 0.1745329252) {
        bank = prev.gliderBank + dt * Sign(change) * kPi / 18;
      }
    }
    point.gliderBank = bank;

    for (int i = 1; i <= LinPoints; ++i) {
      point.linGlideAngle[static_cast<std::size_t>(i)] = 0;
      if (k < i) continue;
      const TGpsPoint& earlier = Points[k - i];
      const double d = VincentyDistance(geo[static_cast<std::size_t>(k)],
                                        geo[static_cast<std::size_t>(k - i)], datum);
      const double climb = point.calcAltitude - earlier.calcAltitude;
      point.linDist[static_cast<std::size_t>(i)] = d;
      point.linGlideAngle[static_cast<std::size_t>(i)] =
          d < 1e-5 ? Sign(climb) * kPi / 2 : std::atan2(climb, d);
    }
  }

  // Vertical speed: the mean slope toward both neighbours, both over the time from the previous
  // point. Point 0 keeps its value.
  for (int k = 1; k < n - 1; ++k) {
    TGpsPoint& point = Points[k];
    const double dt = TimeDiff(point.time, Points[k - 1].time);
    if (dt == 0) {
      point.calcVertSpeed = 0;
    } else {
      const double s1 = (point.calcAltitude - Points[k - 1].calcAltitude) / dt;
      const double s2 = (Points[k + 1].calcAltitude - point.calcAltitude) / dt;
      point.calcVertSpeed = std::tan((std::atan(s1) + std::atan(s2)) / 2);
    }
  }

  // Horizontal speed toward the next point; the spacing is the one CalculateDistToPrev found.
  for (int k = 0; k < n - 1; ++k) {
    TGpsPoint& point = Points[k];
    TGpsPoint& next = Points[k + 1];
    const double d = next.distanceToPrev;
    next.calcDistToPrev = d;
    const double dt = TimeDiff(next.time, point.time);
    point.calcHorizSpeed = dt == 0 ? 0 : d / dt;
  }
  if (n >= 2) {
    Points[n - 1].calcHorizSpeed = Points[n - 2].calcHorizSpeed;
    Points[n - 1].calcVertSpeed = Points[n - 2].calcVertSpeed;
  }
}

void TGpsTrack::CalculateProperties() {
  StartTime = Duration = 0;
  MinVario = MaxVario = MinSpeed = MaxSpeed = MinHeight = MaxHeight = Accumulated = 0;
  MinLon = MaxLon = MinLat = MaxLat = AvgVario = AvgSpeed = 0;
  const int n = Points.Count();
  if (n == 0) return;
  const TGpsPoint& first = Points.First();
  const TGpsPoint& last = Points.Last();
  StartTime = first.datetime;
  Duration = last.datetime - StartTime;

  MinVario = MinSpeed = MinHeight = MinLon = MinLat = 1.7e308;
  MaxVario = MaxLon = MaxLat = -1.7e308;
  MaxSpeed = 0;
  MaxHeight = std::numeric_limits<double>::lowest();  // tracks may stay below sea level
  double sumVario = 0, sumSpeed = 0;
  auto impossible = [&](int k) { return k >= 0 && k < n && Points[k].impossible; };
  int lastPossible = -1;
  for (int k = 0; k < n; ++k) {
    const TGpsPoint& p = Points[k];
    // The extremes leave out every value an impossible fix takes part in: its own altitude and
    // position, the speeds toward and from it, the climb rates around it.
    if (!impossible(k - 1) && !impossible(k) && !impossible(k + 1)) {
      if (p.calcVertSpeed < MinVario) MinVario = p.calcVertSpeed;
      if (p.calcVertSpeed > MaxVario) MaxVario = p.calcVertSpeed;
    }
    if (!impossible(k) && !impossible(k + 1)) {
      if (p.calcHorizSpeed < MinSpeed) MinSpeed = p.calcHorizSpeed;
      if (p.calcHorizSpeed > MaxSpeed) MaxSpeed = p.calcHorizSpeed;
    }
    if (!p.impossible) {
      if (p.calcAltitude < MinHeight) MinHeight = p.calcAltitude;
      if (p.calcAltitude > MaxHeight) MaxHeight = p.calcAltitude;
      if (p.longitude < MinLon) MinLon = p.longitude;
      if (p.longitude > MaxLon) MaxLon = p.longitude;
      if (p.latitude < MinLat) MinLat = p.latitude;
      if (p.latitude > MaxLat) MaxLat = p.latitude;
    }
    sumVario += p.calcVertSpeed;
    sumSpeed += p.calcHorizSpeed;
    // The climb from the last possible fix, so that an impossible one adds nothing.
    if (p.impossible) continue;
    if (lastPossible >= 0 && p.altitude > Points[lastPossible].altitude)
      Accumulated += static_cast<double>(p.altitude) - Points[lastPossible].altitude;
    lastPossible = k;
  }
  AvgVario = sumVario / n;
  AvgSpeed = sumSpeed / n;

  LinearDistance = CalcDistance(first, last).Distance;
  LinearSpeed = 0;
  const qint64 seconds = static_cast<qint64>(last.time) - first.time;
  if (n > 1 && seconds > 0) LinearSpeed = LinearDistance / static_cast<double>(seconds);

  StartHeight = first.calcAltitude;
  HeightDiff = MaxHeight - MinHeight;
  AboveStart = MaxHeight - StartHeight;
  if (HeightDiff < 1e-12) {
    ProjectedGlide = LinearGlide = 1000000;
  } else {
    ProjectedGlide = ProjectedDistance / HeightDiff;
    LinearGlide = LinearDistance / HeightDiff;
  }
}
