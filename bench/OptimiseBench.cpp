// Flight optimisation of the device tool on real ten-hour flights (or a synthetic one when the
// shared flights folder is absent): the flight distance set (OptimiseFlight), the full OLC
// search and its parts, the bounded triangle search beside the plain walk over all 1.3 billion
// triples of a 2000-point reduction, and the igc-xc-score package on the same file in the same
// run (node bench/xcscore/navdrop-xcscore.mjs). At the end a table gives the times, their
// ratios and the free distance and FAI triangle of both.
//
//   build/release/bench/optimise_bench [--benchmark_filter=...]
//   NAVDROP_BENCH_FLIGHTS="a.igc b.igc" chooses other flights.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/analysis/FlightSearch.h"
#include "devtool/analysis/FlightTables.h"
#include "devtool/analysis/OlcStatistics.h"
#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/IgcFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The repository: the first folder above the executable that holds bench/xcscore.
std::filesystem::path Repository() {
  // With the error_code overload, a failed read_symlink returns an empty path. The loop then does
  // not run, and the current folder is returned.
  std::error_code error;
  // /proc/self/exe is the Linux link to the running executable.
  std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  // The loop climbs toward the root, and the root itself is never tested.
  for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (std::filesystem::is_directory(dir / "bench" / "xcscore")) return dir;
  return std::filesystem::current_path();
}

// The shared flights beside the repository (../shared/data/flights).
std::string FlightsFolder() {
  return (Repository().parent_path() / "shared" / "data" / "flights").string();
}

// One benchmark input: a display name, its IGC file, and the parsed fixes.
struct Flight {
  std::string name;
  std::string path;  // empty for the synthetic flight
  TrackPoints points;
};

// Ten hours at one fix a second: three FAI triangles of about 100 km flown one after the other,
// with thermals (circles of 100 m) every few kilometres.
TrackPoints SyntheticFlight() {
  TrackPoints points;
  // The last corner repeats the first, so the three legs close the triangle.
  const double corners[4][2] = {{46.0, 7.0}, {46.0, 7.43}, {46.26, 7.215}, {46.0, 7.0}};
  const int count = 36000;
  for (int i = 0; i < count; ++i) {
    // s runs from 0 to 9 over the flight and is taken modulo 3, so the triangle is flown three
    // times. For example, i = 12000 gives 9 * 12000 / 36000 = 3, and fmod gives 0: leg 0 of the
    // second lap.
    const double s = std::fmod(9.0 * i / count, 3.0);
    // The clamp keeps leg at 2 or less, so corners[leg + 1] stays in range.
    const int leg = std::min(2, static_cast<int>(s));
    // f is the fraction of the current leg already flown, from 0 to 1.
    const double f = s - leg;
    // The phase advances by 2π every 30 fixes, so one circle takes 30 s.
    const double circle = i * 2 * std::numbers::pi / 30;
    // The boolean multiplies as 0 or 1, so circling happens only during the first 120 s of every
    // 600. The circle offsets are 0.0009 degrees of latitude and 0.0013 of longitude.
    const double lat = corners[leg][0] + (corners[leg + 1][0] - corners[leg][0]) * f +
                       0.0009 * std::sin(circle) * (i % 600 < 120);
    const double lon = corners[leg][1] + (corners[leg + 1][1] - corners[leg][1]) * f +
                       0.0013 * std::cos(circle) * (i % 600 < 120);
    TrackPointRecord p;
    p.time = 1000000000 + i;
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    p.gpsAltitude = 15000;
    points.push_back(p);
  }
  // Only the first fix carries the new-segment flag.
  points[0].flags = kPointNewSegment;
  return points;
}

