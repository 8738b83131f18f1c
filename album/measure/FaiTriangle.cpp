#include "album/measure/FaiTriangle.h"

#include "album/track/GpsTrack.h"

#include <algorithm>
#include <cmath>

namespace {

bool Planar(const TKCoef& k) {
  return k.kx > 1e-4 && k.ky > 1e-4;
}

// The planar distance KDistance gives with set coefficients, not counted.
double PlanarDistance(const TMeasurePos& a, const TMeasurePos& b, const TKCoef& k) {
  const double x = k.kx * (a.longitude - b.longitude);
  const double y = k.ky * (a.latitude - b.latitude);
  return std::sqrt(x * x + y * y);
}

// Whether [a, b] and [c, e] overlap as the box test sees it.
bool Overlap(double a, double b, double c, double e) {
  return (a >= c && a <= e) || (b >= c && b <= e) || (a < c && b > e);
}

}  // namespace

double TTrackMeasurerFaiTriangle::SideShare() {
  double& p = options.FAITriangleSmalestSidePercent;
  if (1 - 2 * p < p) p = 0.28;
  return p;
}

TAreasTriPossible TTrackMeasurerFaiTriangle::CheckFaiTriAreas(
    double ml1, double xl1, double ml2, double xl2, double ml3, double xl3,
    double& maxGuaranteedDist, double& maxPossibleDist, double minUndershot, double maxUndershot) {
  ++stats.CheckFaiTriAreasCalls;
  maxGuaranteedDist = 1e9;
  maxPossibleDist = -1e9;
  const double p = SideShare();
  const double c = 1 - 2 * p;  // the largest share a side can have

  int valid = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const double s1 = corner & 1 ? xl1 : ml1;
    const double s2 = corner & 2 ? xl2 : ml2;
    const double s3 = corner & 4 ? xl3 : ml3;
    const double perimeter = s1 + s2 + s3;
    const double minSide = p * perimeter;
    if (perimeter >= minDistanceToFind && s1 >= minSide && s2 >= minSide && s3 >= minSide) {
      ++valid;
      maxGuaranteedDist = std::min(maxGuaranteedDist, std::max(0.0, perimeter - maxUndershot));
      maxPossibleDist = std::max(maxPossibleDist, std::max(0.0, perimeter - minUndershot));
    }
  }

  TAreasTriPossible result;
  if (valid == 8) {
    result = atpAlways;
  } else if (valid > 0) {
    result = atpMaybe;
  } else {
    // No corner is valid, but valid triangles may still lie inside the box.
    const double lo = p / c, hi = c / p;
    if (Overlap(ml1 * lo, xl1 * hi, ml2, xl2) && Overlap(ml1 * lo, xl1 * hi, ml3, xl3) &&
        Overlap(ml2 * lo, xl2 * hi, ml3, xl3)) {
      result = atpMaybe;
      maxGuaranteedDist = 0;
      maxPossibleDist = std::max(0.0, xl1 + xl2 + xl3 - minUndershot);
    } else {
      result = atpNever;
    }
  }

  // The gap may be at most a fifth of the perimeter.
  if (result != atpNever) {
    if (0.2 * (xl1 + xl2 + xl3) < minUndershot)
      result = atpNever;
    else if (!(result == atpAlways && 0.2 * (ml1 + ml2 + ml3) > maxUndershot))
      result = atpMaybe;
  }
  return result;
}

void TTrackMeasurerFaiTriangle::TestThirdCorners(TResultRecList& res, int areasIdx, int i, int j,
                                                 double dij, int firstK, int endK, double q,
                                                 double minSide) {
  for (int k = firstK; k < endK; ++k) {
    const double djk = ad.Distance(areasIdx, j, k);
    ++stats.DistanceCacheCalls;
    if (djk + q < minSide) continue;
    const double gap = ad.GetMinUndershotAreas(areasIdx, i, k);
    const double dik = ad.Distance(areasIdx, i, k);
    ++stats.DistanceCacheCalls;
    // Boxes whose longest perimeter cannot make a record are left out before the corner
    // tests: below the minimum, a gap above a fifth of it, or no chance of reaching the best
    // guaranteed distance (CheckFaiTriAreas would give atpNever or a possible distance below
    // both).
    const double longest = (dij + q) + (djk + q) + (dik + q);
    const double minUndershot = std::max(gap - q, 0.0);
    if (longest < minDistanceToFind || 0.2 * longest < minUndershot ||
        std::max(0.0, longest - minUndershot) < res.maxGuaranteededDist) {
      ++stats.CheckFaiTriAreasCalls;
      continue;
    }
    double guaranteed, possible;
    const TAreasTriPossible atp = CheckFaiTriAreas(
        std::max(dij - q, 0.0), dij + q, std::max(djk - q, 0.0), djk + q, std::max(dik - q, 0.0),
        dik + q, guaranteed, possible, std::max(gap - q, 0.0), gap + q);
    AddAreasRecord(res, i, j, k, atp, guaranteed, possible);
  }
}

