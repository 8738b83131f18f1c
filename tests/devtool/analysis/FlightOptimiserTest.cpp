#include "devtool/analysis/FlightOptimiser.h"
#include "tests/devtool/IgcFixture.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/analysis/FlightSearch.h"
#include "devtool/analysis/FlightTables.h"
#include "devtool/analysis/OlcStatistics.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/TransferContext.h"
#include "devtool/tracklog/IgcFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A flight through (latitude, longitude) [deg], one point every `seconds`.
TrackPoints Flight(const std::vector<std::pair<double, double>>& positions, GpsTime seconds = 1) {
  TrackPoints points;
  for (const auto& [lat, lon] : positions) {
    TrackPointRecord p;
    p.time = 1000000 + seconds * static_cast<GpsTime>(points.size());
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    points.push_back(p);
  }
  return points;
}

// A random flight in a box of about 20 km, now and then coming back near an earlier point; a
// point every 1000 s, so that no jump is faster than a flight can be.
TrackPoints RandomFlight(std::mt19937& random, int count) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::pair<double, double>> positions;
  for (int i = 0; i < count; ++i) {
    if (i > 1 && unit(random) < 0.3) {
      const auto& earlier = positions[static_cast<std::size_t>(unit(random) * i)];
      positions.push_back(
          {earlier.first + 0.003 * unit(random), earlier.second + 0.003 * unit(random)});
    } else {
      positions.push_back({46 + 0.2 * unit(random), 7 + 0.3 * unit(random)});
    }
  }
  return Flight(positions, 1000);
}

FlightTables Tables(std::span<const TrackPointRecord> points) {
  FlightTables t;
  EXPECT_EQ(BuildFlightTables(points, true, SearchControl{}, t), 0);
  return t;
}

// Tables of points given on the plane [m], so that their distances are exact.
FlightTables PlaneTables(const std::vector<PlanePoint>& plane) {
  FlightTables t;
  t.plane = plane;
  EXPECT_EQ(FillFlightTables(t, true, SearchControl{}), 0);
  return t;
}

std::int64_t D(const FlightTables& t, int i, int j) {
  return i <= j ? t.D(i, j) : t.D(j, i);
}

// --- Exhaustive searches over the same table, written from the rules alone. ---

std::int64_t BruteClosing(const FlightTables& t, int a, int c) {
  std::int64_t best = INT64_MAX;
  for (int s = 0; s <= a; ++s)
    for (int f = c; f < t.n; ++f)
      best = std::min(best, D(t, s, f));
  return best;
}

// The greatest sum of legs through k points in track order.
std::int64_t BruteDistance(const FlightTables& t, int k) {
  std::int64_t best = -1;
  std::vector<int> at(k);
  auto walk = [&](auto&& self, int depth, int from, std::int64_t sum) -> void {
    if (depth == k) {
      best = std::max(best, sum);
      return;
    }
    for (int i = from; i < t.n; ++i) {
      at[depth] = i;
      self(self, depth + 1, i + 1, depth == 0 ? 0 : sum + D(t, at[depth - 1], i));
    }
  };
  walk(walk, 0, 0, 0);
  return best;
}

struct BruteTriangle {
  std::int64_t value = -1;
  int a = -1, b = -1, c = -1;
};

// Free and FAI triangle under rules; ties go to the later triple (a, then c, then b).
void BruteTriangles(const FlightTables& t, TriangleRules rules, std::int64_t gap,
                    BruteTriangle& free, BruteTriangle& fai) {
  for (int a = 0; a < t.n; ++a)
    for (int c = a + 2; c < t.n; ++c)
      for (int b = a + 1; b < c; ++b) {
        const std::int64_t x = D(t, a, b), y = D(t, b, c), z = D(t, a, c), p = x + y + z;
        const std::int64_t closing = BruteClosing(t, a, c);
        bool legs;
        if (rules == TriangleRules::Olc) {
          if (5 * closing >= p) continue;
          legs = 25 * std::min({x, y, z}) >= 7 * p;
        } else {
          if (closing >= gap) continue;
          legs = std::min({x, y, z}) >= p * 7 / 25;
        }
        if (p - closing >= free.value) free = {p - closing, a, b, c};
        if (legs && p - closing >= fai.value) fai = {p - closing, a, b, c};
      }
}

