#include "album/measure/OpenDistance.h"

#include "album/track/GpsTrack.h"

#include <algorithm>

void TTrackMeasurerOD::TestPair(TResultRecList& res, int areasIdx, int i, int j, double q) {
  const double d = ad.Distance(areasIdx, i, j);
  ++stats.DistanceCacheCalls;
  const double e = d + q;
  if (e >= minDistanceToFind && e >= res.maxGuaranteededDist) {
    TResultRec rec;
    rec.i1 = i;
    rec.i2 = j;
    rec.maxGuaranteedDist = float(std::max(d - q, 0.0));
    rec.maxPossibleDist = float(e);
    rec.atp = atpAlways;
    res.AddRec(rec);
  }
}

void TTrackMeasurerOD::FindUpperLevelPhase(TResultRecList& res, int areasIdx) {
  const int n = ad.AreaCount(areasIdx);
  const double q = float(2 * ad.AreaRadius(areasIdx));
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      TestPair(res, areasIdx, i, j, q);
}

void TTrackMeasurerOD::FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec,
                                             int areasIdx, int parentAreasIdx) {
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const int firstA = ad.FirstElement(parentAreasIdx, rec.i1);
  const int endA = firstA + ad.ElementCount(parentAreasIdx, rec.i1);
  const int firstB = ad.FirstElement(parentAreasIdx, rec.i2);
  const int endB = firstB + ad.ElementCount(parentAreasIdx, rec.i2);
  for (int a = firstA; a < endA; ++a)
    for (int b = std::max(firstB, a); b < endB; ++b)
      TestPair(res, areasIdx, a, b, q);
}

void TTrackMeasurerOD::FindPointsPhase(TResultRecList& res, const TResultRec& rec, int) {
  if (rec.maxPossibleDist <= res.maxGuaranteededDist) return;
  SamplePoints(rec.i1, fFirst);
  SamplePoints(rec.i2, fSecond);
  for (int a : fFirst) {
    const TMeasurePos& pa = ad.PointPos(a);
    for (int b : fSecond) {
      if (b < a) continue;
      ++stats.AccurateDistanceCalls;
      const double d = VincentyDistance(pa.geo, ad.PointPos(b).geo);
      if (d >= minDistanceToFind && d > res.maxGuaranteededDist) {
        if (res.IsEmpty()) {
          TResultRec best;
          best.maxPossibleDist = best.maxGuaranteedDist = float(d);
          best.atp = atpAlways;
          res.AddRec(best);
        }
        res.maxGuaranteededDist = d;
        res[0].i1 = a;
        res[0].i2 = b;
        res[0].maxPossibleDist = res[0].maxGuaranteedDist = float(d);
      }
    }
  }
}

std::unique_ptr<TGpsTrack> TTrackMeasurerOD::CreateRoute(const TResultRecList& resPoints) {
  const TResultRec* rec = resPoints.FirstAlways();
  if (!rec) return nullptr;
  return CopyPoints({rec->i1, rec->i2});
}
