// Track core: the ellipsoidal distance per call, side by side with GeographicLib's inverse
// solution on the same pairs, and the whole computation of a loaded track (values, properties,
// phases) on a ten-hour flight with a fix every second.
//
// At the end the ratio of each CalcDistance set to GeographicLib's on the same set is printed.

#include "album/common/DateTime.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <benchmark/benchmark.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct TPair {
  double lat1, lon1, lat2, lon2;
};

// 0: fixes of a flight (5 to 50 m apart); 1: 1 to 100 km; 2: anywhere on the globe (pairs for
// which Vincenty settles).
std::vector<TPair> Pairs(int set) {
  std::mt19937_64 rng(1234 + set);
  std::uniform_real_distribution<double> unit(-1, 1), uniform(0, 1);
  std::vector<TPair> pairs;
  while (pairs.size() < 1024) {
    TPair p{};
    p.lat1 = std::asin(unit(rng)) * 180 / kPi;
    p.lon1 = 180 * unit(rng);
    if (set == 2) {
      p.lat2 = std::asin(unit(rng)) * 180 / kPi;
      p.lon2 = 180 * unit(rng);
      if (CalcDistanceLL(DefaultDatum(), p.lat2, p.lon2, p.lat1, p.lon1).Distance == 0) continue;
    } else {
      p.lat1 = std::fmod(p.lat1, 70);
      const double metres = set == 0 ? 5 + 45 * uniform(rng) : 1000 + 99000 * uniform(rng);
      const double azimuth = 2 * kPi * uniform(rng);
      p.lat2 = p.lat1 + metres * std::cos(azimuth) / 111000;
      p.lon2 = p.lon1 + metres * std::sin(azimuth) / (111000 * std::cos(p.lat1 * kPi / 180));
    }
    pairs.push_back(p);
  }
  return pairs;
}

void BM_CalcDistance(benchmark::State& state) {
  const std::vector<TPair> pairs = Pairs(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const TPair& p = pairs[i++ & 1023];
    benchmark::DoNotOptimize(CalcDistanceLL(DefaultDatum(), p.lat2, p.lon2, p.lat1, p.lon1));
  }
}
BENCHMARK(BM_CalcDistance)->DenseRange(0, 2);

void BM_GeographicLibInverse(benchmark::State& state) {
  const std::vector<TPair> pairs = Pairs(static_cast<int>(state.range(0)));
  const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
  std::size_t i = 0;
  for (auto _ : state) {
    const TPair& p = pairs[i++ & 1023];
    double s12, azi1, azi2;
    geodesic.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
    benchmark::DoNotOptimize(s12);
    benchmark::DoNotOptimize(azi2);
  }
}
BENCHMARK(BM_GeographicLibInverse)->DenseRange(0, 2);

// A glider flight of 36,000 fixes one second apart: 5 minutes on the ground, a 10-minute
// aerotow, then thermals (circles of 25 s, climbing) and glides (straight, sinking) for the rest
// of the ten hours, a landing and 5 minutes on the ground. Altitudes in whole metres.
std::unique_ptr<TGpsTrack> SyntheticFlight() {
  constexpr int kPoints = 36000;
  auto track = std::make_unique<TGpsTrack>();
  track->Points.Reserve(kPoints);
  std::mt19937_64 rng(99);
  std::normal_distribution<double> noise(0, 0.3);
  double lat = 46.7, lon = 7.4, alt = 600, heading = 0.3;
  const quint32 start = 1278000000;
  for (int i = 0; i < kPoints; ++i) {
    double speed = 0, climb = 0;
    if (i < 300 || i >= kPoints - 300) {
      speed = 0;
    } else if (i < 900) {
      speed = 32;  // aerotow
      climb = 1.1;
    } else if (i >= kPoints - 330) {
      speed = 12;  // landing
      climb = -0.5;
    } else if ((i / 600) % 2 == 0) {
      speed = 14;  // thermal: a full circle every 25 s
      climb = 1.5;
      heading += 2 * kPi / 25;
    } else {
      speed = 28;  // glide
      climb = -1.4;
      heading += 0.002;
    }
    alt = std::max(alt + climb + (speed > 0 ? noise(rng) : 0), 400.0);
    lat += speed * std::cos(heading) / 111195;
    lon += speed * std::sin(heading) / (111195 * std::cos(lat * kPi / 180));
    auto point = std::make_unique<TGpsPoint>();
    point->latitude = lat;
    point->longitude = lon;
    point->altitude = static_cast<float>(std::floor(alt));
    point->time = start + static_cast<quint32>(i);
    point->datetime = UnixToDateTime(point->time);
    track->Points.Add(std::move(point));
  }
  return track;
}

