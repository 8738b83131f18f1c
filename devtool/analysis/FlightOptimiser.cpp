#include "devtool/analysis/FlightOptimiser.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kOffsets = 5;                      // -2 .. +2
constexpr double kOlcOutAndReturnClosing = 400;  // [m]

// Ellipsoidal distances between the candidate points, computed once each.
class CandidateDistances {
 public:
  CandidateDistances(std::span<const TrackPointRecord> points, const int (&candidates)[5][5])
      : fPoints(points), fCandidates(candidates) {
    for (auto& row : fCache)
      for (double& d : row)
        d = std::numeric_limits<double>::quiet_NaN();
  }
  // Between the candidates (group g, offset o) and (group h, offset p).
  double operator()(int g, int o, int h, int p) {
    double& d = fCache[g * kOffsets + o][h * kOffsets + p];
    if (std::isnan(d)) {
      d = EllipsoidDistance(fPoints[fCandidates[g][o]], fPoints[fCandidates[h][p]]);
      fCache[h * kOffsets + p][g * kOffsets + o] = d;
    }
    return d;
  }

 private:
  std::span<const TrackPointRecord> fPoints;
  const int (&fCandidates)[5][5];
  double fCache[25][25];
};

struct Measure {
  bool admissible = false;
  double value = 0;
  OptimisedRoute route;
};

// The route's legs, closing and value under rule for the chosen offsets.
Measure Evaluate(CandidateDistances& d, const int (&candidates)[5][5], const int* offsets,
                 int count, RefineRule rule, double gap) {
  Measure m;
  OptimisedRoute& r = m.route;
  r.count = count;
  for (int g = 0; g < count; ++g)
    r.index[g] = candidates[g][offsets[g]];
  auto D = [&](int g, int h) { return d(g, offsets[g], h, offsets[h]); };
  switch (rule) {
    case RefineRule::Distance: {
      double sum = 0;
      for (int g = 0; g + 1 < count; ++g)
        sum += r.legs[g] = D(g, g + 1);
      m.admissible = true;
      m.value = r.distance = sum;
      break;
    }
    case RefineRule::OlcTriangle:
    case RefineRule::OlcFaiTriangle:
    case RefineRule::GapTriangle:
    case RefineRule::GapFaiTriangle: {
      r.legs[0] = D(1, 2);
      r.legs[1] = D(2, 3);
      r.legs[2] = D(3, 1);
      r.closing = D(0, 4);
      const double perimeter = r.legs[0] + r.legs[1] + r.legs[2];
      const bool olc = rule == RefineRule::OlcTriangle || rule == RefineRule::OlcFaiTriangle;
      const bool fai = rule == RefineRule::OlcFaiTriangle || rule == RefineRule::GapFaiTriangle;
      m.admissible = olc ? 5 * r.closing < perimeter : r.closing < gap;
      if (fai)
        for (int i = 0; i < 3; ++i)
          m.admissible = m.admissible && r.legs[i] >= 0.28 * perimeter;
      m.value = r.distance = perimeter - r.closing;
      break;
    }
    case RefineRule::OlcOutAndReturn:
    case RefineRule::GapOutAndReturn: {
      r.legs[0] = D(0, 1);
      r.legs[1] = D(1, 2);
      r.closing = D(0, 2);
      if (rule == RefineRule::OlcOutAndReturn) {
        m.admissible = r.closing < kOlcOutAndReturnClosing;
        m.value = r.distance = r.legs[0] + r.legs[1];
      } else {
        m.admissible = r.closing < gap;
        m.value = r.distance = 2 * r.legs[0] - r.closing;
      }
      break;
    }
  }
  return m;
}

