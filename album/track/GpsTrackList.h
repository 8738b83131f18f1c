#pragma once
// The tracks loaded in the main window, with extremes over all of them.

#include "album/common/ObjectList.h"
#include "album/track/GpsTrack.h"

#include <QString>

class TGpsTrackList : public TObjectList<TGpsTrack> {
 public:
  using TObjectList<TGpsTrack>::TObjectList;

  // The first track whose Name equals name exactly (case matters), or nullptr.
  TGpsTrack* GetTrackByName(const QString& name) const;

  // Extremes over the tracks that have points, from their CalculateProperties: vario, speed,
  // height and the plain union of their boxes. Without such tracks the minima are 0, the maxima
  // of vario and box -0 and the maxima of speed and height 0.
  void CalculateProperties();

  double MinVario = 0, MaxVario = 0;                      // [m/s]
  double MinSpeed = 0, MaxSpeed = 0;                      // [m/s]
  double MinHeight = 0, MaxHeight = 0;                    // [m]
  double MinLon = 0, MaxLon = 0, MinLat = 0, MaxLat = 0;  // [deg]
};
