#pragma once
// The flight distance set: the longest distances through 2, 3, 4 and 5 points, the
// out-and-return and the free and FAI triangles of a track, found on the reduced flight tables
// and refined on the full track with ellipsoidal distances. Computed whenever a track is
// prepared for the KML and flight-log files, without a dialog.

#include "devtool/analysis/FlightSearch.h"
#include "devtool/core/TrackPoint.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class ITransferContext;

// A route on the original track.
struct OptimisedRoute {
  int count = 0;                 // points of the route; 0 = not computed or none found
  std::array<int, 5> index{};    // original point indices in track order
  std::array<double, 4> legs{};  // [m] on the ellipsoid: consecutive legs; for a triangle
                                 // corner 1-2, corner 2-3, corner 3-1; for an out-and-return
                                 // start-turn, turn-finish
  double closing = 0;            // [m] start to finish (triangles and out-and-return)
  double distance = 0;           // [m] what the route scores
};

enum class RefineRule {
  Distance,         // the sum of the legs
  OlcTriangle,      // perimeter - closing; a candidate when 5 x closing < perimeter
  OlcFaiTriangle,   // the same with every leg at least 0.28 of the perimeter
  GapTriangle,      // legs - closing; the closing distance below the gap
  GapFaiTriangle,   // the same with every leg at least 0.28 of the leg sum
  OlcOutAndReturn,  // d(start, turn) + d(turn, finish); start and finish less than 400 m apart
  GapOutAndReturn,  // 2 d(start, turn) - d(start, finish); start and finish less than gap apart
};

// Replaces each reduced point of route by its original point and tries every combination of the
// original points within 2 positions before or after each of them (in strictly increasing order,
// inside the track) with ellipsoidal distances: the combination with the greatest value under
// rule wins, later ones on ties. From there it climbs on the full track: each point in turn moves
// to the fix within twice the reduction's spacing that raises the value most, and when none
// does, two corners of a triangle move together, until no move raises it. When no combination
// gives more than 0, the mapped points climb likewise toward the rule's limits. Gives the route
// with its measured legs, closing and distance; no route (count 0) when none of them keeps the
// rule, so that a reported route always keeps it.
OptimisedRoute RefineRoute(std::span<const TrackPointRecord> points, const FlightTables& tables,
                           const ReducedRoute& route, RefineRule rule, double gap = 0);
// The FAI triangles the table search held best before its last ones that are refined besides
// it: on the reduced points in whole metres the best FAI triangle of the full track often lies
// near one of them instead.
constexpr std::size_t kFaiRunnersUp = 4;

// RefineRoute from each of starts (a mapped start that breaks the rule climbs toward it first):
// the route that keeps the rule with the greatest value wins, the earlier start on ties. No route
// when none keeps it. For the FAI triangles each climb ends with moves over whole ranges: each
// point alone, and the first and third corners outward, each with the closing pair then best.
OptimisedRoute RefineBestRoute(std::span<const TrackPointRecord> points,
                               const FlightTables& tables, std::span<const ReducedRoute> starts,
                               RefineRule rule, double gap = 0);

// The fixes an optimisation works on: all but those their neighbours prove impossible by the
// speed-spike rule's highest limit (ImpossibleFixes), so that a junk fix (0 N 0 E between two
// real fixes) is never a point of a route. The log itself is left as it is. Gives false when every fix is
// kept (kept and original untouched); otherwise kept holds copies of the kept fixes and
// original the index of each in points.
bool PlausibleFixes(std::span<const TrackPointRecord> points, TrackPoints& kept,
                    std::vector<int>& original);
// Turns the indices of route into fixes of kept into those of the whole log.
void ToOriginalIndices(OptimisedRoute& route, const std::vector<int>& original);

struct OptimiseSettings {
  std::int32_t gapDistance = 800;   // [m] loop flight gap (LoopFlightGap); 0 = no loop routes
  bool noLoopOptimisation = false;  // the command line's NOLOOPOPT
};

struct FlightDistanceSet {
  OptimisedRoute distance2;  // between any 2 points
  OptimisedRoute distance3;  // start, 1 turn point, finish
  OptimisedRoute distance4;
  OptimisedRoute distance5;  // start, 3 turn points, finish
  OptimisedRoute outAndReturn;
  OptimisedRoute freeTriangle;  // the flat triangle
  OptimisedRoute faiTriangle;
};

// Computes the flight distance set of the plausible fixes of points (PlausibleFixes; the route
// indices are those of points). progress (when given) gets the texts "Computing
// distance matrix", "Computing greatest distance (2 points)" to "(5 points)", "Computing
// out-and-return distance", "Computing triangle distance" and "Computing completed (%d.%03d
// secs)" as status lines, and is polled for a halt ("Computation halted"). The out-and-return
// and the triangles are left at 0 with noLoopOptimisation or a gap distance of 0.
// Gives 0, or -1 when halted or memory ran out (result is then all 0).
int OptimiseFlight(std::span<const TrackPointRecord> points, const OptimiseSettings& settings,
                   ITransferContext* progress, FlightDistanceSet& result);