void ExpectTriangle(const ReducedRoute& route, const BruteTriangle& brute, const FlightTables& t,
                    const char* what) {
  if (brute.value < 0) {
    EXPECT_EQ(route.count, 0) << what;
    return;
  }
  ASSERT_EQ(route.count, 5) << what;
  EXPECT_EQ(route.value, brute.value) << what;
  EXPECT_EQ(route.point[1], brute.a) << what;
  EXPECT_EQ(route.point[2], brute.b) << what;
  EXPECT_EQ(route.point[3], brute.c) << what;
  // The start and finish give the closing distance of the corners.
  EXPECT_LE(route.point[0], route.point[1]) << what;
  EXPECT_GE(route.point[4], route.point[3]) << what;
  EXPECT_EQ(D(t, route.point[0], route.point[4]), BruteClosing(t, brute.a, brute.c)) << what;
}

}  // namespace

TEST(Reduction, KeepsAtMostTwoThousandPointsSpreadEvenly) {
  std::vector<int> all = ReducedIndices(2000);
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_EQ(all.back(), 1999);
  for (int count : {2001, 2500, 200000}) {
    const std::vector<int> kept = ReducedIndices(count);
    ASSERT_EQ(kept.size(), 2000u) << count;
    EXPECT_EQ(kept.front(), 0);
    EXPECT_EQ(kept.back(), count - 1);
    int widest = 0;
    for (std::size_t i = 1; i < kept.size(); ++i)
      widest = std::max(widest, kept[i] - kept[i - 1]);
    EXPECT_LE(widest, count / 1999 + 1) << count;
  }
  std::mt19937 random(3);
  const TrackPoints points = RandomFlight(random, 2001);
  EXPECT_EQ(Tables(std::span(points).first(2000)).n, 2000);
  const FlightTables reduced = Tables(points);
  EXPECT_EQ(reduced.n, 2000);
  EXPECT_EQ(reduced.original[1], 1);
}

TEST(FlightSearch, EqualsAnExhaustiveSearchOnSmallFlights) {
  std::mt19937 random(20240917);
  for (int flight = 0; flight < 60; ++flight) {
    const int count = 8 + flight % 8;
    const TrackPoints points = RandomFlight(random, count);
    const FlightTables t = Tables(points);
    SCOPED_TRACE(testing::Message() << "flight " << flight << " of " << count << " points");

    for (int k = 2; k <= 5; ++k) {
      const ReducedRoute route = BestDistanceRoute(t, k);
      EXPECT_EQ(route.value, BruteDistance(t, k)) << k << " points";
      std::int64_t legs = 0;
      for (int i = 0; i + 1 < k; ++i) {
        EXPECT_LT(route.point[i], route.point[i + 1]) << k << " points";
        legs += D(t, route.point[i], route.point[i + 1]);
      }
      EXPECT_EQ(legs, route.value);
    }

    BruteTriangle free, fai;
    BruteTriangles(t, TriangleRules::Olc, 0, free, fai);
    ReducedRoute freeRoute, faiRoute;
    TriangleSearchOptions olc;
    ASSERT_EQ(SearchTriangles(t, olc, SearchControl{}, freeRoute, faiRoute), 0);
    ExpectTriangle(freeRoute, free, t, "OLC free triangle");
    ExpectTriangle(faiRoute, fai, t, "OLC FAI triangle");

    for (std::int32_t gap : {800, 3000, 100000}) {
      BruteTriangle gapFree, gapFai;
      BruteTriangles(t, TriangleRules::DistanceSet, gap, gapFree, gapFai);
      TriangleSearchOptions options;
      options.rules = TriangleRules::DistanceSet;
      options.gap = gap;
      ASSERT_EQ(SearchTriangles(t, options, SearchControl{}, freeRoute, faiRoute), 0);
      ExpectTriangle(freeRoute, gapFree, t, "free triangle");
      ExpectTriangle(faiRoute, gapFai, t, "FAI triangle");

      // Out-and-return of the distance set: 2 d(i, j) - d(i, k), start and finish below gap.
      std::int64_t best = INT64_MIN;
      for (int i = 0; i < t.n; ++i)
        for (int k = i + 2; k < t.n; ++k)
          for (int j = i + 1; j < k; ++j)
            if (D(t, i, k) < gap) best = std::max(best, 2 * D(t, i, j) - D(t, i, k));
      ReducedRoute oar;
      ASSERT_EQ(SearchOutAndReturnGap(t, gap, SearchControl{}, oar), 0);
      if (best == INT64_MIN) {
        EXPECT_EQ(oar.count, 0);
      } else {
        EXPECT_EQ(oar.value, best) << gap;
        EXPECT_EQ(oar.value,
                  2 * D(t, oar.point[0], oar.point[1]) - D(t, oar.point[0], oar.point[2]));
      }
    }

    // OLC out-and-return: start and finish below 400 m, the greatest sum through the turn point.
    std::int64_t best = -1;
    for (int i = 0; i < t.n; ++i)
      for (int k = i + 2; k < t.n; ++k)
        for (int j = i + 1; j < k; ++j)
          if (D(t, i, k) < 400) best = std::max(best, D(t, i, j) + D(t, j, k));
    ReducedRoute oar;
    ASSERT_EQ(SearchOutAndReturnOlc(t, SearchControl{}, oar), 0);
    EXPECT_EQ(oar.count, best < 0 ? 0 : 3);
    if (best >= 0) {
      EXPECT_EQ(oar.value, best);
    }
  }
}

