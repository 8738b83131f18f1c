#include "album/measure/ReturnFlight.h"

#include "album/measure/SphereBounds.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::unique_ptr<TGpsTrack> TTrackMeasurerReturn::FindRoute() {
  const TGpsPointList& points = track.Points;
  if (points.IsEmpty()) return nullptr;
  int first = std::max(ad.RouteStartIdx, 0);
  const int last = std::min(ad.RouteEndIdx, points.Count() - 1);
  while (first <= last && points[first].impossible)
    ++first;
  if (first > last) return nullptr;
  const double radius = options.ReturnFlightFinishRadius;

  // Scanning backwards, a point outside the circle whose successor is inside ends an
  // excursion: it opens a candidate finishing at that successor. The earlier points of the same
  // excursion are its possible turn points.
  TResultRecList list(16);
  // Impossible fixes take no part: the successor is the next possible fix. The ellipsoidal
  // distances are computed only where bounds from the sphere cannot decide: whether a point is
  // inside the circle, and whether it could beat the excursion's best turn point.
  std::vector<TSphereBounds> unit(std::size_t(last + 1));
  for (int e = first; e <= last; ++e)
    unit[std::size_t(e)] = TSphereBounds(points[e]);
  const TSphereBounds& origin = unit[std::size_t(first)];
  // Prepared positions give the distances of CalcDistance bit for bit, without preparing the
  // same point again for each of its distances.
  auto prepare = [&](int i) { return PrepareGeoPosition(points[i].latitude, points[i].longitude); };
  const TGeoPosition takeOffAt = prepare(first);
  TGeoPosition finishAt;  // of the current excursion
  int current = -1;
  bool prevInside = false;
  int next = last + 1;
  for (int e = last; e >= first; --e) {
    if (points[e].impossible) continue;
    const TSphereBounds& here = unit[std::size_t(e)];
    double d = -1;  // the ellipsoidal distance from the take-off, once computed
    bool prepared = false;
    TGeoPosition at;
    auto position = [&]() -> const TGeoPosition& {
      if (!prepared) at = prepare(e);
      prepared = true;
      return at;
    };
    auto exact = [&] {
      if (d < 0) {
        d = VincentyDistance(takeOffAt, position());
        ++stats.AccurateDistanceCalls;
      }
      return d;
    };
    const double arc = origin.Arc(here);
    bool outside;
    if (TSphereBounds::Least(arc) > radius)
      outside = true;
    else if (TSphereBounds::Most(arc) <= radius)
      outside = false;
    else
      outside = exact() > radius;
    if (outside) {
      if (prevInside) {
        TResultRec rec;
        rec.i1 = first;
        rec.i2 = -1;
        rec.i3 = next;
        rec.maxPossibleDist = 0;
        list.AddRec(rec);
        current = list.Count() - 1;
        finishAt = prepare(list[current].i3);
      } else if (current >= 0) {
        TResultRec& rec = list[current];
        const double back = here.Arc(unit[std::size_t(rec.i3)]);
        if (TSphereBounds::Most(arc) + TSphereBounds::Most(back) > rec.maxPossibleDist) {
          const double d3 = VincentyDistance(position(), finishAt);
          ++stats.AccurateDistanceCalls;
          if (exact() + d3 > rec.maxPossibleDist) {
            rec.i2 = e;
            rec.maxPossibleDist = float(d + d3);
          }
        }
      }
    }
    prevInside = !outside && (d < 0 || d <= radius);  // a distance that is no number: not inside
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
