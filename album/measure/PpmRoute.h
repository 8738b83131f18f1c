#pragma once
// Flights via one turn point, scored as the sum of the two legs; the route turns back by at
// least 90 degrees at the turn point.
// - PPM ("Turn Points"): from the take-off via the turn point to a finish, each leg at least a
//   fifth of the total.
// - PPM Livingstone: the first leg leaves the start circle (PPMLivingstoneStartRadius), the
//   second is at least a fifth of the total, and turn point and finish lie before the pilot
//   first comes back into the start circle.
// Both keep every record of their lists (dontCheckMaxMin); a record is added only when its
// possible distance reaches both the minimum and the best guaranteed distance.

#include "album/measure/TrackMeasurer.h"

#include <vector>

class TTrackMeasurerPPM : public TTrackMeasurer {
 public:
  using TTrackMeasurer::TTrackMeasurer;

  void FindUpperLevelPhase(TResultRecList& res, int areasIdx) override;
  void FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec, int areasIdx,
                             int parentAreasIdx) override;
  void FindPointsPhase(TResultRecList& res, const TResultRec& rec, int parentAreasIdx) override;
  // Three points: take-off, turn point, finish.
  std::unique_ptr<TGpsTrack> CreateRoute(const TResultRecList& resPoints) override;

  // Classifies a box of routes whose start-turn point leg lies in [ml1, xl1], turn point-finish
  // leg in [ml2, xl2] and start-finish line in [ml3, xl3] [m] by its eight corners: atpAlways
  // when every corner is a valid route, atpNever when none is, atpMaybe (guaranteed 0)
  // otherwise. maxGuaranteedDist and maxPossibleDist [m] bound the scores of the valid corners.
  virtual TAreasTriPossible CheckPPMAreas(double ml1, double xl1, double ml2, double xl2,
                                          double ml3, double xl3, double& maxGuaranteedDist,
                                          double& maxPossibleDist);

 protected:
  QString DebugName() const override { return QStringLiteral("ppm"); }
  // Whether legs side1, side2 with the start-finish line side3 [m] make a valid route.
  virtual bool ValidCorner(double side1, double side2, double side3) const;
  // Classifies the box of areas (i, j, k) of level areasIdx with their centre distances and
  // adds the record when it can still win.
  void TestAreas(TResultRecList& res, int areasIdx, int i, int j, int k, double q);

  std::vector<int> fSecond, fThird;  // sampled points, kept to spare allocations
};

class TTrackMeasurerPPMLivingstone : public TTrackMeasurerPPM {
 public:
  using TTrackMeasurerPPM::TTrackMeasurerPPM;

  // Finds the pilot's first return into the start circle (EndPointIdx) and the area holding it
  // on every level (endIndexArr), then runs the area search bounded by them. nullptr when the
  // flown part has no area holding that point.
  std::unique_ptr<TGpsTrack> FindRoute() override;
  void FindUpperLevelPhase(TResultRecList& res, int areasIdx) override;
  void FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec, int areasIdx,
                             int parentAreasIdx) override;
  void FindPointsPhase(TResultRecList& res, const TResultRec& rec, int parentAreasIdx) override;

  int EndPointIdx = -1;          // last track index turn point and finish may take
  std::vector<int> endIndexArr;  // per level: the area holding EndPointIdx

 protected:
  QString DebugName() const override { return QStringLiteral("ppmliv"); }
  bool ValidCorner(double side1, double side2, double side3) const override;
};
