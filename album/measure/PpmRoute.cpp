#include "album/measure/PpmRoute.h"

#include "album/measure/RouteCheck.h"
#include "album/track/GpsTrack.h"

#include <algorithm>

// ---- PPM -----------------------------------------------------------------------------------

bool TTrackMeasurerPPM::ValidCorner(double side1, double side2, double side3) const {
  const double f = side1 + side2;
  return f >= minDistanceToFind && side1 >= 0.2 * f && side2 >= 0.2 * f &&
         side3 * side3 <= side1 * side1 + side2 * side2;
}

TAreasTriPossible TTrackMeasurerPPM::CheckPPMAreas(double ml1, double xl1, double ml2, double xl2,
                                                   double ml3, double xl3,
                                                   double& maxGuaranteedDist,
                                                   double& maxPossibleDist) {
  maxGuaranteedDist = 1e9;
  maxPossibleDist = -1e9;
  int valid = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const double s1 = corner & 1 ? xl1 : ml1;
    const double s2 = corner & 2 ? xl2 : ml2;
    const double s3 = corner & 4 ? xl3 : ml3;
    if (!ValidCorner(s1, s2, s3)) continue;
    ++valid;
    maxGuaranteedDist = std::min(maxGuaranteedDist, s1 + s2);
    maxPossibleDist = std::max(maxPossibleDist, s1 + s2);
  }
  if (valid == 8) return atpAlways;
  if (valid == 0) return atpNever;
  maxGuaranteedDist = 0;
  return atpMaybe;
}

void TTrackMeasurerPPM::TestAreas(TResultRecList& res, int areasIdx, int i, int j, int k,
                                  double q) {
  const double d1 = ad.Distance(areasIdx, i, j);
  const double d2 = ad.Distance(areasIdx, j, k);
  stats.DistanceCacheCalls += 2;
  // No corner of the box scores more than both legs at their longest: a box that cannot reach
  // the minimum or the best guaranteed score would not be kept (AddAreasRecord).
  if ((d1 + q) + (d2 + q) < std::max(minDistanceToFind, res.maxGuaranteededDist)) return;
  const double d3 = ad.Distance(areasIdx, i, k);
  ++stats.DistanceCacheCalls;
  double guaranteed, possible;
  const TAreasTriPossible atp =
      CheckPPMAreas(std::max(d1 - q, 0.0), d1 + q, std::max(d2 - q, 0.0), d2 + q,
                    std::max(d3 - q, 0.0), d3 + q, guaranteed, possible);
  AddAreasRecord(res, i, j, k, atp, guaranteed, possible);
}

void TTrackMeasurerPPM::FindUpperLevelPhase(TResultRecList& res, int areasIdx) {
  res.dontCheckMaxMin = true;
  const int n = ad.AreaCount(areasIdx);
  const double q = float(2 * ad.AreaRadius(areasIdx));
  // The take-off lies in area 0: the start of every route.
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const double minLeg = 0.2 * std::max(res.maxGuaranteededDist, minDistanceToFind);
      stats.DistanceCacheCalls += 2;
      if (ad.Distance(areasIdx, 0, i) + q < minLeg) break;  // the same for every j
      if (ad.Distance(areasIdx, i, j) + q < minLeg) continue;
      TestAreas(res, areasIdx, 0, i, j, q);
    }
  }
}

void TTrackMeasurerPPM::FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec,
                                              int areasIdx, int parentAreasIdx) {
  res.dontCheckMaxMin = true;
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const int start = ad.FirstElement(parentAreasIdx, rec.i1);
  const int firstA = ad.FirstElement(parentAreasIdx, rec.i2);
  const int endA = firstA + ad.ElementCount(parentAreasIdx, rec.i2);
  const int firstB = ad.FirstElement(parentAreasIdx, rec.i3);
  const int endB = firstB + ad.ElementCount(parentAreasIdx, rec.i3);
  for (int a = std::max(firstA, start); a < endA; ++a) {
    for (int b = std::max(firstB, a); b < endB; ++b) {
      const double minLeg = 0.2 * std::max(res.maxGuaranteededDist, minDistanceToFind);
      stats.DistanceCacheCalls += 2;
      if (ad.Distance(areasIdx, start, a) + q < minLeg) break;
      if (ad.Distance(areasIdx, a, b) + q < minLeg) continue;
      TestAreas(res, areasIdx, start, a, b, q);
    }
  }
}

void TTrackMeasurerPPM::FindPointsPhase(TResultRecList& res, const TResultRec& rec, int) {
  res.dontCheckMaxMin = true;
  if (rec.maxPossibleDist <= res.maxGuaranteededDist) return;
  const int s = ad.FirstElement(0, rec.i1);
  const TMeasurePos& ps = ad.PointPos(s);
  SamplePoints(rec.i2, fSecond);
  SamplePoints(rec.i3, fThird);
  TKCoef k1, k2, k3;
  for (int a : fSecond) {
    if (a < s) continue;
    const TMeasurePos& pa = ad.PointPos(a);
    const double d1 = KDistance(stats, ps, pa, k1);
    if (d1 < 0.2 * std::max(res.maxGuaranteededDist, minDistanceToFind)) continue;
    for (int b : fThird) {
      if (b < a) continue;
      const TMeasurePos& pb = ad.PointPos(b);
      const double d2 = KDistance(stats, pa, pb, k2);
      if (d2 < 0.2 * std::max(res.maxGuaranteededDist, minDistanceToFind)) continue;
      const double d3 = KDistance(stats, ps, pb, k3);
      const double f = d1 + d2;
      if (f < minDistanceToFind || d1 < 0.2 * f || d2 < 0.2 * f || d3 * d3 > d1 * d1 + d2 * d2 ||
          f <= res.maxGuaranteededDist)
        continue;
      KeepBestPoints(res, rec, s, a, b, f);
    }
  }
}

