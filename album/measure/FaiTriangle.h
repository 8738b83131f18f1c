#pragma once
// FAI triangle: three turn points flown in order, every side at least a share (28 percent) of
// the perimeter; scored as the perimeter minus the gap between a start before the first and a
// finish after the third turn point, the gap being at most a fifth of the perimeter.

#include "album/measure/TrackMeasurer.h"

class TTrackMeasurerFaiTriangle : public TTrackMeasurer {
 public:
  using TTrackMeasurer::TTrackMeasurer;

  void FindUpperLevelPhase(TResultRecList& res, int areasIdx) override;
  void FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec, int areasIdx,
                             int parentAreasIdx) override;
  void FindPointsPhase(TResultRecList& res, const TResultRec& rec, int parentAreasIdx) override;
  // Five points: the start and finish closest to each other around the three turn points.
  std::unique_ptr<TGpsTrack> CreateRoute(const TResultRecList& resPoints) override;

  // Classifies a box of triangles whose sides lie in [ml1, xl1] (first to second turn point),
  // [ml2, xl2] (second to third) and [ml3, xl3] (first to third) [m], with a closing distance
  // in [minUndershot, maxUndershot]: atpAlways when every triangle of the box is valid, atpNever
  // when none can be, atpMaybe otherwise; maxGuaranteedDist and maxPossibleDist [m] bound the
  // scores. A side share above one third is corrected to 0.28 in the options.
  TAreasTriPossible CheckFaiTriAreas(double ml1, double xl1, double ml2, double xl2, double ml3,
                                     double xl3, double& maxGuaranteedDist, double& maxPossibleDist,
                                     double minUndershot, double maxUndershot);

 protected:
  QString DebugName() const override { return QStringLiteral("fai"); }

 private:
  // The side share, corrected first when it is above one third.
  double SideShare();
  // Tries the triangles (i, j, k) of level areasIdx, j over [max(firstJ, i), endJ) and k over
  // [max(firstK, j), endK).
  void TestTriangles(TResultRecList& res, int areasIdx, int i, int firstJ, int endJ, int firstK,
                     int endK, double q, double minSide);
  // The same for one pair (i, j), dij apart, and k over [firstK, endK).
  void TestThirdCorners(TResultRecList& res, int areasIdx, int i, int j, double dij, int firstK,
                        int endK, double q, double minSide);

  // The ellipsoidal distance of a pair of sampled points, once computed: a pair is measured
  // again for every third (or first) point tried with it, and whenever the coefficients are
  // not set the result is the same ellipsoidal one.
  struct TExact {
    TDistAz r;
    bool known = false;
  };
  double Side(const TMeasurePos& a, const TMeasurePos& b, TKCoef& k, TExact& exact);

  std::vector<int> fFirst, fSecond, fThird;  // sampled points, kept to spare allocations
  std::vector<float> fBlockMax;              // the upper level's longest distances to blocks
  std::vector<double> fLongest23, fLongest13;  // a record's longest sides to its third corners
  std::vector<TExact> fExact12, fExact23, fExact13;
};
