/*
 * Builds the distance tables the flight searches read. BuildFlightTables cuts the track down to at
 * most kMaxReducedPoints indices, projects the kept points onto a plane about the middle of the
 * track's longitude range, and passes them to FillFlightTables. FillFlightTables runs its passes
 * in a fixed order, because each later pass reads what an earlier one wrote: the row copy of all
 * pair distances with each point's farthest later point, then the column copy with the farthest
 * earlier point, then the longest last legs, then the per-block extremes, then, when asked, the
 * closing table. Both functions give 0, -1 when control halts them, or -2 when an allocation
 * throws.
 */
#include "devtool/analysis/FlightTables.h"

#include "devtool/core/Semicircles.h"

#include <algorithm>
#include <cmath>
#include <exception>

std::vector<int> ReducedIndices(int count) {
  std::vector<int> kept;
  if (count <= 0) return kept;
  if (count <= kMaxReducedPoints) {
    kept.resize(count);
    for (int i = 0; i < count; ++i)
      kept[i] = i;
    return kept;
  }
  kept.reserve(kMaxReducedPoints);
  // Starting at count makes point 0 the first one kept. After that the accumulator stays below
  // count, so each step keeps at most one point, and exactly kMaxReducedPoints are kept in all.
  // For count 4000 the first kept indices are 0, 2 and 4.
  std::int64_t accumulator = count;
  for (int j = 0; j < count; ++j) {
    accumulator += kMaxReducedPoints - 1;
    if (accumulator >= count) {
      kept.push_back(j);
      accumulator -= count;
    }
  }
  return kept;
}

std::int64_t TableUnits(int n) {
  // The 64-bit cast keeps the products from overflowing. For n = 2000 this gives 2001000 entries,
  // which is 20 units; TripleUnits gives 1331334000 triples, which is 1331 units.
  return static_cast<std::int64_t>(n) * (n + 1) / 2 / 100000;
}

std::int64_t TripleUnits(int n) {
  return static_cast<std::int64_t>(n) * (n - 1) * (n - 2) / 6 / 1000000;
}

int BuildFlightTables(std::span<const TrackPointRecord> points, bool withClosing,
                      const SearchControl& control, FlightTables& t) {
  // Resetting first means an empty track or a failure leaves no stale tables behind.
  t = FlightTables{};
  try {
    t.original = ReducedIndices(static_cast<int>(points.size()));
    const int n = t.n = static_cast<int>(t.original.size());
    // An empty track gives 0 with empty tables, and FillFlightTables is never called.
    if (n == 0) return 0;

    // The longitude range is taken over every point, not only the kept ones.
    std::int32_t west = points[0].longitude, east = points[0].longitude;
    for (const TrackPointRecord& p : points) {
      west = std::min(west, p.longitude);
      east = std::max(east, p.longitude);
    }
    const double centralMeridian = (SemicirclesToRadians(west) + SemicirclesToRadians(east)) / 2;
    t.plane.resize(n);
    for (int i = 0; i < n; ++i) {
      const TrackPointRecord& p = points[t.original[i]];
      t.plane[i] = TransverseMercator(SemicirclesToRadians(p.latitude),
                                      SemicirclesToRadians(p.longitude), centralMeridian);
    }
  } catch (const std::exception&) {  // out of memory
    t = FlightTables{};
    return -2;
  }
  return FillFlightTables(t, withClosing, control);
}

