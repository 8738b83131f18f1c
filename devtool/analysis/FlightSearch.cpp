#include "devtool/analysis/FlightSearch.h"

#include <algorithm>
#include <climits>

namespace {

using Table = FlightTables;

// The largest x[b] + y[b] over b < length.
std::int32_t MaxSum(const std::int32_t* __restrict x, const std::int32_t* __restrict y,
                    int length) {
  std::int32_t best = INT32_MIN;
  for (int b = 0; b < length; ++b)
    best = std::max(best, x[b] + y[b]);
  return best;
}

// The last b with x[b] + y[b] == value.
int LastWithSum(const std::int32_t* x, const std::int32_t* y, int length, std::int32_t value) {
  for (int b = length - 1; b >= 0; --b)
    if (x[b] + y[b] == value) return b;
  return -1;
}

// The FAI test of a triangle with legs x, y, z and perimeter p: every leg at least 7/25 of p
// (slack 0) or at least p x 7 / 25 in integer division (slack 24).
inline bool FaiLegs(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t p, int slack) {
  const std::int32_t t = 7 * p;
  return (25 * x + slack >= t) & (25 * y + slack >= t) & (25 * z + slack >= t);
}

// The largest s = x[b] + y[b] over the b that make an FAI triangle with the third leg z and
// with s > sLow; -1 when there is none.
std::int32_t MaxFaiSum(const std::int32_t* __restrict x, const std::int32_t* __restrict y,
                       int length, std::int32_t z, int slack, std::int32_t sLow) {
  std::int32_t best = -1;
  for (int b = 0; b < length; ++b) {
    const std::int32_t s = x[b] + y[b];
    const bool ok = FaiLegs(x[b], y[b], z, s + z, slack) & (s > sLow);
    best = std::max(best, ok ? s : std::int32_t{-1});
  }
  return best;
}

int LastFaiWithSum(const std::int32_t* x, const std::int32_t* y, int length, std::int32_t z,
                   int slack, std::int32_t value) {
  for (int b = length - 1; b >= 0; --b)
    if (x[b] + y[b] == value && FaiLegs(x[b], y[b], z, value + z, slack)) return b;
  return -1;
}

// The middle points b of a pair (a, c): d(a, b) at x[b], d(b, c) at y[b], and the block bounds of
// both ends.
struct Middle {
  const std::int32_t* x;
  const std::int32_t* y;
  const std::int32_t* maxA;
  const std::int32_t* minA;
  const std::int32_t* maxC;
  const std::int32_t* minC;
  int first, last;  // b runs from first to last