std::vector<Flight>& Flights() {
  // Args calls this while the BENCHMARK lines are registered, before main runs, so the flights are
  // read and parsed at that point and only once.
  static std::vector<Flight> flights = [] {
    std::vector<Flight> list;
    std::vector<std::string> paths;
    // The variable is split on whitespace into separate paths.
    if (const char* chosen = std::getenv("NAVDROP_BENCH_FLIGHTS")) {
      std::istringstream words(chosen);
      for (std::string p; words >> p;)
        paths.push_back(p);
    } else if (std::filesystem::is_directory(FlightsFolder())) {
      // A ten-hour triangle flight and the ten-hour out-and-return record.
      paths = {FlightsFolder() + "/xcscore__opentri-xcontest-428.31.igc",
               FlightsFolder() + "/xcscore__out-and-return-record.igc"};
    }
    for (const std::string& path : paths) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      IgcParseResult parsed;
      // A negative result means the parse failed. That flight is left out, and the parser's
      // message goes to stderr.
      if (ParseIgcText(text.str(), parsed) < 0) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), parsed.error.c_str());
        continue;
      }
      // The display name is the file name without its folder or extension.
      list.push_back({std::filesystem::path(path).stem().string(), path, parsed.points});
    }
    // The synthetic flight is used only when no file could be loaded.
    if (list.empty()) list.push_back({"synthetic-ten-hours", "", SyntheticFlight()});
    return list;
  }();
  return flights;
}

// Builds the tables once per flight index and caches them, so the search benchmarks time only the
// searches. Map nodes never move and each table sits behind its own unique_ptr, so the returned
// reference stays valid.
const FlightTables& TablesOf(std::size_t flight) {
  static std::map<std::size_t, std::unique_ptr<FlightTables>> cache;
  auto& t = cache[flight];
  if (!t) {
    t = std::make_unique<FlightTables>();
    BuildFlightTables(Flights()[flight].points, true, SearchControl{}, *t);
  }
  return *t;
}

// Milliseconds per run of each benchmark and flight, for the summary.
std::map<std::string, double>& Times() {
  static std::map<std::string, double> times;
  return times;
}
// The key is "what/name", for example "OLC search/synthetic-ten-hours". PrintSummary looks the
// time up under the same key, and a later run overwrites it.
void Record(benchmark::State& state, const std::string& what, double ms) {
  Times()[what + "/" + Flights()[state.range(0)].name] = ms;
}
double Elapsed(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Adds one argument per flight index, so each benchmark runs once per flight, and state.range(0)
// selects it.
void Args(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < Flights().size(); ++i)
    b->Arg(static_cast<int>(i));
  b->Unit(benchmark::kMillisecond);
}

void BM_OptimiseFlight(benchmark::State& state) {
  const TrackPoints& points = Flights()[state.range(0)].points;
  double total = 0;
  for (auto _ : state) {
    // Besides the library's own timing, each run is timed with steady_clock and totalled, to give
    // the mean that the summary prints.
    const auto start = std::chrono::steady_clock::now();
    FlightDistanceSet set;
    benchmark::DoNotOptimize(OptimiseFlight(points, OptimiseSettings{}, nullptr, set));
    total += Elapsed(start);
  }
  state.SetLabel(Flights()[state.range(0)].name);
  Record(state, "OptimiseFlight", total / state.iterations());
}
BENCHMARK(BM_OptimiseFlight)->Apply(Args);

// One slot per flight index modulo 8. PrintSummary reads the free distance and FAI triangle for
// flight i from slot i % 8.
OlcResult gOlc[8];

void BM_OlcSearch(benchmark::State& state) {
  const TrackPoints& points = Flights()[state.range(0)].points;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    OlcProgress progress;
    benchmark::DoNotOptimize(RunOlcSearch(points, progress, gOlc[state.range(0) % 8]));
    total += Elapsed(start);
  }
  state.SetLabel(Flights()[state.range(0)].name);
  Record(state, "OLC search", total / state.iterations());
}
BENCHMARK(BM_OlcSearch)->Apply(Args);

void BM_BuildTables(benchmark::State& state) {
  const TrackPoints& points = Flights()[state.range(0)].points;
  for (auto _ : state) {
    FlightTables t;
    // Unlike TablesOf, this builds fresh tables in every iteration, so the building itself is what
    // is timed.
    benchmark::DoNotOptimize(BuildFlightTables(points, true, SearchControl{}, t));
  }
  state.SetLabel(Flights()[state.range(0)].name);
}
BENCHMARK(BM_BuildTables)->Apply(Args);