TEST(FlightSearch, BoundedTriangleSearchFindsWhatThePlainOneFinds) {
  // A real flight and a long random one: the bounds and early exits must change nothing,
  // not even which of two equal triangles is taken.
  IgcParseResult real;
  ASSERT_GT(ParseIgcText(Fixture("xcscore__marcourt.igc"), real), 0);
  std::mt19937 random(5);
  const TrackPoints synthetic = RandomFlight(random, 300);
  for (const TrackPoints* points : {&std::as_const(real.points), &synthetic}) {
    const FlightTables t = Tables(*points);
    for (std::int32_t gap : {0, 200, 800, 5000}) {
      TriangleSearchOptions options;
      options.rules = gap == 0 ? TriangleRules::Olc : TriangleRules::DistanceSet;
      options.gap = gap;
      ReducedRoute fast[2], plain[2];
      ASSERT_EQ(SearchTriangles(t, options, SearchControl{}, fast[0], fast[1]), 0);
      ASSERT_EQ(SearchTrianglesPlain(t, options, SearchControl{}, plain[0], plain[1]), 0);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fast[i].count, plain[i].count) << gap << " " << i;
        EXPECT_EQ(fast[i].value, plain[i].value) << gap << " " << i;
        EXPECT_EQ(fast[i].point, plain[i].point) << gap << " " << i;
      }
    }
  }
}

TEST(FlightSearch, TriangleRulesAtTheirLimits) {
  // Corners A (0, 0), C (1000, 0) and B above the middle of AC, 2000 m from both: perimeter
  // 5000 m with the closing distance AC = 1000 m, a fifth of it: no candidate.
  auto olc = [](const std::vector<PlanePoint>& plane, ReducedRoute& free, ReducedRoute& fai) {
    const FlightTables t = PlaneTables(plane);
    ASSERT_EQ(SearchTriangles(t, TriangleSearchOptions{}, SearchControl{}, free, fai), 0);
  };
  ReducedRoute free, fai;
  olc({{0, 0}, {500, 1936.4916731}, {1000, 0}}, free, fai);
  EXPECT_EQ(free.count, 0);
  olc({{0, 0}, {500, 1937.5}, {1000, 0}}, free, fai);  // perimeter 5002
  EXPECT_EQ(free.count, 5);

  // A closed triangle (start and finish at the same point inside it) with a side of 27 % of
  // the perimeter is a free triangle but no FAI triangle; with 28 % it is both.
  olc({{1350, 1000}, {0, 0}, {1350, 3391.1650505}, {2700, 0}, {1350, 1000}}, free, fai);
  ASSERT_EQ(free.count, 5);
  EXPECT_EQ(free.value, 10000);
  EXPECT_EQ(fai.count, 0);
  olc({{1400, 1000}, {0, 0}, {1400, 3316.6247904}, {2800, 0}, {1400, 1000}}, free, fai);
  ASSERT_EQ(fai.count, 5);
  EXPECT_EQ(fai.value, 10000);
  EXPECT_EQ(fai.point, (std::array<int, 5>{0, 1, 2, 3, 4}));
}