  Middle(const Table& t, int a, int c)
      : x(&t.dist[t.rowStart[a]] - a),
        y(&t.columns[FlightTables::ColumnStart(c)]),
        maxA(&t.blockMax[static_cast<std::size_t>(a) * t.blocks]),
        minA(&t.blockMin[static_cast<std::size_t>(a) * t.blocks]),
        maxC(&t.blockMax[static_cast<std::size_t>(c) * t.blocks]),
        minC(&t.blockMin[static_cast<std::size_t>(c) * t.blocks]),
        first(a + 1),
        last(c - 1) {}
};

constexpr int kBlock = FlightTables::kBlock;

// Blocks are first screened all at once (a loop the compiler turns into vector code), then the
// ones that pass are checked again against the best found so far and scanned point by point.
constexpr int kScreen = 64;  // blocks screened per round

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// The greatest s = d(a, b) + d(b, c) of at least need, and the last b giving it; blocks whose
// bound stays below need (or below the best found so far) are skipped. False when no b reaches
// need.
bool BestSum(const Middle& m, std::int64_t need, std::int32_t& bestS, int& bestB) {
  bestB = -1;
  std::int32_t threshold = Clamp32(need);
  const int firstBlock = m.first / kBlock, lastBlock = m.last / kBlock;
  for (int k0 = firstBlock; k0 <= lastBlock; k0 += kScreen) {
    const int count = std::min(kScreen, lastBlock - k0 + 1);
    std::int32_t pass[kScreen];
    const std::int32_t* __restrict maxA = m.maxA + k0;
    const std::int32_t* __restrict maxC = m.maxC + k0;
    for (int i = 0; i < count; ++i)
      pass[i] = maxA[i] + maxC[i] >= threshold;
    for (int i = 0; i < count; ++i) {
      if (!pass[i] || maxA[i] + maxC[i] < threshold) continue;
      const int k = k0 + i;
      const int lo = std::max(m.first, k * kBlock), hi = std::min(m.last, k * kBlock + kBlock - 1);
      const std::int32_t s = MaxSum(m.x + lo, m.y + lo, hi - lo + 1);
      if (s < threshold) continue;
      bestS = s;
      bestB = lo + LastWithSum(m.x + lo, m.y + lo, hi - lo + 1, s);
      threshold = s;  // later blocks must reach it (ties go to the later b)
    }
  }
  return bestB >= 0;
}

// The same over the b that make an FAI triangle with the leg z = d(a, c) and s > sLow. A block
// is skipped when its bounds cannot meet one of the three leg conditions
// 18 x + slack >= 7 (y + z), 18 y + slack >= 7 (x + z), 18 z + slack >= 7 (x + y).
bool BestFaiSum(const Middle& m, std::int64_t need, std::int32_t z, int slack, std::int32_t sLow,
                std::int32_t& bestS, int& bestB) {
  bestB = -1;
  std::int32_t threshold = Clamp32(need);
  const std::int32_t z7 = 7 * z, z18 = 18 * z + slack;
  const int firstBlock = m.first / kBlock, lastBlock = m.last / kBlock;
  for (int k0 = firstBlock; k0 <= lastBlock; k0 += kScreen) {
    const int count = std::min(kScreen, lastBlock - k0 + 1);
    std::int32_t pass[kScreen];
    const std::int32_t* __restrict maxA = m.maxA + k0;
    const std::int32_t* __restrict minA = m.minA + k0;
    const std::int32_t* __restrict maxC = m.maxC + k0;
    const std::int32_t* __restrict minC = m.minC + k0;
    for (int i = 0; i < count; ++i) {
      const std::int32_t sum = maxA[i] + maxC[i];
      pass[i] = (sum >= threshold) & (sum > sLow) & (18 * maxA[i] + slack >= 7 * minC[i] + z7) &
                (18 * maxC[i] + slack >= 7 * minA[i] + z7) & (z18 >= 7 * (minA[i] + minC[i]));
    }
    for (int i = 0; i < count; ++i) {
      if (!pass[i] || maxA[i] + maxC[i] < threshold) continue;
      const int k = k0 + i;
      const int lo = std::max(m.first, k * kBlock), hi = std::min(m.last, k * kBlock + kBlock - 1);
      const std::int32_t s = MaxFaiSum(m.x + lo, m.y + lo, hi - lo + 1, z, slack, sLow);
      if (s < 0 || s < threshold) continue;
      bestS = s;
      bestB = lo + LastFaiWithSum(m.x + lo, m.y + lo, hi - lo + 1, z, slack, s);
      threshold = s;
    }
  }
  return bestB >= 0;
}

ReducedRoute TriangleRoute(const Table& t, int a, int b, int c, std::int64_t value) {
  const std::uint32_t pair = t.ClosingPair(a, c);
  ReducedRoute r;
  r.count = 5;
  r.point = {static_cast<int>(pair >> 16), a, b, c, static_cast<int>(pair & 0xFFFF)};
  r.value = value;
  return r;
}

std::int64_t TriplesFrom(int n, int a) {
  const std::int64_t m = n - 1 - a;
  return m * (m - 1) / 2;
}

// Adds triples to the running count and gives the units it completes.
struct TripleCounter {
  std::int64_t done = 0;
  void Add(const SearchControl& control, std::int64_t triples) {
    const std::int64_t before = done / 1000000;
    done += triples;
    control.AddUnits(done / 1000000 - before);
  }
};

bool Grew(std::int64_t value, std::int64_t best) {
  return best < 0 || value > best + best / 16;
}

}  // namespace