// Every combination of offsets in the order of nested loops (the first point outermost, offsets
// ascending) whose points are inside the track and strictly increasing; the greatest value
// under rule wins, later combinations on ties.
bool BestCombination(CandidateDistances& distances, const int (&candidates)[5][5],
                     const int (&valid)[5], int count, RefineRule rule, double gap, Measure& best) {
  int combinations = 1;
  for (int g = 0; g < count; ++g)
    combinations *= kOffsets;
  bool found = false;
  for (int code = 0; code < combinations; ++code) {
    int offsets[5] = {};
    bool usable = true;
    for (int g = count - 1, rest = code; g >= 0; --g, rest /= kOffsets)
      offsets[g] = rest % kOffsets;
    for (int g = 0; g < count && usable; ++g)
      usable = (valid[g] >> offsets[g] & 1) &&
               (g == 0 || candidates[g][offsets[g]] > candidates[g - 1][offsets[g - 1]]);
    if (!usable) continue;
    Measure m = Evaluate(distances, candidates, offsets, count, rule, gap);
    if (m.admissible && m.value > 0 && (!found || m.value >= best.value)) {
      best = m;
      found = true;
    }
  }
  return found;
}

}  // namespace

OptimisedRoute RefineRoute(std::span<const TrackPointRecord> points, const FlightTables& tables,
                           const ReducedRoute& route, RefineRule rule, double gap) {
  if (route.count == 0) return OptimisedRoute{};
  const int last = static_cast<int>(points.size()) - 1;
  int candidates[5][5] = {};
  int valid[5] = {};
  for (int g = 0; g < route.count; ++g) {
    const int mapped = tables.original[route.point[g]];
    for (int o = 0; o < kOffsets; ++o) {
      const int index = mapped + o - 2;
      candidates[g][o] = std::clamp(index, 0, last);
      if (index >= 0 && index <= last) valid[g] |= 1 << o;
    }
  }
  CandidateDistances distances(points, candidates);
  Measure best;
  if (BestCombination(distances, candidates, valid, route.count, rule, gap, best))
    return best.route;
  const int mappedOffsets[5] = {2, 2, 2, 2, 2};
  return Evaluate(distances, candidates, mappedOffsets, route.count, rule, gap).route;
}

int OptimiseFlight(std::span<const TrackPointRecord> points, const OptimiseSettings& settings,
                   ITransferContext* progress, FlightDistanceSet& result) {
  result = FlightDistanceSet{};
  auto say = [progress](const std::string& text) {
    if (progress) progress->SetStatus(text);
  };
  const std::uint64_t started = TickCount();
  SearchControl control;
  control.halted = [progress] { return progress && progress->Aborted(); };
  auto halted = [&] {
    result = FlightDistanceSet{};
    say("Computation halted");
    return -1;
  };

  const bool loops = !settings.noLoopOptimisation && settings.gapDistance > 0;
  say("Computing distance matrix");
  FlightTables tables;
  const int built = BuildFlightTables(points, loops, control, tables);
  if (built == -1) return halted();
  if (built < 0) {
    say("Memory allocation error");
    return -1;
  }

  OptimisedRoute* distances[] = {&result.distance2, &result.distance3, &result.distance4,
                                 &result.distance5};
  for (int k = 2; k <= 5; ++k) {
    say(FormatPercent("Computing greatest distance (% points)", k));
    if (control.Halted()) return halted();
    *distances[k - 2] =
        RefineRoute(points, tables, BestDistanceRoute(tables, k), RefineRule::Distance);
  }

  if (loops) {
    const double gap = settings.gapDistance;
    say("Computing out-and-return distance");
    ReducedRoute route;
    if (SearchOutAndReturnGap(tables, settings.gapDistance, control, route) < 0) return halted();
    result.outAndReturn = RefineRoute(points, tables, route, RefineRule::GapOutAndReturn, gap);

    say("Computing triangle distance");
    TriangleSearchOptions options;
    options.rules = TriangleRules::DistanceSet;
    options.gap = settings.gapDistance;
    ReducedRoute freeTriangle, faiTriangle;
    if (SearchTriangles(tables, options, control, freeTriangle, faiTriangle) < 0) return halted();
    result.freeTriangle = RefineRoute(points, tables, freeTriangle, RefineRule::GapTriangle, gap);
    result.faiTriangle = RefineRoute(points, tables, faiTriangle, RefineRule::GapFaiTriangle, gap);
  }

  const std::uint64_t ms = TickCount() - started;
  char text[64];
  std::snprintf(text, sizeof text, "Computing completed (%d.%03d secs)", int(ms / 1000),
                int(ms % 1000));
  say(text);
  return 0;
}
