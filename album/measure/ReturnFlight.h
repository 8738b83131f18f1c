#pragma once
// Out-and-return: from the take-off out to a turn point and back into the return circle
// (ReturnFlightFinishRadius) around the take-off; scored as the sum of the two legs.

#include "album/measure/TrackMeasurer.h"

class TTrackMeasurerReturn : public TTrackMeasurer {
 public:
  using TTrackMeasurer::TTrackMeasurer;

  // A direct scan of the flown part instead of the area search: every excursion out of the
  // circle that ends with a return into it is a candidate whose turn point maximises the two
  // legs; the best excursion wins. Three points (take-off, turn point, first point back inside
  // the circle), or nullptr when no excursion reaches ReturnFlightMinimumDistance.
  std::unique_ptr<TGpsTrack> FindRoute() override;

 protected:
  QString DebugName() const override { return QStringLiteral("return"); }
};
