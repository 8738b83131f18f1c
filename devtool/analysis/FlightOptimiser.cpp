#include "devtool/analysis/FlightOptimiser.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr int kOffsets = 5;                      // -2 .. +2
constexpr double kOlcOutAndReturnClosing = 400;  // [m]

// Ellipsoidal distances between points of the track, each computed once.
class PairDistances {
 public:
  explicit PairDistances(std::span<const TrackPointRecord> points) : fPoints(points) {}
  double operator()(int i, int j) {
    if (i > j) std::swap(i, j);
    const std::uint64_t key = static_cast<std::uint64_t>(i) << 32 | static_cast<std::uint32_t>(j);
    const auto [it, added] = fCache.try_emplace(key, 0.0);
    if (added) it->second = EllipsoidDistance(fPoints[i], fPoints[j]);
    return it->second;
  }

 private:
  std::span<const TrackPointRecord> fPoints;
  std::unordered_map<std::uint64_t, double> fCache;
};

struct Measure {
  bool admissible = false;
  double value = 0;
  double violation = 0;  // [m] how far an inadmissible route is from the rule's limits
  OptimisedRoute route;
};

// Admissible routes by value, above every inadmissible one, those by how near they come.
double Score(const Measure& m) {
  return m.admissible ? m.value : -1e12 - m.violation;
}