int FillFlightTables(FlightTables& t, bool withClosing, const SearchControl& control) {
  try {
    const int n = t.n = static_cast<int>(t.plane.size());
    // When plane was filled directly and original does not match its size, the reduced points are
    // treated as the original ones and original becomes the identity.
    if (t.original.size() != t.plane.size()) {
      t.original.resize(n);
      for (int i = 0; i < n; ++i)
        t.original[i] = i;
    }
    // Each triangular table holds the diagonal too: 2001000 entries for n = 2000.
    const std::size_t entries = static_cast<std::size_t>(n) * (n + 1) / 2;
    t.rowStart.resize(n);
    t.dist.resize(entries);
    t.columns.resize(entries);
    t.lastLegMax.resize(entries);
    t.forward.assign(n, TableExtreme{});
    t.backward.assign(n, TableExtreme{});
    // Rows of the upper triangle, then its columns with the same arithmetic (d(i, j) is
    // computed from i to j either way), so that both copies hold the same whole metres and both
    // are written in order.
    auto metres = [](PlanePoint a, PlanePoint b) {
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double m = std::min(std::sqrt(dx * dx + dy * dy), double{kMaxTableDistance});
      // Rounded half up (the distance is not negative); exact, and cheaper than std::round.
      const std::int32_t whole = static_cast<std::int32_t>(m);
      // Truncating and then adding one for a fraction of at least 0.5 rounds half up: 12.5 becomes
      // 13 and 12.49 becomes 12.
      return whole + (m - whole >= 0.5);
    };
    std::size_t start = 0;
    std::int64_t done = 0;
    for (int i = 0; i < n; ++i) {
      if (control.Halted()) return -1;
      t.rowStart[i] = start;
      std::int32_t* row = &t.dist[start];
      const PlanePoint a = t.plane[i];
      TableExtreme& forward = t.forward[i];
      row[0] = 0;
      for (int j = i + 1; j < n; ++j) {
        const std::int32_t d = row[j - i] = metres(a, t.plane[j]);
        // A strictly greater distance is needed to replace the current best, so the first of
        // equally far points is kept.
        if (forward.index < 0 || d > forward.distance) forward = {d, j};
      }
      start += n - i;
      // Progress is measured on the running total, so rows shorter than 100000 entries still add
      // up: a unit is reported whenever the total passes another multiple of 100000.
      const std::int64_t before = done / 100000;
      done += n - i;
      control.AddUnits(done / 100000 - before);
    }
    for (int j = 0; j < n; ++j) {
      if (control.Halted()) return -1;
      // Column j starts at j(j+1)/2 and holds the j + 1 entries d(0, j) to d(j, j).
      std::int32_t* column = &t.columns[FlightTables::ColumnStart(j)];
      const PlanePoint b = t.plane[j];
      TableExtreme& backward = t.backward[j];
      for (int i = 0; i < j; ++i) {
        const std::int32_t d = column[i] = metres(t.plane[i], b);
        if (backward.index < 0 || d > backward.distance) backward = {d, i};
      }
      column[j] = 0;
    }
    // Longest last legs, from the last row up: row i takes row i + 1 and d(i + 1, k).
    for (int i = n - 1; i >= 0; --i) {
      // The base pointer is shifted back by i so that row[k] can be indexed by k directly; the
      // same is done for next and below.
      std::int32_t* row = &t.lastLegMax[t.rowStart[i]] - i;  // row[k] for k > i
      const std::int32_t* next = i + 1 < n ? &t.dist[t.rowStart[i + 1]] - (i + 1) : nullptr;
      const std::int32_t* below = i + 1 < n ? &t.lastLegMax[t.rowStart[i + 1]] - (i + 1) : nullptr;
      row[i] = 0;
      if (i + 1 < n) row[i + 1] = 0;
      for (int k = i + 2; k < n; ++k)
        row[k] = std::max(next[k], k > i + 2 ? below[k] : 0);
    }

    // The nearest and farthest distance of each point to each block of kBlock points.
    t.blocks = (n + FlightTables::kBlock - 1) / FlightTables::kBlock;
    // With n = 70 there are 3 blocks of 32, 32 and 6 points.
    t.blockMax.assign(static_cast<std::size_t>(n) * t.blocks, 0);
    t.blockMin.assign(static_cast<std::size_t>(n) * t.blocks, kMaxTableDistance);
    for (int p = 0; p < n; ++p) {
      std::int32_t* most = &t.blockMax[static_cast<std::size_t>(p) * t.blocks];
      std::int32_t* least = &t.blockMin[static_cast<std::size_t>(p) * t.blocks];
      const std::int32_t* column = &t.columns[FlightTables::ColumnStart(p)];  // b < p
      // The row part starts at b = p with distance 0, so the block holding p always has a least
      // distance of 0.
      const std::int32_t* row = &t.dist[t.rowStart[p]] - p;                   // b >= p
      for (int k = 0; k < t.blocks; ++k) {
        const int lo = k * FlightTables::kBlock, hi = std::min(n, lo + FlightTables::kBlock);
        std::int32_t high = 0, low = kMaxTableDistance;
        for (int b = lo; b < std::min(hi, p); ++b) {
          high = std::max(high, column[b]);
          low = std::min(low, column[b]);
        }
        for (int b = std::max(lo, p); b < hi; ++b) {
          high = std::max(high, row[b]);
          low = std::min(low, row[b]);
        }
        most[k] = high;
        least[k] = low;
      }
    }

    if (withClosing) {
      t.closing.resize(entries);
      t.closingPair.resize(entries);
      // Rows go upward in i and columns go downward in k, so Closing(i, k + 1) and Closing(i - 1,
      // k) are already written. The least value over s <= i and f >= k is then the smallest of
      // d(i, k) and those two entries. On a tie d(i, k) wins, then (i, k + 1). Indices below 2000
      // fit the 16-bit halves of the packed pair.
      for (int i = 0; i < n; ++i) {
        if (control.Halted()) return -1;
        const std::size_t row = t.rowStart[i];
        const std::size_t above = i > 0 ? t.rowStart[i - 1] : 0;
        for (int k = n - 1; k > i; --k) {
          std::int32_t best = t.dist[row + (k - i)];
          std::uint32_t pair = static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(k);
          if (k + 1 < n && t.closing[row + (k + 1 - i)] < best) {
            best = t.closing[row + (k + 1 - i)];
            pair = t.closingPair[row + (k + 1 - i)];
          }
          if (i > 0 && t.closing[above + (k - i + 1)] < best) {
            best = t.closing[above + (k - i + 1)];
            pair = t.closingPair[above + (k - i + 1)];
          }
          t.closing[row + (k - i)] = best;
          t.closingPair[row + (k - i)] = pair;
        }
      }
    }
    return 0;
  } catch (const std::exception&) {  // out of memory
    t = FlightTables{};
    return -2;
  }
}
