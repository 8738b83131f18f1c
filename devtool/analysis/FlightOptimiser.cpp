#include "devtool/analysis/FlightOptimiser.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/analysis/FixDistances.h"
#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/Clock.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kOffsets = 5;                      // -2 .. +2
constexpr double kOlcOutAndReturnClosing = 400;  // [m]

bool TriangleRule(RefineRule rule) {
  return rule == RefineRule::OlcTriangle || rule == RefineRule::OlcFaiTriangle ||
         rule == RefineRule::GapTriangle || rule == RefineRule::GapFaiTriangle;
}

// Whether the points index[0..count) follow the track: strictly, except that a triangle's start
// may be its first corner and its finish its third (the closing pair lies at or before the first
// corner and at or after the third).
bool InOrder(const int* index, int count, bool triangle) {
  for (int g = 1; g < count; ++g) {
    const bool shared = triangle && (g == 1 || g == 4);
    if (shared ? index[g] < index[g - 1] : index[g] <= index[g - 1]) return false;
  }
  return true;
}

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
bool BestCombination(PairDistances& distances, const int (&candidates)[5][5], const int (&valid)[5],
                     int count, RefineRule rule, double gap, Measure& best) {
  const bool triangle = count == 5 && TriangleRule(rule);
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
      usable = valid[g] >> offsets[g] & 1;
    }
    if (!usable || !InOrder(index, count, triangle)) continue;
    Measure m = Evaluate(distances, index, count, rule, gap);
    if (m.admissible && m.value > 0 && (!found || m.value >= best.value)) {
      best = m;
      found = true;
    }
  }
  return found;
}

// Moves one point of a triangle route over its whole range between its neighbours (the start
// back to the first fix of the track, the finish on to its last) to the fix that raises the
// value most: the corners of the best triangle of the full track often lie beyond the window of
// Climb from those of the reduced one, and its closing pair anywhere before and after them. The
// great-circle bounds of the legs pass over the fixes that cannot beat the best or keep the
// rule; the others are measured. Gives whether the route gained.
bool ScanTriangle(PairDistances& distances, const SphereBounds& sphere, int lastIndex,
                  RefineRule rule, double gap, Measure& best) {
  if (!best.admissible) return false;
  const bool olc = rule == RefineRule::OlcTriangle || rule == RefineRule::OlcFaiTriangle;
  const bool fai = rule == RefineRule::OlcFaiTriangle || rule == RefineRule::GapFaiTriangle;
  bool gained = false;
  for (int g = 0; g < 5; ++g) {
    int index[5] = {};
    std::copy(best.route.index.begin(), best.route.index.begin() + 5, index);
    // The start at or before the first corner, the finish at or after the third.
    const int from = g <= 1 ? 0 : g == 4 ? index[3] : index[g - 1] + 1;
    const int to = g >= 3 ? lastIndex : g == 0 ? index[1] : index[g + 1] - 1;
    for (int i = from; i <= to; ++i) {
      if (i == best.route.index[g]) continue;
      // The first corner may move before the start and the third beyond the finish: the start
      // or the finish then moves along to the same fix.
      const int start = g == 1 ? std::min(i, index[0]) : index[0];
      const int finish = g == 3 ? std::max(i, index[4]) : index[4];
      // Bounds of the legs (corner 1-2, 2-3, 3-1) and the closing with point g at i; the legs it
      // does not touch are those of the best route.
      double least[4], most[4];
      for (int l = 0; l < 3; ++l)
        least[l] = most[l] = best.route.legs[l];
      least[3] = most[3] = best.route.closing;
      auto bound = [&](int l, int a, int b) {
        least[l] = sphere.Least(a, b);
        most[l] = sphere.Most(a, b);
      };
      if (g == 0) bound(3, i, index[4]);
      if (g == 4) bound(3, index[0], i);
      if (g == 1) bound(0, i, index[2]), bound(2, index[3], i);
      if (g == 2) bound(0, index[1], i), bound(1, i, index[3]);
      if (g == 3) bound(1, index[2], i), bound(2, i, index[1]);
      if (start != index[0] || finish != index[4]) bound(3, start, finish);
      const double longest = most[0] + most[1] + most[2];
      const double shortest = least[0] + least[1] + least[2];
      if (longest - std::max(0.0, least[3]) <= best.value) continue;
      if (olc ? 5 * least[3] >= longest : least[3] >= gap) continue;
      if (fai &&
          (most[0] < 0.28 * shortest || most[1] < 0.28 * shortest || most[2] < 0.28 * shortest))
        continue;
      int moved[5] = {start, index[1], index[2], index[3], finish};
      moved[g] = i;
      const Measure m = Evaluate(distances, moved, 5, rule, gap);
      if (Score(m) > Score(best)) {
        best = m;
        gained = true;
        // Only point g, and the start or the finish with it, moved: the range stays.
        std::copy(best.route.index.begin(), best.route.index.begin() + 5, index);
      }
    }
  }
  return gained;
}