void BM_OutAndReturnOlc(benchmark::State& state) {
  const FlightTables& t = TablesOf(state.range(0));
  for (auto _ : state) {
    ReducedRoute route;
    benchmark::DoNotOptimize(SearchOutAndReturnOlc(t, SearchControl{}, route));
  }
  state.SetLabel(Flights()[state.range(0)].name);
}
BENCHMARK(BM_OutAndReturnOlc)->Apply(Args);

// Plain is fixed at compile time, so one body serves both the bounded and the plain search.
template <bool Plain>
void TriangleSearch(benchmark::State& state, TriangleRules rules) {
  const FlightTables& t = TablesOf(state.range(0));
  TriangleSearchOptions options;
  options.rules = rules;
  options.gap = 800;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ReducedRoute free, fai;
    if (Plain)
      benchmark::DoNotOptimize(SearchTrianglesPlain(t, options, SearchControl{}, free, fai));
    else
      benchmark::DoNotOptimize(SearchTriangles(t, options, SearchControl{}, free, fai));
    total += Elapsed(start);
  }
  state.SetLabel(Flights()[state.range(0)].name);
  // This builds keys such as "plain OLC triangles" and "bounded OLC triangles", which PrintSummary
  // looks up to print their ratio.
  Record(state,
         std::string(Plain ? "plain" : "bounded") +
             (rules == TriangleRules::Olc ? " OLC triangles" : " gap triangles"),
         total / state.iterations());
}
void BM_TrianglesOlc(benchmark::State& state) {
  TriangleSearch<false>(state, TriangleRules::Olc);
}
void BM_TrianglesOlcPlain(benchmark::State& state) {
  TriangleSearch<true>(state, TriangleRules::Olc);
}
void BM_TrianglesGap(benchmark::State& state) {
  TriangleSearch<false>(state, TriangleRules::DistanceSet);
}
BENCHMARK(BM_TrianglesOlc)->Apply(Args);
// The plain walk is run for a single iteration only.
BENCHMARK(BM_TrianglesOlcPlain)->Apply(Args)->Iterations(1);
BENCHMARK(BM_TrianglesGap)->Apply(Args);

// --- igc-xc-score on the same file ---

struct XcScore {
  // ran becomes true only once the script's output holds both results.
  bool ran = false;
  std::string error;
  double ms = 0, freeKm = 0, faiKm = 0;
  bool freeOptimal = false, faiOptimal = false;
};
std::map<std::size_t, XcScore>& XcScores() {
  static std::map<std::size_t, XcScore> scores;
  return scores;
}

// The number after "key": at or after from in text; 0 when absent.
double NumberAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
  // Adding key.size() + 3 steps past the two quotes and the colon. For "ms", the pattern "ms": is
  // 5 characters long. strtod skips leading spaces and gives 0 when no number follows.
  const std::size_t at = text.find("\"" + key + "\":", from);
  return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + key.size() + 3, nullptr);
}
bool TrueAfter(const std::string& text, const std::string& key, std::size_t from) {
  const std::size_t at = text.find("\"" + key + "\":", from);
  // This matches only when the four characters right after the colon spell true, with no space
  // between.
  return at != std::string::npos && text.compare(at + key.size() + 3, 4, "true") == 0;
}

// Seconds igc-xc-score may spend per rule before giving its best so far (NAVDROP_XCSCORE_MAX).
int XcScoreSeconds() {
  const char* seconds = std::getenv("NAVDROP_XCSCORE_MAX");
  // atoi gives 0 for a value that is not a number.
  return seconds ? std::atoi(seconds) : 60;
}