TEST(FlightSearch, TrianglesOfTheDistanceSetNeedAClosingBelowTheGap) {
  // An equilateral loop of 10 km sides from A; start S and finish F 5 km west of A, 3500 m or
  // 2900 m apart: nothing closes more narrowly, so every triangle's closing is SF.
  for (const double apart : {3500.0, 2900.0}) {
    const FlightTables t = PlaneTables(
        {{-5000, -apart / 2}, {0, 0}, {10000, 0}, {5000, 8660.254}, {-5000, apart / 2}});
    TriangleSearchOptions options;
    options.rules = TriangleRules::DistanceSet;
    options.gap = 3000;
    ReducedRoute free, fai;
    ASSERT_EQ(SearchTriangles(t, options, SearchControl{}, free, fai), 0);
    if (apart > 3000) {
      EXPECT_EQ(free.count, 0);
      EXPECT_EQ(fai.count, 0);
      continue;
    }
    for (const ReducedRoute* r : {&free, &fai}) {
      ASSERT_EQ(r->count, 5);
      const int a = r->point[1], b = r->point[2], c = r->point[3];
      EXPECT_EQ(r->value, D(t, a, b) + D(t, b, c) + D(t, a, c) - 2900);
      EXPECT_EQ(r->point[0], 0);
      EXPECT_EQ(r->point[4], 4);
    }
  }
}

TEST(OptimiseFlight, ComputesTheSetAndRefinesItOnTheEllipsoid) {
  IgcParseResult flight;
  ASSERT_GT(ParseIgcText(Fixture("xcscore__marcourt.igc"), flight), 0);
  TransferRecorder progress;
  FlightDistanceSet set;
  OptimiseSettings settings;
  settings.gapDistance = 800;
  ASSERT_EQ(OptimiseFlight(flight.points, settings, &progress, set), 0);
  const std::vector<std::string> texts = progress.Texts(TransferRecorder::Kind::Status);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "Computing distance matrix");
  EXPECT_EQ(texts[1], "Computing greatest distance (2 points)");
  EXPECT_EQ(texts[4], "Computing greatest distance (5 points)");
  EXPECT_EQ(texts[5], "Computing out-and-return distance");
  EXPECT_EQ(texts[6], "Computing triangle distance");
  EXPECT_EQ(texts[7].substr(0, 21), "Computing completed (");

  // Each route is measured on the ellipsoid, in track order; more points never give less.
  const OptimisedRoute* routes[] = {&set.distance2, &set.distance3, &set.distance4, &set.distance5};
  double previous = 0;
  for (int k = 2; k <= 5; ++k) {
    const OptimisedRoute& r = *routes[k - 2];
    ASSERT_EQ(r.count, k);
    double sum = 0;
    for (int i = 0; i + 1 < k; ++i) {
      EXPECT_LT(r.index[i], r.index[i + 1]);
      EXPECT_DOUBLE_EQ(r.legs[i],
                       EllipsoidDistance(flight.points[r.index[i]], flight.points[r.index[i + 1]]));
      sum += r.legs[i];
    }
    EXPECT_DOUBLE_EQ(r.distance, sum);
    EXPECT_GE(r.distance, previous);
    previous = r.distance;
  }
  // The refined open distance is at least that of the mapped points of the search.
  const FlightTables t = Tables(flight.points);
  const ReducedRoute two = BestDistanceRoute(t, 2);
  EXPECT_GE(set.distance2.distance, EllipsoidDistance(flight.points[t.original[two.point[0]]],
                                                      flight.points[t.original[two.point[1]]]));

  for (const OptimisedRoute* r : {&set.freeTriangle, &set.faiTriangle}) {
    if (r->count == 0) continue;
    EXPECT_LT(r->closing, 800);
    EXPECT_NEAR(r->distance, r->legs[0] + r->legs[1] + r->legs[2] - r->closing, 1e-6);
  }

  // NOLOOPOPT, or a gap distance of 0, leaves out the out-and-return and the triangles.
  for (const OptimiseSettings off : {OptimiseSettings{800, true}, OptimiseSettings{0, false}}) {
    FlightDistanceSet none;
    ASSERT_EQ(OptimiseFlight(flight.points, off, nullptr, none), 0);
    EXPECT_EQ(none.outAndReturn.distance, 0);
    EXPECT_EQ(none.freeTriangle.distance, 0);
    EXPECT_EQ(none.faiTriangle.distance, 0);
    EXPECT_EQ(none.distance5.distance, set.distance5.distance);
  }
}