void SetPointCounters(benchmark::State& state, int points) {
  state.counters["points"] = points;
  // Time per point (the counter is inverted: seconds per point).
  state.counters["per_point"] = benchmark::Counter(
      points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a loader runs on a track: values, properties, phases.
void BM_TrackPipeline(benchmark::State& state) {
  const std::unique_ptr<TGpsTrack> track = SyntheticFlight();
  for (auto _ : state) {
    track->CalculateValues();
    track->CalculateProperties();
    track->DetectPointTypes(true);
    benchmark::DoNotOptimize(track->RouteStartIdx);
  }
  SetPointCounters(state, track->Points.Count());
}
BENCHMARK(BM_TrackPipeline)->Unit(benchmark::kMillisecond);

// The stages on their own (CalculateValues includes CalculateDistToPrev).
void BM_CalculateDistToPrev(benchmark::State& state) {
  const std::unique_ptr<TGpsTrack> track = SyntheticFlight();
  for (auto _ : state) {
    track->CalculateDistToPrev();
    benchmark::DoNotOptimize(track->ProjectedDistance);
  }
  SetPointCounters(state, track->Points.Count());
}
BENCHMARK(BM_CalculateDistToPrev)->Unit(benchmark::kMillisecond);

void BM_CalculateValues(benchmark::State& state) {
  const std::unique_ptr<TGpsTrack> track = SyntheticFlight();
  for (auto _ : state) {
    track->CalculateValues();
    benchmark::DoNotOptimize(track->Points[1000].linDist);
  }
  SetPointCounters(state, track->Points.Count());
}
BENCHMARK(BM_CalculateValues)->Unit(benchmark::kMillisecond);

void BM_CalculateProperties(benchmark::State& state) {
  const std::unique_ptr<TGpsTrack> track = SyntheticFlight();
  track->CalculateValues();
  for (auto _ : state) {
    track->CalculateProperties();
    benchmark::DoNotOptimize(track->MaxHeight);
  }
  SetPointCounters(state, track->Points.Count());
}
BENCHMARK(BM_CalculateProperties)->Unit(benchmark::kMillisecond);

// Phase detection; Arg 1: a ten-hour drive on a flat, winding road (ground project), where the
// tow search finds no end and runs its turn test at every point.
void BM_DetectPointTypes(benchmark::State& state) {
  const bool drive = state.range(0) == 1;
  const std::unique_ptr<TGpsTrack> track = SyntheticFlight();
  if (drive) {
    for (int i = 0; i < track->Points.Count(); ++i)
      track->Points[i].altitude = 450;
  }
  track->CalculateValues();
  if (drive) {  // gentle curves only: 90 degrees take longer than 15 s
    for (int i = 0; i < track->Points.Count(); ++i) {
      track->Points[i].heading = 1.2 * std::sin(i / 60.0);
      track->Points[i].calcHorizSpeed = i < 300 ? 0 : 15;
    }
  }
  for (auto _ : state) {
    track->DetectPointTypes(!drive);
    benchmark::DoNotOptimize(track->RouteStartIdx);
  }
  SetPointCounters(state, track->Points.Count());
}
BENCHMARK(BM_DetectPointTypes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Console output as usual, plus the ratio of each CalcDistance set to GeographicLib's.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // CPU time, which a busy machine disturbs less; the median when repetitions were asked for.
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || median)
        fNsPerIteration[run.run_name.str()] = run.GetAdjustedCPUTime();  // [ns]
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* sets[] = {"flight fixes", "1-100 km", "global"};
    for (int set = 0; set < 3; ++set) {
      char ourName[40], theirName[40];
      std::snprintf(ourName, sizeof ourName, "BM_CalcDistance/%d", set);
      std::snprintf(theirName, sizeof theirName, "BM_GeographicLibInverse/%d", set);
      const auto ours = fNsPerIteration.find(ourName);
      const auto theirs = fNsPerIteration.find(theirName);
      if (ours == fNsPerIteration.end() || theirs == fNsPerIteration.end()) continue;
      std::printf("CalcDistance / GeographicLib Inverse, %s: %.1f ns / %.1f ns CPU = %.2f\n",
                  sets[set], ours->second, theirs->second, ours->second / theirs->second);
    }
  }

 private:
  std::map<std::string, double> fNsPerIteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  InitDistanceTables();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