// The route through the points index[0..count) with its legs, closing and value under rule.
Measure Evaluate(PairDistances& D, const int* index, int count, RefineRule rule, double gap) {
  Measure m;
  OptimisedRoute& r = m.route;
  r.count = count;
  for (int g = 0; g < count; ++g)
    r.index[g] = index[g];
  switch (rule) {
    case RefineRule::Distance: {
      double sum = 0;
      for (int g = 0; g + 1 < count; ++g)
        sum += r.legs[g] = D(index[g], index[g + 1]);
      m.admissible = true;
      m.value = r.distance = sum;
      break;
    }
    case RefineRule::OlcTriangle:
    case RefineRule::OlcFaiTriangle:
    case RefineRule::GapTriangle:
    case RefineRule::GapFaiTriangle: {
      r.legs[0] = D(index[1], index[2]);
      r.legs[1] = D(index[2], index[3]);
      r.legs[2] = D(index[3], index[1]);
      r.closing = D(index[0], index[4]);
      const double perimeter = r.legs[0] + r.legs[1] + r.legs[2];
      const bool olc = rule == RefineRule::OlcTriangle || rule == RefineRule::OlcFaiTriangle;
      const bool fai = rule == RefineRule::OlcFaiTriangle || rule == RefineRule::GapFaiTriangle;
      m.admissible = olc ? 5 * r.closing < perimeter : r.closing < gap;
      m.violation = std::max(0.0, olc ? 5 * r.closing - perimeter : r.closing - gap);
      if (fai)
        for (int i = 0; i < 3; ++i) {
          m.admissible = m.admissible && r.legs[i] >= 0.28 * perimeter;
          m.violation += std::max(0.0, 0.28 * perimeter - r.legs[i]);
        }
      m.value = r.distance = perimeter - r.closing;
      break;
    }
    case RefineRule::OlcOutAndReturn:
    case RefineRule::GapOutAndReturn: {
      r.legs[0] = D(index[0], index[1]);
      r.legs[1] = D(index[1], index[2]);
      r.closing = D(index[0], index[2]);
      m.violation = std::max(
          0.0, r.closing - (rule == RefineRule::OlcOutAndReturn ? kOlcOutAndReturnClosing : gap));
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
bool BestCombination(PairDistances& distances, const int (&candidates)[5][5],
                     const int (&valid)[5], int count, RefineRule rule, double gap, Measure& best) {
  int combinations = 1;
  for (int g = 0; g < count; ++g)
    combinations *= kOffsets;
  bool found = false;
  for (int code = 0; code < combinations; ++code) {
    int offsets[5] = {};
    int index[5] = {};
    bool usable = true;
    for (int g = count - 1, rest = code; g >= 0; --g, rest /= kOffsets)
      offsets[g] = rest % kOffsets;
    for (int g = 0; g < count && usable; ++g) {
      index[g] = candidates[g][offsets[g]];
      usable = (valid[g] >> offsets[g] & 1) && (g == 0 || index[g] > index[g - 1]);
    }
    if (!usable) continue;
    Measure m = Evaluate(distances, index, count, rule, gap);
    if (m.admissible && m.value > 0 && (!found || m.value >= best.value)) {
      best = m;
      found = true;
    }
  }
  return found;
}

// From best, moves one point at a time to the fix within window of where it is (keeping the
// track order) that raises its Score most; when no single move gains, the corners of a triangle
// two at a time within a quarter of the window (the share rule of the FAI triangle often holds
// one corner back until another moves too). Ends when no move gains. An inadmissible start
// climbs toward the rule's limits first.
void Climb(PairDistances& distances, int lastIndex, int window, RefineRule rule, double gap,
           Measure& best) {
  const int count = best.route.count;
  const bool triangle = count == 5 && rule != RefineRule::Distance;
  int index[5] = {};
  auto reset = [&] { std::copy(best.route.index.begin(), best.route.index.begin() + count, index); };
  auto ordered = [&] {
    if (index[0] < 0 || index[count - 1] > lastIndex) return false;
    for (int k = 1; k < count; ++k)
      if (index[k] <= index[k - 1]) return false;
    return true;
  };
  auto tryHere = [&] {
    const Measure m = Evaluate(distances, index, count, rule, gap);
    if (!(Score(m) > Score(best))) return false;
    best = m;
    return true;
  };
  for (bool gained = true; gained;) {
    gained = false;
    for (int g = 0; g < count; ++g) {
      reset();
      const int from = std::max(g == 0 ? 0 : index[g - 1] + 1, index[g] - window);
      const int to = std::min(g + 1 == count ? lastIndex : index[g + 1] - 1, index[g] + window);
      for (int i = from; i <= to; ++i) {
        index[g] = i;
        gained = tryHere() || gained;
      }
    }
    if (gained || !triangle) continue;
    const int pairWindow = std::max(2, window / 4);
    for (int g = 1; g <= 2; ++g)
      for (int h = g + 1; h <= 3; ++h) {
        reset();
        const int g0 = index[g], h0 = index[h];
        for (int i = g0 - pairWindow; i <= g0 + pairWindow; ++i)
          for (int j = h0 - pairWindow; j <= h0 + pairWindow; ++j) {
            index[g] = i;
            index[h] = j;
            if (ordered()) gained = tryHere() || gained;
          }
      }
  }
}

}  // namespace

namespace {

// RefineRoute, telling whether the route keeps the rule.
Measure Refine(std::span<const TrackPointRecord> points, const FlightTables& tables,
               const ReducedRoute& route, RefineRule rule, double gap) {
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
  // The reduced points lie some points / n fixes apart: the best fixes may lie anywhere
  // between them.
  const int spacing = tables.n > 1 ? (last + tables.n - 1) / (tables.n - 1) : 1;
  const int window = std::max(2, 2 * spacing);
  PairDistances distances(points);
  Measure best;
  if (BestCombination(distances, candidates, valid, route.count, rule, gap, best)) {
    Climb(distances, last, window, rule, gap, best);
    return best;
  }
  int mapped[5] = {};
  for (int g = 0; g < route.count; ++g)
    mapped[g] = candidates[g][2];
  const Measure start = Evaluate(distances, mapped, route.count, rule, gap);
  best = start;
  Climb(distances, last, window, rule, gap, best);
  return best.admissible ? best : start;
}

}  // namespace

OptimisedRoute RefineRoute(std::span<const TrackPointRecord> points, const FlightTables& tables,
                           const ReducedRoute& route, RefineRule rule, double gap) {
  if (route.count == 0) return OptimisedRoute{};
  return Refine(points, tables, route, rule, gap).route;
}

OptimisedRoute RefineBestRoute(std::span<const TrackPointRecord> points,
                               const FlightTables& tables, std::span<const ReducedRoute> starts,
                               RefineRule rule, double gap) {
  Measure best;
  bool found = false;
  for (const ReducedRoute& start : starts) {
    if (start.count == 0) continue;
    const Measure m = Refine(points, tables, start, rule, gap);
    if (!found || (m.admissible && (!best.admissible || m.value > best.value))) {
      best = m;
      found = true;
    }
  }
  return found ? best.route : OptimisedRoute{};
}

bool PlausibleFixes(std::span<const TrackPointRecord> points, TrackPoints& kept,
                    std::vector<int>& original) {
  const std::vector<bool> impossible = ImpossibleFixes(points);
  const auto count = static_cast<std::size_t>(std::count(impossible.begin(), impossible.end(), false));
  if (count == points.size() || count == 0) return false;
  kept.clear();
  original.clear();
  kept.reserve(count);
  original.reserve(count);
  for (std::size_t p = 0; p < points.size(); ++p)
    if (!impossible[p]) {
      kept.push_back(points[p]);
      original.push_back(static_cast<int>(p));
    }
  return true;
}

void ToOriginalIndices(OptimisedRoute& route, const std::vector<int>& original) {
  for (int i = 0; i < route.count; ++i)
    route.index[i] = original[route.index[i]];
}

namespace {

int OptimiseFixes(std::span<const TrackPointRecord> points, const OptimiseSettings& settings,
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
    const ReducedRoute faiStarts[] = {faiTriangle, freeTriangle};
    result.faiTriangle = RefineBestRoute(points, tables, faiStarts, RefineRule::GapFaiTriangle, gap);
  }

  const std::uint64_t ms = TickCount() - started;
  char text[64];
  std::snprintf(text, sizeof text, "Computing completed (%d.%03d secs)", int(ms / 1000),
                int(ms % 1000));
  say(text);
  return 0;
}

}  // namespace

int OptimiseFlight(std::span<const TrackPointRecord> points, const OptimiseSettings& settings,
                   ITransferContext* progress, FlightDistanceSet& result) {
  TrackPoints kept;
  std::vector<int> original;
  if (!PlausibleFixes(points, kept, original))
    return OptimiseFixes(points, settings, progress, result);
  const int status = OptimiseFixes(kept, settings, progress, result);
  for (OptimisedRoute* r : {&result.distance2, &result.distance3, &result.distance4,
                            &result.distance5, &result.outAndReturn, &result.freeTriangle,
                            &result.faiTriangle})
    ToOriginalIndices(*r, original);
  return status;
}
