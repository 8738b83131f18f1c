#pragma once
// Distances between the fixes of a track for the moves of a route's refinement: the ellipsoidal
// distance of each pair computed once, bounds of it from a sphere, and the closing pair of a
// triangle's first and third corners.

#include "devtool/core/TrackPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

// Ellipsoidal distances between points of the track, each computed once.
class PairDistances {
 public:
  explicit PairDistances(std::span<const TrackPointRecord> points) : fPoints(points) {}
  double operator()(int i, int j);

 private:
  std::span<const TrackPointRecord> fPoints;
  std::unordered_map<std::uint64_t, double> fCache;
};

// Bounds of the ellipsoidal distances between fixes from great circles: any ellipsoidal distance
// lies within [0.9944, 1.0046] times the great-circle distance between the same latitudes and
// longitudes on a sphere of 6371 km (the radii of curvature of WGS 84 lie between 6335.4 and
// 6399.6 km), here widened by half a metre.
class SphereBounds {
 public:
  explicit SphereBounds(std::span<const TrackPointRecord> points);
  // The great-circle distance 2 R asin(h) from the half chord h lies within [2 R h,
  // 2 R h / sqrt(1 - h²)] (asin h <= tan(asin h)): no arc sine needed.
  double Least(int i, int j) const { return 2 * kR * HalfChord(i, j) * 0.9944 - 0.5; }
  double Most(int i, int j) const {
    const double h = std::min(HalfChord(i, j), 0.999);
    return 2 * kR * h / std::sqrt(1 - h * h) * 1.0046 + 0.5;
  }
  // [m] The straight line through the sphere between two fixes: a distance of its own (the
  // triangle inequality holds), and Least is this times 0.9944 less half a metre.
  double Chord(int i, int j) const { return 2 * kR * HalfChord(i, j); }
  // The chord two fixes need at least for their ellipsoidal distance to reach distance.
  static double ChordFor(double distance) { return (distance + 0.5) / 0.9944; }
  int Count() const { return static_cast<int>(fUnit.size()); }

 private:
  static constexpr double kR = 6371000;
  double HalfChord(int i, int j) const {
    const std::array<double, 3>& a = fUnit[static_cast<std::size_t>(i)];
    const std::array<double, 3>& b = fUnit[static_cast<std::size_t>(j)];
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z) / 2;
  }
  std::vector<std::array<double, 3>> fUnit;
};

// The least ellipsoidal distance between a fix at or before one index and a fix at or after
// another: the closing pair of a triangle's first and third corners. Runs of 16 fixes and of
// 256 keep a middle fix and the longest chord from it to the others of the run, so that the
// chord between the middle fixes of two runs, less both lengths, bounds every pair of them: only
// pairs that can come below the limit are measured.
class ClosingPairs {
 public:
  explicit ClosingPairs(const SphereBounds& sphere);

  // The pair start in [s0, s1], finish in [f0, f1] with the least distance below limit: gives
  // false when none lies below it; otherwise sets limit to that distance. Pairs of runs are
  // taken nearest bound first, so that the limit falls early and most of them are never opened;
  // of equal distances the first one measured wins.
  bool Least(PairDistances& distances, int s0, int s1, int f0, int f1, double& limit, int& start,
             int& finish) const;

 private:
  static constexpr int kLevels = 2;
  static constexpr int kRun[kLevels] = {16, 256};
  struct Run {
    int middle = 0;
    double reach = 0;  // [m] the longest chord from the middle fix to one of the run
  };
  const SphereBounds& fSphere;
  std::vector<Run> fRuns[kLevels];
};