ReducedRoute BestDistanceRoute(const FlightTables& t, int points) {
  ReducedRoute best;
  const int n = t.n;
  if (points < 2 || points > 5 || n < points) return best;
  best.value = -1;
  if (points == 2) {
    for (int i = 0; i + 1 < n; ++i)
      if (t.forward[i].distance >= best.value) {
        best.value = t.forward[i].distance;
        best.point[0] = i;
        best.point[1] = t.forward[i].index;
      }
    best.count = 2;
    return best;
  }
  if (points == 3) {
    for (int m = 1; m + 1 < n; ++m) {
      const std::int64_t v = std::int64_t{t.backward[m].distance} + t.forward[m].distance;
      if (v >= best.value) {
        best.value = v;
        best.point = {t.backward[m].index, m, t.forward[m].index, 0, 0};
      }
    }
    best.count = 3;
    return best;
  }
  // left[m]: the best start, first turn point i (1 <= i < m) and m; right[m]: m, the last turn
  // point k (m < k <= n - 2) and the best finish.
  std::vector<std::int64_t> left(n, -1), right(n, -1);
  std::vector<int> leftAt(n, -1), rightAt(n, -1);
  for (int m = 2; m + 1 < n; ++m) {
    const std::int32_t* column = &t.columns[FlightTables::ColumnStart(m)];
    for (int i = 1; i < m; ++i) {
      const std::int64_t v = std::int64_t{t.backward[i].distance} + column[i];
      if (v >= left[m]) {
        left[m] = v;
        leftAt[m] = i;
      }
    }
    const std::int32_t* row = &t.dist[t.rowStart[m]];
    for (int k = m + 1; k + 1 < n; ++k) {
      const std::int64_t v = std::int64_t{row[k - m]} + t.forward[k].distance;
      if (v >= right[m]) {
        right[m] = v;
        rightAt[m] = k;
      }
    }
  }
  if (points == 4) {
    for (int m = 2; m + 1 < n; ++m) {
      const std::int64_t v = left[m] + t.forward[m].distance;
      if (v >= best.value) {
        best.value = v;
        const int i = leftAt[m];
        best.point = {t.backward[i].index, i, m, t.forward[m].index, 0};
      }
    }
  } else {
    for (int m = 2; m + 2 < n; ++m) {
      const std::int64_t v = left[m] + right[m];
      if (v >= best.value) {
        best.value = v;
        const int i = leftAt[m], k = rightAt[m];
        best.point = {t.backward[i].index, i, m, k, t.forward[k].index};
      }
    }
  }
  best.count = best.value >= 0 ? points : 0;
  return best;
}

int SearchTriangles(const FlightTables& t, const TriangleSearchOptions& options,
                    const SearchControl& control, ReducedRoute& freeTriangle,
                    ReducedRoute& faiTriangle) {
  freeTriangle = faiTriangle = ReducedRoute{};
  const int n = t.n;
  const bool olc = options.rules == TriangleRules::Olc;
  const int slack = olc ? 0 : 24;
  std::int64_t bestFree = -1, bestFai = -1;
  TripleCounter counter;
  for (int a = 0; a + 2 < n; ++a) {
    if (control.Halted()) return -1;
    const std::int32_t* rowA = &t.dist[t.rowStart[a]];  // rowA[j - a] = d(a, j)
    const std::int32_t* closingA = &t.closing[t.rowStart[a]];
    const std::int32_t* lastLegA = &t.lastLegMax[t.rowStart[a]] - a;  // lastLegA[c]
    std::int32_t rowMax = rowA[1];  // greatest d(a, b) over a < b < c
    for (int c = a + 2; c < n; ++c) {
      rowMax = std::max(rowMax, rowA[c - 1 - a]);
      const std::int32_t closing = closingA[c - a];
      // The closing distance only grows with c: nothing further can pass the gap.
      if (!olc && closing >= options.gap) break;
      const std::int32_t z = rowA[c - a];
      // Bounds of this pair: s = d(a, b) + d(b, c) is at most sHigh; a free triangle's value at
      // most sHigh + z - closing; an FAI triangle's perimeter at most what the leg z allows.
      const std::int64_t sHigh = std::int64_t{rowMax} + lastLegA[c];
      const std::int64_t perimeterHigh = sHigh + z;
      const std::int64_t faiPerimeterHigh =
          std::min<std::int64_t>(perimeterHigh, (25 * std::int64_t{z} + slack) / 7);
      const std::int64_t perimeterLow = olc ? 5 * std::int64_t{closing} : -1;  // must exceed it
      const bool tryFree = perimeterHigh > perimeterLow && perimeterHigh - closing >= bestFree;
      const bool tryFai = faiPerimeterHigh > perimeterLow && faiPerimeterHigh - closing >= bestFai;
      if (!tryFree && !tryFai) continue;
      const Middle middle(t, a, c);
      std::int32_t s;
      int b;
      if (tryFree) {
        std::int64_t need = bestFree + closing - z;  // s + z - closing >= bestFree
        if (olc) need = std::max(need, perimeterLow + 1 - z);
        if (BestSum(middle, need, s, b)) {
          const std::int64_t value = std::int64_t{s} + z - closing;
          if (options.improved && Grew(value, bestFree))
            options.improved(false, TriangleRoute(t, a, b, c, value));
          bestFree = value;
          freeTriangle = TriangleRoute(t, a, b, c, value);
        }
      }
      if (tryFai) {
        const std::int32_t sLow = olc ? static_cast<std::int32_t>(perimeterLow - z) : -1;
        if (BestFaiSum(middle, bestFai + closing - z, z, slack, sLow, s, b)) {
          const std::int64_t value = std::int64_t{s} + z - closing;
          if (options.improved && Grew(value, bestFai))
            options.improved(true, TriangleRoute(t, a, b, c, value));
          if (options.faiReplaced && faiTriangle.count) options.faiReplaced->push_back(faiTriangle);
          bestFai = value;
          faiTriangle = TriangleRoute(t, a, b, c, value);
        }
      }
    }
    counter.Add(control, TriplesFrom(n, a));
  }
  return 0;
}