std::unique_ptr<TGpsTrack> TTrackMeasurerPPM::CreateRoute(const TResultRecList& resPoints) {
  const TResultRec* rec = resPoints.FirstAlways();
  if (!rec) return nullptr;
  return CopyPoints({rec->i1, rec->i2, rec->i3});
}

// ---- PPM Livingstone -----------------------------------------------------------------------

bool TTrackMeasurerPPMLivingstone::ValidCorner(double side1, double side2, double side3) const {
  const double f = side1 + side2;
  return side1 >= options.PPMLivingstoneStartRadius && f >= minDistanceToFind && side2 >= 0.2 * f &&
         side3 * side3 <= side1 * side1 + side2 * side2;
}

std::unique_ptr<TGpsTrack> TTrackMeasurerPPMLivingstone::FindRoute() {
  EndPointIdx = CalcFirstPreBackIdx(track, options.PPMLivingstoneStartRadius);
  // An impossible fix lies in no area: the last possible one before it bounds the search.
  while (EndPointIdx > 0 && EndPointIdx < track.Points.Count() &&
         track.Points[EndPointIdx].impossible)
    --EndPointIdx;
  const int levels = ad.LevelCount();
  endIndexArr.assign(std::size_t(levels), -1);
  // Level by level, the area holding the element found on the level below.
  int element = EndPointIdx;
  for (int l = 0; l < levels; ++l) {
    int found = -1;
    for (int a = 0; a < ad.AreaCount(l) && found < 0; ++a) {
      const int first = ad.FirstElement(l, a);
      if (element >= first && element < first + ad.ElementCount(l, a)) found = a;
    }
    if (found < 0) {
      // The return lies outside the flown part: the bounds of the search are unknown.
      stats.Info.append("endIndexArr[" + QString::number(l) + "]=none");
      return nullptr;
    }
    endIndexArr[std::size_t(l)] = found;
    stats.Info.append("endIndexArr[" + QString::number(l) + "]=" + QString::number(found));
    element = found;
  }
  return TTrackMeasurer::FindRoute();
}

void TTrackMeasurerPPMLivingstone::FindUpperLevelPhase(TResultRecList& res, int areasIdx) {
  res.dontCheckMaxMin = true;
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const int bound = endIndexArr[std::size_t(areasIdx)];
  for (int i = 0; i <= bound; ++i)
    for (int j = i; j <= bound; ++j)
      TestAreas(res, areasIdx, 0, i, j, q);
}

void TTrackMeasurerPPMLivingstone::FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec,
                                                         int areasIdx, int parentAreasIdx) {
  res.dontCheckMaxMin = true;
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const int bound = endIndexArr[std::size_t(areasIdx)];
  const int start = ad.FirstElement(parentAreasIdx, rec.i1);
  const int firstA = ad.FirstElement(parentAreasIdx, rec.i2);
  const int endA = std::min(firstA + ad.ElementCount(parentAreasIdx, rec.i2), bound + 1);
  const int firstB = ad.FirstElement(parentAreasIdx, rec.i3);
  const int endB = std::min(firstB + ad.ElementCount(parentAreasIdx, rec.i3), bound + 1);
  for (int a = std::max(firstA, start); a < endA; ++a)
    for (int b = std::max(firstB, a); b < endB; ++b)
      TestAreas(res, areasIdx, start, a, b, q);
}

void TTrackMeasurerPPMLivingstone::FindPointsPhase(TResultRecList& res, const TResultRec& rec,
                                                   int) {
  res.dontCheckMaxMin = true;
  if (rec.maxPossibleDist <= res.maxGuaranteededDist) return;
  const int s = ad.FirstElement(0, rec.i1);
  const TMeasurePos& ps = ad.PointPos(s);
  const double startRadius = options.PPMLivingstoneStartRadius;
  SamplePoints(rec.i2, fSecond);
  SamplePoints(rec.i3, fThird);
  TKCoef k1, k2, k3;
  for (int a : fSecond) {
    if (a < s || a > EndPointIdx) continue;
    const TMeasurePos& pa = ad.PointPos(a);
    const double d1 = KDistance(stats, ps, pa, k1);
    for (int b : fThird) {
      if (b < a || b > EndPointIdx) continue;
      const TMeasurePos& pb = ad.PointPos(b);
      const double d2 = KDistance(stats, pa, pb, k2);
      const double d3 = KDistance(stats, ps, pb, k3);
      const double f = d1 + d2;
      if (f < minDistanceToFind || d1 < startRadius || d2 < 0.2 * f ||
          d3 * d3 > d1 * d1 + d2 * d2 || f <= res.maxGuaranteededDist)
        continue;
      KeepBestPoints(res, rec, s, a, b, f);
    }
  }
}
