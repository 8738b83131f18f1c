#include "album/measure/ReturnFlight.h"

#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <algorithm>

std::unique_ptr<TGpsTrack> TTrackMeasurerReturn::FindRoute() {
  const TGpsPointList& points = track.Points;
  if (points.IsEmpty()) return nullptr;
  int first = std::max(ad.RouteStartIdx, 0);
  const int last = std::min(ad.RouteEndIdx, points.Count() - 1);
  while (first <= last && points[first].impossible)
    ++first;
  if (first > last) return nullptr;
  const double radius = options.ReturnFlightFinishRadius;
  const TGpsPoint& takeOff = points[first];

  // Scanning backwards, a point outside the circle whose successor is inside ends an
  // excursion: it opens a candidate finishing at that successor. The earlier points of the same
  // excursion are its possible turn points.
  TResultRecList list(16);
  // Impossible fixes take no part: the successor is the next possible fix.
  int current = -1;
  double prev = 2 * radius;
  int next = last + 1;
  for (int e = last; e >= first; --e) {
    if (points[e].impossible) continue;
    const double d = CalcDistance(takeOff, points[e]).Distance;
    ++stats.AccurateDistanceCalls;
    if (d > radius) {
      if (prev <= radius) {
        TResultRec rec;
        rec.i1 = first;
        rec.i2 = -1;
        rec.i3 = next;
        rec.maxPossibleDist = 0;
        list.AddRec(rec);
        current = list.Count() - 1;
      } else if (current >= 0) {
        TResultRec& rec = list[current];
        const double d3 = CalcDistance(points[e], points[rec.i3]).Distance;
        ++stats.AccurateDistanceCalls;
        if (d + d3 > rec.maxPossibleDist) {
          rec.i2 = e;
          rec.maxPossibleDist = float(d + d3);
        }
      }
    }
    prev = d;
    next = e;
  }

  for (int r = 0; r < list.Count(); ++r)
    if (list[r].maxPossibleDist < options.ReturnFlightMinimumDistance) list[r].maxPossibleDist = 0;
  list.Sort();
  stats.Info.append(QStringLiteral("return:excursions ") + QString::number(list.Count()));
  if (list.IsEmpty() || list[0].maxPossibleDist < options.ReturnFlightMinimumDistance ||
      list[0].i2 < 0)
    return nullptr;
  std::unique_ptr<TGpsTrack> route = CopyPoints({list[0].i1, list[0].i2, list[0].i3});
  route->CalculatePointsXY();
  route->CalculateDistToPrev();
  return route;
}
