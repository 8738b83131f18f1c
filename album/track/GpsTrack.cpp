/*
 * Small TGpsTrack operations: copying another track's points in, map coordinates for every point,
 * and a name taken from the first point's date.
 */
#include "album/track/GpsTrack.h"

TGpsTrack::TGpsTrack() = default;
TGpsTrack::~TGpsTrack() = default;

void TGpsTrack::addTrack(const TGpsTrack& track) {
  const int count = track.Points.Count();  // the track may be this one
  Points.Reserve(Points.Count() + count);
  for (int i = 0; i < count; ++i) {
    auto point = std::make_unique<TGpsPoint>();
    // Assign leaves the lin*, startDistance and spacing fields of the copy at zero, so the
    // per-point values must be computed again.
    point->Assign(track.Points[i]);
    Points.Add(std::move(point));
  }
}

void TGpsTrack::CalculatePointsXY() {
  for (TGpsPoint& point : Points)
    point.CalcXY();
}

void TGpsTrack::GenerateNameFromDate() {
  if (Points.IsEmpty()) return;
  Name = FormatDateTime(u"yyy_mm_dd__hh_nn", Points.First().datetime);
}
