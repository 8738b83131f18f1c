#pragma once
// The tables both flight optimisers search: the flight reduced to at most 2000 points on a
// plane, the distances of every pair of them in whole metres, and the per-point and closing
// maxima and minima derived from them.

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/TrackPoint.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

constexpr int kMaxReducedPoints = 2000;
// Table distances are limited to this [m] so that the searches' integer sums (up to 25 x a leg,
// 7 x a perimeter) stay inside 32 bits; no flight comes near it.
constexpr std::int32_t kMaxTableDistance = (1 << 26) - 1;

// The points kept of count: all of them up to kMaxReducedPoints, otherwise kMaxReducedPoints
// spread evenly (an accumulator starts at count; for each point it grows by
// kMaxReducedPoints - 1 and, once it reaches count, the point is kept and count is taken off).
// The first and the last point are always kept.
std::vector<int> ReducedIndices(int count);

// The farthest partner of a point: its distance [m] and index (-1 when there is none).
struct TableExtreme {
  std::int32_t distance = 0;
  int index = -1;
};

// Polled by long computations; true asks them to stop. Units count the work done: one per
// 100000 table entries, one per 1000000 triples searched.
struct SearchControl {
  std::function<bool()> halted;
  std::atomic<std::int64_t>* units = nullptr;
  bool Halted() const { return halted && halted(); }
  void AddUnits(std::int64_t n) const {
    if (units && n) units->fetch_add(n, std::memory_order_relaxed);
  }
};

struct FlightTables {
  int n = 0;                      // reduced points
  std::vector<int> original;      // the original index of each reduced point
  std::vector<PlanePoint> plane;  // [m] the projected reduced points

  // d(i, j) for i <= j at dist[rowStart[i] + j - i]: the upper triangle, row by row.
  std::vector<std::size_t> rowStart;
  std::vector<std::int32_t> dist;
  // The same distances column by column: d(i, j) for i <= j at columns[ColumnStart(j) + i].
  std::vector<std::int32_t> columns;
  // For i + 1 < k at rowStart[i] + k - i: the greatest d(b, k) over i < b < k (the longest last
  // leg of a route i, b, k), row by row like dist.
  std::vector<std::int32_t> lastLegMax;

  // For each point the farthest later point and the farthest earlier one (the first point
  // reaching a strictly greater distance wins).
  std::vector<TableExtreme> forward;
  std::vector<TableExtreme> backward;

  // Blocks of kBlock consecutive points: the greatest and least distance from point p to the
  // points of block k at [p * blocks + k]. They bound whole runs of middle points at once.
  static constexpr int kBlock = 32;
  int blocks = 0;
  std::vector<std::int32_t> blockMax;
  std::vector<std::int32_t> blockMin;

  // Closing table, for i < k at rowStart[i] + k - i: the least d(s, f) over s <= i and f >= k,
  // and the pair packed as s << 16 | f.
  std::vector<std::int32_t> closing;
  std::vector<std::uint32_t> closingPair;

  static std::size_t ColumnStart(int j) { return static_cast<std::size_t>(j) * (j + 1) / 2; }
  // d(i, j) for i <= j.
  std::int32_t D(int i, int j) const { return dist[rowStart[i] + (j - i)]; }
  std::int32_t Closing(int i, int k) const { return closing[rowStart[i] + (k - i)]; }
  std::int32_t LastLegMax(int i, int k) const { return lastLegMax[rowStart[i] + (k - i)]; }
  std::uint32_t ClosingPair(int i, int k) const { return closingPair[rowStart[i] + (k - i)]; }
};

// Reduces points, projects the kept ones about the middle of the track's longitude range and
// fills the tables as FillFlightTables does. Gives 0; -1 when halted; -2 when memory ran out.
int BuildFlightTables(std::span<const TrackPointRecord> points, bool withClosing,
                      const SearchControl& control, FlightTables& tables);

// Fills the distance tables (and, with withClosing, the closing table) of the points in
// tables.plane (tables.original gives their original indices). The table pass polls control for
// each row. Gives 0; -1 when halted; -2 when memory ran out (tables is then emptied).
int FillFlightTables(FlightTables& tables, bool withClosing, const SearchControl& control);

// Table units of n reduced points (one per 100000 entries) and search units of the triangle
// search (one per 1000000 triples).
std::int64_t TableUnits(int n);
std::int64_t TripleUnits(int n);
