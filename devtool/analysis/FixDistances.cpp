#include "devtool/analysis/FixDistances.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"

#include <algorithm>
#include <cmath>
#include <utility>

double PairDistances::operator()(int i, int j) {
  if (i > j) std::swap(i, j);
  const std::uint64_t key = static_cast<std::uint64_t>(i) << 32 | static_cast<std::uint32_t>(j);
  const auto [it, added] = fCache.try_emplace(key, 0.0);
  if (added) it->second = EllipsoidDistance(fPoints[i], fPoints[j]);
  return it->second;
}

SphereBounds::SphereBounds(std::span<const TrackPointRecord> points) : fUnit(points.size()) {
  for (std::size_t p = 0; p < points.size(); ++p) {
    const double lat = SemicirclesToRadians(points[p].latitude);
    const double lon = SemicirclesToRadians(points[p].longitude);
    fUnit[p] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
  }
}

ClosingPairs::ClosingPairs(const SphereBounds& sphere) : fSphere(sphere) {
  for (int level = 0; level < kLevels; ++level) {
    const int size = kRun[level];
    for (int first = 0; first < sphere.Count(); first += size) {
      const int last = std::min(sphere.Count(), first + size) - 1;
      Run run{(first + last) / 2, 0};
      for (int i = first; i <= last; ++i)
        run.reach = std::max(run.reach, sphere.Chord(run.middle, i));
      fRuns[level].push_back(run);
    }
  }
}

bool ClosingPairs::Least(PairDistances& distances, int s0, int s1, int f0, int f1, double& limit,
                         int& start, int& finish) const {
  bool found = false;
  double chord = SphereBounds::ChordFor(limit);
  struct Pair {
    double bound;
    int s, f;
    bool operator<(const Pair& o) const {
      return bound < o.bound || (bound == o.bound && (s < o.s || (s == o.s && f < o.f)));
    }
  };
  auto gather = [&](int level, int a0, int a1, int b0, int b1, std::vector<Pair>& out) {
    out.clear();
    for (int s = a0; s <= a1; ++s)
      for (int f = b0; f <= b1; ++f) {
        const Run& p = fRuns[level][static_cast<std::size_t>(s)];
        const Run& q = fRuns[level][static_cast<std::size_t>(f)];
        const double bound = fSphere.Chord(p.middle, q.middle) - p.reach - q.reach;
        if (bound < chord) out.push_back({bound, s, f});
      }
    std::sort(out.begin(), out.end());
  };
  std::vector<Pair> outer, inner;
  gather(1, s0 / kRun[1], s1 / kRun[1], f0 / kRun[1], f1 / kRun[1], outer);
  const int sub = kRun[1] / kRun[0];
  for (const Pair& big : outer) {
    if (big.bound >= chord) break;
    gather(0, std::max(big.s * sub, s0 / kRun[0]), std::min(big.s * sub + sub - 1, s1 / kRun[0]),
           std::max(big.f * sub, f0 / kRun[0]), std::min(big.f * sub + sub - 1, f1 / kRun[0]),
           inner);
    for (const Pair& small : inner) {
      if (small.bound >= chord) break;
      const Run& q = fRuns[0][static_cast<std::size_t>(small.f)];
      const int i1 = std::min(small.s * kRun[0] + kRun[0] - 1, s1);
      const int k0 = std::max(small.f * kRun[0], f0);
      const int k1 = std::min(small.f * kRun[0] + kRun[0] - 1, f1);
      for (int i = std::max(small.s * kRun[0], s0); i <= i1; ++i) {
        if (fSphere.Chord(i, q.middle) - q.reach >= chord) continue;
        for (int k = k0; k <= k1; ++k) {
          if (fSphere.Chord(i, k) >= chord) continue;
          const double d = distances(i, k);
          if (d >= limit) continue;
          limit = d;
          chord = SphereBounds::ChordFor(limit);
          start = i;
          finish = k;
          found = true;
        }
      }
    }
  }
  return found;
}