TEST(OptimiseFlight, HaltsAtEveryStepWithoutAResult) {
  std::mt19937 random(9);
  const TrackPoints points = RandomFlight(random, 120);
  TransferRecorder counting;
  FlightDistanceSet set;
  ASSERT_EQ(OptimiseFlight(points, OptimiseSettings{}, &counting, set), 0);
  const int polls = counting.Polls();
  ASSERT_GT(polls, 300);  // rows of the tables and of the searches
  for (int at : {1, 50, 125, polls - 100, polls - 1}) {
    TransferRecorder progress;
    progress.AbortAfterPolls(at);
    EXPECT_EQ(OptimiseFlight(points, OptimiseSettings{}, &progress, set), -1) << at;
    EXPECT_EQ(progress.Texts(TransferRecorder::Kind::Status).back(), "Computation halted");
    EXPECT_EQ(set.distance2.count, 0) << at;
    EXPECT_EQ(set.faiTriangle.count, 0) << at;
  }
}

namespace {

// Every route of a distance set and an OLC result, named.
std::vector<std::pair<const char*, OptimisedRoute>> Routes(const FlightDistanceSet& set,
                                                           const OlcResult& olc) {
  return {{"distance 2", set.distance2},           {"distance 3", set.distance3},
          {"distance 4", set.distance4},           {"distance 5", set.distance5},
          {"out-and-return", set.outAndReturn},    {"free triangle", set.freeTriangle},
          {"FAI triangle", set.faiTriangle},       {"OLC free distance", olc.freeDistance},
          {"OLC free triangle", olc.freeTriangle}, {"OLC FAI triangle", olc.faiTriangle},
          {"OLC out-and-return", olc.outAndReturn}};
}

TEST(OptimiseFlight, EveryReportedLoopRouteKeepsItsRule) {
  // On marcourt the FAI refinement once found no route that keeps the leg shares and reported
  // the mapped table corners anyway: legs 3.888, 3.565 and 6.026 km, the middle one 26.4 % of
  // the perimeter. Whatever a search finds, a route it reports keeps its rule.
  for (const char* name : {"xcscore__marcourt.igc", "goigc__0024.igc", "goigc__0206.igc"}) {
    SCOPED_TRACE(name);
    IgcParseResult flight;
    ASSERT_GT(ParseIgcText(Fixture(name), flight), 0);
    FlightDistanceSet set;
    OlcResult olc;
    OlcProgress progress;
    ASSERT_EQ(OptimiseFlight(flight.points, OptimiseSettings{}, nullptr, set), 0);
    ASSERT_EQ(RunOlcSearch(flight.points, progress, olc), 0);
    struct Triangle {
      const char* kind;
      const OptimisedRoute& route;
      bool fai, olc;
    };
    for (const Triangle& t : {Triangle{"free", set.freeTriangle, false, false},
                              Triangle{"FAI", set.faiTriangle, true, false},
                              Triangle{"OLC free", olc.freeTriangle, false, true},
                              Triangle{"OLC FAI", olc.faiTriangle, true, true}}) {
      SCOPED_TRACE(t.kind);
      const OptimisedRoute& r = t.route;
      if (r.count == 0) continue;
      ASSERT_EQ(r.count, 5);
      const double perimeter = r.legs[0] + r.legs[1] + r.legs[2];
      EXPECT_DOUBLE_EQ(r.legs[0],
                       EllipsoidDistance(flight.points[r.index[1]], flight.points[r.index[2]]));
      EXPECT_DOUBLE_EQ(r.legs[1],
                       EllipsoidDistance(flight.points[r.index[2]], flight.points[r.index[3]]));
      EXPECT_DOUBLE_EQ(r.legs[2],
                       EllipsoidDistance(flight.points[r.index[1]], flight.points[r.index[3]]));
      if (t.olc) {
        EXPECT_LT(5 * r.closing, perimeter);
      } else {
        EXPECT_LT(r.closing, OptimiseSettings{}.gapDistance);
      }
      for (int i = 0; i < 3 && t.fai; ++i)
        EXPECT_GE(r.legs[i], 0.28 * perimeter) << "leg " << i << " of " << perimeter << " m";
    }
    if (set.outAndReturn.count) {
      EXPECT_LT(set.outAndReturn.closing, OptimiseSettings{}.gapDistance);
    }
    if (olc.outAndReturn.count) {
      EXPECT_LT(olc.outAndReturn.closing, 400);
    }
  }
}

TEST(OptimiseFlight, SkipsFixesTheSpeedRuleDropsWithoutChangingTheLog) {
  // A real flight of 549 fixes with one fix at 0 N 0 E in the middle: once a free distance of
  // 10,699 km. Every route must be the one of the same log without that fix.
  IgcParseResult flight;
  ASSERT_GT(ParseIgcText(Fixture("goigc__0206.igc"), flight), 0);
  const TrackPoints log = flight.points;
  const auto junk = std::find_if(log.begin(), log.end(), [](const TrackPointRecord& p) {
    return p.latitude == 0 && p.longitude == 0;
  });
  ASSERT_NE(junk, log.end());
  const int junkIndex = static_cast<int>(junk - log.begin());
  TrackPoints clean = log;
  clean.erase(clean.begin() + junkIndex);

  FlightDistanceSet set, cleanSet;
  OlcResult olc, cleanOlc;
  OlcProgress progress, cleanProgress;
  ASSERT_EQ(OptimiseFlight(flight.points, OptimiseSettings{}, nullptr, set), 0);
  ASSERT_EQ(RunOlcSearch(flight.points, progress, olc), 0);
  ASSERT_EQ(OptimiseFlight(clean, OptimiseSettings{}, nullptr, cleanSet), 0);
  ASSERT_EQ(RunOlcSearch(clean, cleanProgress, cleanOlc), 0);
  EXPECT_EQ(flight.points.size(), log.size());  // the log keeps its fixes

  const auto routes = Routes(set, olc), cleanRoutes = Routes(cleanSet, cleanOlc);
  for (std::size_t r = 0; r < routes.size(); ++r) {
    SCOPED_TRACE(routes[r].first);
    const OptimisedRoute& got = routes[r].second;
    const OptimisedRoute& want = cleanRoutes[r].second;
    EXPECT_DOUBLE_EQ(got.distance, want.distance);
    EXPECT_LT(got.distance, 1.5e6);
    ASSERT_EQ(got.count, want.count);
    for (int i = 0; i < got.count; ++i)
      EXPECT_EQ(got.index[i], want.index[i] < junkIndex ? want.index[i] : want.index[i] + 1);
  }
}

// The value of an OLC FAI triangle route (start, three corners, finish) on the ellipsoid, or -1
// when it breaks a rule: the order (the start at or before the first corner, the finish at or
// after the third), the 28 % share, and the closing below a fifth of the perimeter.
double OlcFaiValue(std::span<const TrackPointRecord> points, const std::array<int, 5>& r) {
  if (r[0] < 0 || r[0] > r[1] || r[1] >= r[2] || r[2] >= r[3] || r[3] > r[4] ||
      r[4] >= static_cast<int>(points.size()))
    return -1;
  const double a = EllipsoidDistance(points[r[1]], points[r[2]]);
  const double b = EllipsoidDistance(points[r[2]], points[r[3]]);
  const double c = EllipsoidDistance(points[r[3]], points[r[1]]);
  const double closing = EllipsoidDistance(points[r[0]], points[r[4]]);
  const double perimeter = a + b + c;
  if (std::min({a, b, c}) < 0.28 * perimeter || 5 * closing >= perimeter) return -1;
  return perimeter - closing;
}

TEST(RefineRoute, AFaiTriangleMayStartAtItsFirstCornerAndFinishAtItsThird) {
  // Out from the first fix to two corners and back toward it, the last fix 1 km short: the
  // best triangle has its first corner at the first fix, which is also the only possible start.
  std::vector<std::pair<double, double>> positions;
  const std::pair<double, double> corners[] = {
      {46, 7}, {46, 7.13}, {46.09, 7.065}, {46.009, 7.007}};
  for (int leg = 0; leg < 3; ++leg)
    for (int i = 0; i < 1000; ++i) {
      const double f = i / 1000.0;
      positions.push_back(
          {corners[leg].first + f * (corners[leg + 1].first - corners[leg].first),
           corners[leg].second + f * (corners[leg + 1].second - corners[leg].second)});
    }
  positions.push_back(corners[3]);
  const TrackPoints points = Flight(positions);
  OlcProgress progress;
  OlcResult result;
  ASSERT_EQ(RunOlcSearch(points, progress, result), 0);
  const OptimisedRoute& fai = result.faiTriangle;
  ASSERT_EQ(fai.count, 5);
  EXPECT_EQ(fai.index[0], 0);
  EXPECT_EQ(fai.index[1], 0);
  EXPECT_EQ(fai.index[4], static_cast<int>(points.size()) - 1);
  EXPECT_NEAR(fai.distance, OlcFaiValue(points, fai.index), 1e-6);
}

TEST(RefineRoute, NoSingleFixMoveImprovesTheFaiTriangleOfASmallFlight) {
  // goigc__0206: a triangle of some 400 m in a thermal; the best of the reduced points leads to
  // a triangle whose corners and closing pair lie beyond the climb's window from the best.
  IgcParseResult parsed;
  ASSERT_GT(ParseIgcText(Fixture("goigc__0206.igc"), parsed), 0);
  const TrackPoints& points = parsed.points;
  // The search leaves out the fixes the speed rule proves impossible: so do the moves.
  TrackPoints kept;
  std::vector<int> original;
  if (!PlausibleFixes(points, kept, original))
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
      original.push_back(i);
  OlcProgress progress;
  OlcResult result;
  ASSERT_EQ(RunOlcSearch(points, progress, result), 0);
  const OptimisedRoute& fai = result.faiTriangle;
  ASSERT_EQ(fai.count, 5);
  const double value = OlcFaiValue(points, fai.index);
  ASSERT_GT(value, 0);
  EXPECT_NEAR(fai.distance, value, 1e-6);
  for (int g = 0; g < 5; ++g)
    for (int i : original) {
      std::array<int, 5> moved = fai.index;
      moved[g] = i;
      ASSERT_LE(OlcFaiValue(points, moved), value + 1e-6) << "point " << g << " to " << i;
    }
}

TEST(RefineRoute, MovesAnFaiCornerOutWithTheClosingPairThatIsThenBest) {
  // xcscore__discontinuity: a triangle of some 900 m early in a long flight. Moving the third
  // corner on from fix 295 to 298 gains only with a closing pair far from the one before
  // (62-314 instead of 60-295); no single fix move reaches it.
  IgcParseResult parsed;
  ASSERT_GT(ParseIgcText(Fixture("xcscore__discontinuity.igc"), parsed), 0);
  const TrackPoints& points = parsed.points;
  const double known = OlcFaiValue(points, {62, 68, 161, 298, 314});
  ASSERT_NEAR(known, 710.2, 0.1);
  OlcProgress progress;
  OlcResult result;
  ASSERT_EQ(RunOlcSearch(points, progress, result), 0);
  const OptimisedRoute& fai = result.faiTriangle;
  ASSERT_EQ(fai.count, 5);
  EXPECT_NEAR(fai.distance, OlcFaiValue(points, fai.index), 1e-6);
  EXPECT_GE(fai.distance, known);
}

TEST(RefineRoute, ClimbsToTheFarthestFixBetweenReducedPoints) {
  // 20,000 fixes out 20 km and back: the reduction keeps one fix in ten (9994 and 10005 here),
  // the turn point of the return is a fix it drops, more than 2 fixes from any it keeps.
  std::vector<std::pair<double, double>> positions;
  const int out = 10000;
  for (int i = 0; i <= out; ++i)
    positions.push_back({46, 7 + 0.26 * i / out});
  for (int i = out - 1; positions.size() < 20000; --i)
    positions.push_back({46.0001, 7 + 0.26 * i / out});
  const TrackPoints points = Flight(positions);
  const FlightTables t = Tables(points);
  ASSERT_EQ(t.n, kMaxReducedPoints);
  ASSERT_EQ(std::find(t.original.begin(), t.original.end(), out), t.original.end());

  const OptimisedRoute two = RefineRoute(points, t, BestDistanceRoute(t, 2), RefineRule::Distance);
  ASSERT_EQ(two.count, 2);
  EXPECT_EQ(two.index[0], 0);
  EXPECT_EQ(two.index[1], out);
  EXPECT_DOUBLE_EQ(two.distance, EllipsoidDistance(points[0], points[out]));
}

}  // namespace