// Moves the first corner of a triangle toward the track's start and the third toward its end,
// each with the closing pair that is best for the corners it gives: a corner that moves out
// widens the triangle but may leave the closing pair behind, and the pair that is then best can
// lie anywhere. The closing can only grow as a corner moves out (fewer pairs are left): the
// least one found, or the limit none came below, bounds the moves beyond, and the pair found
// stays the best while both its fixes remain on their sides. Gives whether the route gained.
bool ScanCornersWithClosing(PairDistances& distances, const SphereBounds& sphere,
                            const ClosingPairs& closings, int lastIndex, RefineRule rule,
                            double gap, Measure& best) {
  if (!best.admissible) return false;
  const bool olc = rule == RefineRule::OlcTriangle || rule == RefineRule::OlcFaiTriangle;
  const bool fai = rule == RefineRule::OlcFaiTriangle || rule == RefineRule::GapFaiTriangle;
  bool gained = false;
  auto take = [&](const int* moved) {
    const Measure m = Evaluate(distances, moved, 5, rule, gap);
    if (!(Score(m) > Score(best))) return;
    best = m;
    gained = true;
  };
  // The closing pair of the route's corners first: from here on the route's closing is the
  // least its corners allow.
  {
    const std::array<int, 5>& r = best.route.index;
    double limit = best.route.closing;
    int start = 0, finish = 0;
    if (closings.Least(distances, 0, r[1], r[3], lastIndex, limit, start, finish)) {
      const int moved[5] = {start, r[1], r[2], r[3], finish};
      take(moved);
    }
  }
  for (int g : {1, 3}) {
    const int step = g == 1 ? -1 : 1;
    double lowest = best.route.closing;  // [m] no closing of the moves beyond lies below it
    int start = best.route.index[0], finish = best.route.index[4];
    bool paired = true;  // start, finish is the best pair of the corners
    for (int i = best.route.index[g] + step; i >= 0 && i <= lastIndex; i += step) {
      const std::array<int, 5>& r = best.route.index;
      if (paired && (g == 1 ? i < start : i > finish)) paired = false;
      // Bounds of the legs (corner 1-2, 2-3, 3-1) with corner g at i.
      const int a = g == 1 ? i : r[1], c = g == 3 ? i : r[3];
      double least[3], most[3];
      least[0] = most[0] = best.route.legs[0];
      least[1] = most[1] = best.route.legs[1];
      if (g == 1) least[0] = sphere.Least(a, r[2]), most[0] = sphere.Most(a, r[2]);
      if (g == 3) least[1] = sphere.Least(r[2], c), most[1] = sphere.Most(r[2], c);
      least[2] = sphere.Least(a, c);
      most[2] = sphere.Most(a, c);
      const double longest = most[0] + most[1] + most[2];
      if (longest - lowest <= best.value) continue;
      if (olc ? 5 * lowest >= longest : lowest >= gap) continue;
      const double shortest = least[0] + least[1] + least[2];
      if (fai &&
          (most[0] < 0.28 * shortest || most[1] < 0.28 * shortest || most[2] < 0.28 * shortest))
        continue;
      const double legs[3] = {distances(a, r[2]), distances(r[2], c), distances(c, a)};
      const double perimeter = legs[0] + legs[1] + legs[2];
      if (perimeter - lowest <= best.value) continue;
      if (fai && std::min({legs[0], legs[1], legs[2]}) < 0.28 * perimeter) continue;
      if (!paired) {
        // Only a closing below limit gains and keeps the rule.
        double limit = std::min(perimeter - best.value, olc ? perimeter / 5 : gap);
        if (!closings.Least(distances, 0, a, c, lastIndex, limit, start, finish)) {
          lowest = std::max(lowest, limit);
          continue;
        }
        lowest = limit;
        paired = true;
      }
      const int moved[5] = {start, a, r[2], c, finish};
      take(moved);
    }
  }
  return gained;
}

