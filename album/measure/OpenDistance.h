#pragma once
// Open distance: the longest straight line between two points of the flight, the first flown
// before the second.

#include "album/measure/TrackMeasurer.h"

class TTrackMeasurerOD : public TTrackMeasurer {
 public:
  using TTrackMeasurer::TTrackMeasurer;

  void FindUpperLevelPhase(TResultRecList& res, int areasIdx) override;
  void FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec, int areasIdx,
                             int parentAreasIdx) override;
  // Distances of sampled point pairs are ellipsoidal.
  void FindPointsPhase(TResultRecList& res, const TResultRec& rec, int parentAreasIdx) override;
  // Two points: the ends of the best pair.
  std::unique_ptr<TGpsTrack> CreateRoute(const TResultRecList& resPoints) override;

 protected:
  QString DebugName() const override { return QStringLiteral("od"); }

 private:
  // Adds the pair (i, j) of level areasIdx when its possible distance reaches the minimum and
  // the best guaranteed distance.
  void TestPair(TResultRecList& res, int areasIdx, int i, int j, double q);

  std::vector<int> fFirst, fSecond;  // sampled points, kept to spare allocations
};