void TTrackMeasurerFaiTriangle::TestTriangles(TResultRecList& res, int areasIdx, int i, int firstJ,
                                              int endJ, int firstK, int endK, double q,
                                              double minSide) {
  for (int j = std::max(firstJ, i); j < endJ; ++j) {
    const double dij = ad.Distance(areasIdx, i, j);
    ++stats.DistanceCacheCalls;
    if (dij + q < minSide) continue;
    TestThirdCorners(res, areasIdx, i, j, dij, std::max(firstK, j), endK, q, minSide);
  }
}

void TTrackMeasurerFaiTriangle::FindUpperLevelPhase(TResultRecList& res, int areasIdx) {
  const int n = ad.AreaCount(areasIdx);
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const double minSide = SideShare() * std::max(res.maxGuaranteededDist, minDistanceToFind);
  // Every triple of areas, but the third corners go by blocks of consecutive areas: the longest
  // distances from the first and second corner to a block, and the least closing distance of
  // its first area (the closing bound only grows along the track), bound every box of the
  // block; a block none of whose boxes could pass the tests of TestThirdCorners is skipped as a
  // whole. The records are those of the plain walk over every triple, in the same order.
  constexpr int kBlock = 16;
  const int blocks = (n + kBlock - 1) / kBlock;
  fBlockMax.assign(std::size_t(n) * std::size_t(blocks), 0.0f);
  for (int a = 0; a < n; ++a) {
    float* row = fBlockMax.data() + std::size_t(a) * std::size_t(blocks);
    for (int c = 0; c < n; ++c)
      row[c / kBlock] = std::max(row[c / kBlock], ad.Distance(areasIdx, a, c));
  }
  for (int i = 0; i < n; ++i) {
    const float* fromI = fBlockMax.data() + std::size_t(i) * std::size_t(blocks);
    for (int j = i; j < n; ++j) {
      const double dij = ad.Distance(areasIdx, i, j);
      ++stats.DistanceCacheCalls;
      if (dij + q < minSide) continue;
      const float* fromJ = fBlockMax.data() + std::size_t(j) * std::size_t(blocks);
      for (int k = j; k < n;) {
        const int block = k / kBlock;
        const int end = std::min(n, (block + 1) * kBlock);
        const double djk = fromJ[block], dik = fromI[block];
        const double longest = (dij + q) + (djk + q) + (dik + q);
        const double minUndershot = std::max(double(ad.MinLine(areasIdx, i, k)) - q, 0.0);
        if (!(djk + q < minSide || longest < minDistanceToFind || 0.2 * longest < minUndershot ||
              std::max(0.0, longest - minUndershot) < res.maxGuaranteededDist))
          TestThirdCorners(res, areasIdx, i, j, dij, k, end, q, minSide);
        k = end;
      }
    }
  }
}

void TTrackMeasurerFaiTriangle::FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec,
                                                      int areasIdx, int parentAreasIdx) {
  const double q = float(2 * ad.AreaRadius(areasIdx));
  const double minSide = SideShare() * std::max(res.maxGuaranteededDist, minDistanceToFind);
  const int firstI = ad.FirstElement(parentAreasIdx, rec.i1);
  const int endI = firstI + ad.ElementCount(parentAreasIdx, rec.i1);
  const int firstJ = ad.FirstElement(parentAreasIdx, rec.i2);
  const int endJ = firstJ + ad.ElementCount(parentAreasIdx, rec.i2);
  const int firstK = ad.FirstElement(parentAreasIdx, rec.i3);
  const int endK = firstK + ad.ElementCount(parentAreasIdx, rec.i3);
  for (int i = firstI; i < endI; ++i)
    TestTriangles(res, areasIdx, i, firstJ, endJ, firstK, endK, q, minSide);
}

double TTrackMeasurerFaiTriangle::Side(const TMeasurePos& a, const TMeasurePos& b, TKCoef& k,
                                       TExact& exact) {
  if (k.kx > 1e-4 && k.ky > 1e-4) return KDistance(stats, a, b, k);
  if (!exact.known) {
    exact.r = VincentyInverse(a.geo, b.geo);
    exact.known = true;
  }
  return KDistanceAccurateOrLocal(stats, a, b, exact.r, k);
}