// From best, moves one point at a time to the fix within window of where it is (keeping the
// track order) that raises its Score most; when no single move gains, the corners of a triangle
// two at a time within a quarter of the window (the share rule of the FAI triangle often holds
// one corner back until another moves too); when neither gains, a triangle's points one at a
// time over their whole range (ScanTriangle, given sphere), and then its first and third corners
// outward with the closing pair found anew (ScanCornersWithClosing, given closings). Ends when
// no move gains. An inadmissible start climbs toward the rule's limits first.
void Climb(PairDistances& distances, const SphereBounds* sphere, const ClosingPairs* closings,
           int lastIndex, int window, RefineRule rule, double gap, Measure& best) {
  const int count = best.route.count;
  const bool triangle = count == 5 && TriangleRule(rule);
  int index[5] = {};
  auto reset = [&] {
    std::copy(best.route.index.begin(), best.route.index.begin() + count, index);
  };
  auto ordered = [&] {
    return index[0] >= 0 && index[count - 1] <= lastIndex && InOrder(index, count, triangle);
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
      // A triangle's start may share the first corner's fix, its finish the third's.
      const bool sharesBefore = triangle && (g == 1 || g == 4);
      const bool sharesAfter = triangle && (g == 0 || g == 3);
      const int from =
          std::max(g == 0 ? 0 : index[g - 1] + (sharesBefore ? 0 : 1), index[g] - window);
      const int to = std::min(g + 1 == count ? lastIndex : index[g + 1] - (sharesAfter ? 0 : 1),
                              index[g] + window);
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
    if (gained || !sphere) continue;
    gained = ScanTriangle(distances, *sphere, lastIndex, rule, gap, best);
    if (gained || !closings) continue;
    gained = ScanCornersWithClosing(distances, *sphere, *closings, lastIndex, rule, gap, best);
  }
}

}  // namespace

namespace {

// The reduced points lie some points / n fixes apart: the best fixes may lie anywhere between
// them. Climb moves a point within twice that.
int ClimbWindow(std::span<const TrackPointRecord> points, const FlightTables& tables) {
  const int last = static_cast<int>(points.size()) - 1;
  const int spacing = tables.n > 1 ? (last + tables.n - 1) / (tables.n - 1) : 1;
  return std::max(2, 2 * spacing);
}

// RefineRoute, telling whether the route keeps the rule.
Measure Refine(std::span<const TrackPointRecord> points, const FlightTables& tables,
               const ReducedRoute& route, RefineRule rule, double gap, const SphereBounds* sphere,
               const ClosingPairs* closings) {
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
  const int window = ClimbWindow(points, tables);
  PairDistances distances(points);
  Measure best;
  if (BestCombination(distances, candidates, valid, route.count, rule, gap, best)) {
    Climb(distances, sphere, closings, last, window, rule, gap, best);
    return best;
  }
  int mapped[5] = {};
  for (int g = 0; g < route.count; ++g)
    mapped[g] = candidates[g][2];
  best = Evaluate(distances, mapped, route.count, rule, gap);
  Climb(distances, sphere, closings, last, window, rule, gap, best);
  return best.admissible ? best : Measure{};
}

}  // namespace

OptimisedRoute RefineRoute(std::span<const TrackPointRecord> points, const FlightTables& tables,
                           const ReducedRoute& route, RefineRule rule, double gap) {
  if (route.count == 0) return OptimisedRoute{};
  return Refine(points, tables, route, rule, gap, nullptr, nullptr).route;
}

OptimisedRoute RefineBestRoute(std::span<const TrackPointRecord> points, const FlightTables& tables,
                               std::span<const ReducedRoute> starts, RefineRule rule, double gap) {
  // The FAI triangle's best lies on its share rule, where the best of the reduced points often
  // leads elsewhere: each start's climb ends with the whole ranges of its points.
  std::optional<SphereBounds> sphere;
  std::optional<ClosingPairs> closings;
  if (rule == RefineRule::OlcFaiTriangle || rule == RefineRule::GapFaiTriangle) {
    sphere.emplace(points);
    closings.emplace(*sphere);
  }
  Measure best;
  for (const ReducedRoute& start : starts) {
    if (start.count == 0) continue;
    const Measure m = start.count == 5 && sphere
                          ? Refine(points, tables, start, rule, gap, &*sphere, &*closings)
                          : Refine(points, tables, start, rule, gap, nullptr, nullptr);
    if (m.admissible && (!best.admissible || m.value > best.value)) best = m;
  }
  return best.route;
}

bool PlausibleFixes(std::span<const TrackPointRecord> points, TrackPoints& kept,
                    std::vector<int>& original) {
  const std::vector<bool> impossible = ImpossibleFixes(points);
  const auto count =
      static_cast<std::size_t>(std::count(impossible.begin(), impossible.end(), false));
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
    std::vector<ReducedRoute> replaced;
    options.faiReplaced = &replaced;
    if (SearchTriangles(tables, options, control, freeTriangle, faiTriangle) < 0) return halted();
    result.freeTriangle = RefineRoute(points, tables, freeTriangle, RefineRule::GapTriangle, gap);
    std::vector<ReducedRoute> faiStarts = {faiTriangle, freeTriangle};
    const std::size_t kept = std::min<std::size_t>(replaced.size(), kFaiRunnersUp);
    faiStarts.insert(faiStarts.end(), replaced.end() - kept, replaced.end());
    result.faiTriangle =
        RefineBestRoute(points, tables, faiStarts, RefineRule::GapFaiTriangle, gap);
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
  for (OptimisedRoute* r :
       {&result.distance2, &result.distance3, &result.distance4, &result.distance5,
        &result.outAndReturn, &result.freeTriangle, &result.faiTriangle})
    ToOriginalIndices(*r, original);
  return status;
}