int SearchTrianglesPlain(const FlightTables& t, const TriangleSearchOptions& options,
                         const SearchControl& control, ReducedRoute& freeTriangle,
                         ReducedRoute& faiTriangle) {
  freeTriangle = faiTriangle = ReducedRoute{};
  const int n = t.n;
  const bool olc = options.rules == TriangleRules::Olc;
  std::int64_t bestFree = -1, bestFai = -1;
  TripleCounter counter;
  for (int a = 0; a + 2 < n; ++a) {
    if (control.Halted()) return -1;
    for (int c = a + 2; c < n; ++c) {
      const std::int64_t closing = t.Closing(a, c);
      if (!olc && closing >= options.gap) continue;
      const std::int64_t z = t.D(a, c);
      for (int b = a + 1; b < c; ++b) {
        const std::int64_t x = t.D(a, b), y = t.D(b, c), p = x + y + z;
        if (olc && 5 * closing >= p) continue;
        const std::int64_t value = p - closing;
        if (value >= bestFree) {
          if (options.improved && Grew(value, bestFree))
            options.improved(false, TriangleRoute(t, a, b, c, value));
          bestFree = value;
          freeTriangle = TriangleRoute(t, a, b, c, value);
        }
        const bool fai = olc ? 25 * x >= 7 * p && 25 * y >= 7 * p && 25 * z >= 7 * p
                             : x >= p * 7 / 25 && y >= p * 7 / 25 && z >= p * 7 / 25;
        if (fai && value >= bestFai) {
          if (options.improved && Grew(value, bestFai))
            options.improved(true, TriangleRoute(t, a, b, c, value));
          if (options.faiReplaced && faiTriangle.count) options.faiReplaced->push_back(faiTriangle);
          bestFai = value;
          faiTriangle = TriangleRoute(t, a, b, c, value);
        }
      }
    }
    counter.Add(control, TriplesFrom(n, a));
  }
  return 0;
}

int SearchOutAndReturnOlc(const FlightTables& t, const SearchControl& control,
                          ReducedRoute& route) {
  constexpr std::int32_t kMaxClosing = 400;  // [m]
  route = ReducedRoute{};
  const int n = t.n;
  std::int64_t best = -1;
  for (int i = 0; i + 2 < n; ++i) {
    if (control.Halted()) return -1;
    const std::int32_t* rowI = &t.dist[t.rowStart[i]];
    std::int32_t rowMax = rowI[1];
    for (int k = i + 2; k < n; ++k) {
      rowMax = std::max(rowMax, rowI[k - 1 - i]);
      if (rowI[k - i] >= kMaxClosing) continue;
      if (std::int64_t{rowMax} + t.LastLegMax(i, k) < best) continue;
      std::int32_t s;
      int j;
      if (BestSum(Middle(t, i, k), best, s, j)) {
        best = s;
        route.count = 3;
        route.point = {i, j, k, 0, 0};
        route.value = s;
      }
    }
  }
  return 0;
}

int SearchOutAndReturnGap(const FlightTables& t, std::int32_t gap, const SearchControl& control,
                          ReducedRoute& route) {
  route = ReducedRoute{};
  const int n = t.n;
  std::int64_t best = INT64_MIN;
  for (int i = 0; i + 2 < n; ++i) {
    if (control.Halted()) return -1;
    const std::int32_t* rowI = &t.dist[t.rowStart[i]];
    std::int32_t rowMax = -1;
    int turn = -1;
    for (int k = i + 2; k < n; ++k) {
      if (rowI[k - 1 - i] >= rowMax) {  // ties go to the later turn point
        rowMax = rowI[k - 1 - i];
        turn = k - 1;
      }
      const std::int32_t closing = rowI[k - i];
      if (closing >= gap) continue;
      const std::int64_t value = 2 * std::int64_t{rowMax} - closing;
      if (value >= best) {
        best = value;
        route.count = 3;
        route.point = {i, turn, k, 0, 0};
        route.value = value;
      }
    }
  }
  return 0;
}