void BM_IgcXcScore(benchmark::State& state) {
  const Flight& flight = Flights()[state.range(0)];
  state.SetLabel(flight.name);
  const std::filesystem::path script = Repository() / "bench" / "xcscore" / "navdrop-xcscore.mjs";
  XcScore& x = XcScores()[state.range(0)];
  // The synthetic flight has no IGC file to pass to the script.
  if (flight.path.empty()) {
    x.error = "synthetic flight";
    state.SkipWithError("igc-xc-score needs an IGC file");
    return;
  }
  if (!std::filesystem::is_directory(script.parent_path() / "node_modules" / "igc-xc-score")) {
    x.error = "not installed";
    state.SkipWithError("igc-xc-score is not installed: run `npm ci` in bench/xcscore");
    return;
  }
  for (auto _ : state) {
    // Both paths are wrapped in single quotes for the shell, and stderr is merged into the output
    // so that any error text ends up in x.error.
    const std::string command = "node '" + script.string() + "' '" + flight.path + "' " +
                                std::to_string(XcScoreSeconds()) + " 2>&1";
    std::string out;
    // If popen fails, out stays empty and the marker check below skips the benchmark.
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
      pclose(pipe);
    }
    // km and optimal are searched from each marker, so each result reads its own values. ms is
    // taken from the first occurrence in the whole output.
    const std::size_t free = out.find("\"free_distance\""), fai = out.find("\"fai_triangle\"");
    if (free == std::string::npos || fai == std::string::npos) {
      x.error = out.substr(0, 200);
      state.SkipWithError("igc-xc-score gave no result");
      return;
    }
    x.ran = true;
    x.ms = NumberAfter(out, "ms");
    x.freeKm = NumberAfter(out, "km", free);
    x.faiKm = NumberAfter(out, "km", fai);
    x.freeOptimal = TrueAfter(out, "optimal", free);
    x.faiOptimal = TrueAfter(out, "optimal", fai);
    // The iteration time is the script's own reported figure, so starting node is not counted.
    state.SetIterationTime(x.ms / 1000);
  }
  Record(state, "igc-xc-score", x.ms);
}
BENCHMARK(BM_IgcXcScore)->Apply(Args)->Iterations(1)->UseManualTime();

// Reads Times, XcScores and gOlc as the benchmarks left them. A time that was never recorded, for
// example because a filter left its benchmark out, prints as 0.
void PrintSummary() {
  std::printf("\nFlight optimisation side by side (milliseconds per run; ratio = other / ours)\n");
  for (std::size_t i = 0; i < Flights().size(); ++i) {
    const Flight& f = Flights()[i];
    auto time = [&f](const std::string& what) {
      const auto it = Times().find(what + "/" + f.name);
      return it == Times().end() ? 0.0 : it->second;
    };
    const double olc = time("OLC search"), set = time("OptimiseFlight");
    const double plain = time("plain OLC triangles"), bounded = time("bounded OLC triangles");
    std::printf("\n%s (%zu fixes)\n", f.name.c_str(), f.points.size());
    std::printf("  OptimiseFlight (flight distance set)  %9.1f ms\n", set);
    std::printf(
        "  OLC search (tables, free distance, out-and-return, triangles, refinement)  %9.1f ms\n",
        olc);
    // The ratio is printed only when both triangle searches were recorded.
    if (plain > 0 && bounded > 0)
      std::printf("  OLC triangle search: plain walk %.1f ms, bounded %.1f ms: %.0fx faster\n",
                  plain, bounded, plain / bounded);
    // operator[] creates a default entry when BM_IgcXcScore never ran for this flight, and that
    // entry then reports not run.
    const XcScore& x = XcScores()[i];
    const OlcResult& r = gOlc[i % 8];
    if (!x.ran) {
      std::printf("  igc-xc-score: not run (%s)\n", x.error.c_str());
      continue;
    }
    std::printf(
        "  igc-xc-score (free flight + FAI triangle, XContest rules, Vincenty)  %9.1f ms: "
        "%.1fx the time of our OLC search\n",
        x.ms, olc > 0 ? x.ms / olc : 0.0);
    // Our distances are in metres and are divided by 1000 to compare with the script's kilometres.
    std::printf("  free distance [km]  ours %.2f  igc-xc-score %.2f%s  difference %+.2f\n",
                r.freeDistance.distance / 1000, x.freeKm, x.freeOptimal ? "" : " (not proven best)",
                r.freeDistance.distance / 1000 - x.freeKm);
    std::printf("  FAI triangle [km]   ours %.2f  igc-xc-score %.2f%s  difference %+.2f\n",
                r.faiTriangle.distance / 1000, x.faiKm, x.faiOptimal ? "" : " (not proven best)",
                r.faiTriangle.distance / 1000 - x.faiKm);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Any unknown command-line flag ends the program with exit code 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // The summary is printed only after every selected benchmark has filled the shared tables.
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
