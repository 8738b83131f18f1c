/*
 * Finds a loaded track by name and folds the extremes of all tracks that have points from each
 * track's own CalculateProperties results, so those results must be current first.
 */
#include "album/track/GpsTrackList.h"

#include <algorithm>
#include <limits>

TGpsTrack* TGpsTrackList::GetTrackByName(const QString& name) const {
  for (TGpsTrack& track : *this)
    if (track.Name == name) return &track;
  return nullptr;
}

void TGpsTrackList::CalculateProperties() {
  const bool any =
      std::any_of(begin(), end(), [](const TGpsTrack& t) { return !t.Points.IsEmpty(); });
  // The minima start near the largest double and the vario and box maxima near the lowest, so the
  // first track with points replaces them. Speeds are never negative, so MaxSpeed can start at 0.
  MinVario = MinSpeed = MinHeight = MinLon = MinLat = any ? 1.7e308 : 0;
  MaxVario = MaxLon = MaxLat = any ? -1.7e308 : -0.0;
  MaxSpeed = 0;
  // Tracks may stay below sea level.
  MaxHeight = any ? std::numeric_limits<double>::lowest() : 0;
  for (const TGpsTrack& track : *this) {
    if (track.Points.IsEmpty()) continue;  // its fields are resets, not measurements
    MinVario = std::min(MinVario, track.MinVario);
    MaxVario = std::max(MaxVario, track.MaxVario);
    MinSpeed = std::min(MinSpeed, track.MinSpeed);
    MaxSpeed = std::max(MaxSpeed, track.MaxSpeed);
    MinHeight = std::min(MinHeight, track.MinHeight);
    MaxHeight = std::max(MaxHeight, track.MaxHeight);
    MinLon = std::min(MinLon, track.MinLon);
    MaxLon = std::max(MaxLon, track.MaxLon);
    MinLat = std::min(MinLat, track.MinLat);
    MaxLat = std::max(MaxLat, track.MaxLat);
  }
}
