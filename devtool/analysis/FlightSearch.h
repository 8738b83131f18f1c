#pragma once
// The searches over the flight tables: the greatest distance through 2 to 5 points, triangles
// and out-and-return routes, all in whole table metres. Ties always go to the route found later
// in this order over the points (first point outermost, then the last, then the
// middle ones).

#include "devtool/analysis/FlightTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// A route over reduced points in track order.
struct ReducedRoute {
  int count = 0;               // points of the route; 0 = none found
  std::array<int, 5> point{};  // reduced indices
  std::int64_t value = 0;      // [m] its table value
};

// The greatest distance from a start through points - 2 turn points to a finish (points 2..5):
// 2 points from the largest forward maximum; 3 to 5 by the left and right maxima of a middle
// point. No route when the table has fewer than points points.
ReducedRoute BestDistanceRoute(const FlightTables& tables, int points);

enum class TriangleRules {
  // OLC statistics: a triple is a candidate when 5 x closing < perimeter; FAI legs are at least
  // 7/25 of the perimeter.
  Olc,
  // Flight distance set: the closing distance must be below the gap distance; FAI legs are at
  // least perimeter x 7 / 25 (integer division).
  DistanceSet,
};

struct TriangleSearchOptions {
  TriangleRules rules = TriangleRules::Olc;
  std::int32_t gap = 0;  // [m] DistanceSet only
  // When given: every FAI triangle the search held best before a better one replaced it, in the
  // order found (the last is the runner-up).
  std::vector<ReducedRoute>* faiReplaced = nullptr;
  // Called when a best value grows by more than a sixteenth (fai: the FAI triangle's).
  std::function<void(bool fai, const ReducedRoute& route)> improved;
};

// Every triple of corners a < b < c with the closing pair of (a, c) from the closing table; the
// value is perimeter - closing. Routes are start, the three corners, finish. Polls control
// before each first corner. Gives 0, or -1 when halted (the routes are then incomplete).
// Whole pairs (a, c) and blocks of middle corners are skipped when their bounds (the longest legs
// they can have, and for the FAI triangle the leg shares they allow) cannot reach the best value
// found so far; the result is that of the plain walk, ties included.
int SearchTriangles(const FlightTables& tables, const TriangleSearchOptions& options,
                    const SearchControl& control, ReducedRoute& freeTriangle,
                    ReducedRoute& faiTriangle);

// The same search walking every triple without bounds: the plain form, kept as
// the reference the fast search is measured and tested against.
int SearchTrianglesPlain(const FlightTables& tables, const TriangleSearchOptions& options,
                         const SearchControl& control, ReducedRoute& freeTriangle,
                         ReducedRoute& faiTriangle);

// OLC out-and-return: every start i and finish k less than 400 m apart, with the turn point j
// between them that gives the greatest d(i, j) + d(j, k). Route i, j, k. Gives 0, or -1 when
// halted.
int SearchOutAndReturnOlc(const FlightTables& tables, const SearchControl& control,
                          ReducedRoute& route);

// Distance set out-and-return: start i and finish k less than gap apart and the turn point j
// between them that maximise 2 d(i, j) - d(i, k). Gives 0, or -1 when halted.
int SearchOutAndReturnGap(const FlightTables& tables, std::int32_t gap,
                          const SearchControl& control, ReducedRoute& route);