void TTrackMeasurerFaiTriangle::FindPointsPhase(TResultRecList& res, const TResultRec& rec, int) {
  if (rec.maxPossibleDist <= res.maxGuaranteededDist) return;
  const double gap = ad.GetMinUndershotAreas(0, rec.i1, rec.i3);
  const double p = SideShare();
  const double minSide = p * std::max(res.maxGuaranteededDist, minDistanceToFind);
  TKCoef k12, k23, k13;
  const qint64 accurate0 = stats.AccurateDistanceCalls;
  SamplePoints(rec.i1, fFirst);
  SamplePoints(rec.i2, fSecond);
  SamplePoints(rec.i3, fThird);
  const std::size_t na = fFirst.size(), nb = fSecond.size(), nc = fThird.size();
  fExact12.assign(na * nb, TExact{});
  fExact23.assign(nb * nc, TExact{});
  fExact13.assign(na * nc, TExact{});
  bool bounded = false;
  for (std::size_t ia = 0; ia < na; ++ia) {
    const int a = fFirst[ia];
    const TMeasurePos& pa = ad.PointPos(a);
    for (std::size_t ib = 0; ib < nb; ++ib) {
      const int b = fSecond[ib];
      if (b < a) continue;
      const TMeasurePos& pb = ad.PointPos(b);
      const double d12 = Side(pa, pb, k12, fExact12[ia * nb + ib]);
      if (d12 < minSide) continue;
      // Once the three pairs of coefficients are set, the sides to the third corners are planar
      // and fixed: their longest from each first and second corner bound the pair's triangles,
      // and a pair that cannot beat the best is passed over as its third corners would be (no
      // more ellipsoidal distance comes that could raise the minimum).
      if (!bounded && Planar(k12) && Planar(k23) && Planar(k13) &&
          stats.AccurateDistanceCalls - accurate0 <= 3) {
        fLongest23.assign(nb, 0);
        fLongest13.assign(na, 0);
        for (std::size_t jc = 0; jc < nc; ++jc) {
          const TMeasurePos& pc = ad.PointPos(fThird[jc]);
          for (std::size_t jb = 0; jb < nb; ++jb)
            fLongest23[jb] = std::max(fLongest23[jb], PlanarDistance(ad.PointPos(fSecond[jb]), pc, k23));
          for (std::size_t ja = 0; ja < na; ++ja)
            fLongest13[ja] = std::max(fLongest13[ja], PlanarDistance(ad.PointPos(fFirst[ja]), pc, k13));
        }
        bounded = true;
      }
      if (bounded && d12 + fLongest23[ib] + fLongest13[ia] - gap <= res.maxGuaranteededDist)
        continue;
      for (std::size_t ic = 0; ic < nc; ++ic) {
        const int c = fThird[ic];
        if (c < b) continue;
        // Where the coefficients keep failing, the minimum creeps up to bound the work.
        if (stats.AccurateDistanceCalls - accurate0 > 3) minDistanceToFind += 0.001;
        const TMeasurePos& pc = ad.PointPos(c);
        const double d23 = Side(pb, pc, k23, fExact23[ib * nc + ic]);
        if (d23 < minSide) continue;
        const double d13 = Side(pa, pc, k13, fExact13[ia * nc + ic]);
        const double perimeter = d12 + d23 + d13;
        if (perimeter < minDistanceToFind) continue;
        const double side = p * perimeter;
        if (d12 < side || d23 < side || d13 < side) continue;
        const double score = perimeter - gap;
        if (score > res.maxGuaranteededDist) KeepBestPoints(res, rec, a, b, c, score);
      }
    }
  }
}

std::unique_ptr<TGpsTrack> TTrackMeasurerFaiTriangle::CreateRoute(const TResultRecList& resPoints) {
  const TResultRec* rec = resPoints.FirstAlways();
  if (!rec) return nullptr;
  const int areas = ad.AreaCount(0);
  const double r0 = ad.AreaRadius(0);
  const double g = ad.MinLine(0, rec->i5, rec->i6);
  double best = 1e7;
  // Without any pair (only possible with positions that are not numbers) the turn points
  // themselves close the triangle: every route point stays inside the flown part.
  int start = rec->i1, finish = rec->i3;
  TKCoef k;
  for (int s = rec->i5; s >= 0; --s)
    for (int f = rec->i6; f < areas; ++f) {
      ++stats.DistanceCacheCalls;
      if (g + r0 < ad.Distance(0, s, f)) continue;
      const int firstU = ad.FirstElement(0, s);
      const int endU = std::min(firstU + ad.ElementCount(0, s), rec->i1 + 1);
      const int firstV = ad.FirstElement(0, f);
      const int endV = firstV + ad.ElementCount(0, f);
      for (int u = firstU; u < endU; ++u) {
        k.kx = -10;
        const TMeasurePos& pu = ad.PointPos(u);
        for (int v = std::max(firstV, rec->i3); v < endV; ++v) {
          const TMeasurePos& pv = ad.PointPos(v);
          const double d = k.kx > 1e-4 && k.ky > 1e-4
                               ? KDistance(stats, pu, pv, k)
                               : KDistanceAccurateOrLocal(stats, pu, pv,
                                                          VincentyInverse(pu.geo, pv.geo), k);
          if (d < best) {
            best = d;
            start = u;
            finish = v;
          }
        }
      }
    }
  return CopyPoints({start, rec->i1, rec->i2, rec->i3, finish});
}
