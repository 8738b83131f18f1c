// Writing and reading a 40,000-point track log (eleven hours at one point a second) as a CSV
// table (with the fixed columns only and with every optional column) and as a KML animation track,
// against GPSBabel reading the same files (a whole process per iteration). At the end the ratios of
// GPSBabel's time to ours are printed.

#include "devtool/core/Semicircles.h"
#include "devtool/files/CsvTrackFile.h"
#include "devtool/files/KmlAnimationFile.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr int kPoints = 40000;

TrackPoints BigLog() {
  TrackPoints points;
  const GpsTime start = CalendarToGpsTime(MakeCalendarTime(2024, 6, 1, 8, 0, 0));
  for (int i = 0; i < kPoints; ++i) {
    TrackPointRecord p;
    p.flags = i == 0 ? kPointNewSegment : 0;
    p.time = start + static_cast<GpsTime>(i);
    p.latitude = DegreesToSemicircles(46.5 + 0.05 * std::sin(i / 900.0) + i * 1e-6);
    p.longitude = DegreesToSemicircles(7.25 + 0.05 * std::cos(i / 900.0));
    p.gpsAltitude = static_cast<std::int32_t>(15000 + 8000 * std::sin(i / 1800.0));
    p.pressureAltitude = 1490 + static_cast<std::int32_t>(800 * std::sin(i / 1800.0));
    points.push_back(p);
  }
  return points;
}

CsvColumns AllColumns() {
  CsvColumns c;
  c.absTime = c.relTime = c.relDist = c.accDist = true;
  c.bearingWindow = c.speedWindow = c.varioWindow = 10;
  return c;
}

struct Files {
  QTemporaryDir dir;
  TrackPoints points = BigLog();
  std::string csv = BuildCsvTrackText(points, AllColumns());
  std::string kml = BuildKmlAnimationText(points, true);
  QString csvPath = dir.filePath("big.csv");
  QString kmlPath = dir.filePath("big.kml");
  Files() {
    for (const auto& [path, text] : {std::pair{csvPath, &csv}, std::pair{kmlPath, &kml}}) {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(text->data(), qint64(text->size())) < 0)
        std::abort();
    }
  }
};

Files& Big() {
  static Files files;
  return files;
}

// Mean real time per iteration [ms] of each benchmark, for the ratios.
std::map<std::string, double> gMillis;

void Record(benchmark::State& state, const std::string& name,
            std::chrono::steady_clock::duration total) {
  if (state.iterations() > 0)
    gMillis[name] =
        std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
}

template <class Body>
void Timed(benchmark::State& state, const std::string& name, Body body) {
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    total += std::chrono::steady_clock::now() - start;
  }
  Record(state, name, total);
}

void BM_CsvWrite(benchmark::State& state) {
  const TrackPoints& points = Big().points;
  Timed(state, "csv write",
        [&] { benchmark::DoNotOptimize(BuildCsvTrackText(points, AllColumns()).size()); });
}
BENCHMARK(BM_CsvWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvWritePlain(benchmark::State& state) {
  const TrackPoints& points = Big().points;
  Timed(state, "csv write plain",
        [&] { benchmark::DoNotOptimize(BuildCsvTrackText(points, CsvColumns{}).size()); });
}
BENCHMARK(BM_CsvWritePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvRead(benchmark::State& state) {
  const std::string& text = Big().csv;
  Timed(state, "csv read", [&] {
    TrackFileResult read;
    std::string error;
    if (ParseCsvTrackText(text, read, error) != kPoints) state.SkipWithError(error.c_str());
  });
}
BENCHMARK(BM_CsvRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KmlAnimationWrite(benchmark::State& state) {
  const TrackPoints& points = Big().points;
  Timed(state, "kml write",
        [&] { benchmark::DoNotOptimize(BuildKmlAnimationText(points, true).size()); });
}
BENCHMARK(BM_KmlAnimationWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunGpsBabel(benchmark::State& state, const std::string& name, const QString& format,
                 const QString& file) {
  Timed(state, name, [&] {
    QProcess babel;
    babel.start("gpsbabel", {"-t", "-i", format, "-f", file, "-o", "unicsv", "-F", "/dev/null"});
    if (!babel.waitForFinished(120000) || babel.exitCode() != 0)
      state.SkipWithError("gpsbabel failed");
  });
}

void BM_GpsBabelReadsCsv(benchmark::State& state) {
  RunGpsBabel(state, "gpsbabel csv", "unicsv,utc=0", Big().csvPath);
}
BENCHMARK(BM_GpsBabelReadsCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpsBabelReadsKmlAnimation(benchmark::State& state) {
  RunGpsBabel(state, "gpsbabel kml", "kml", Big().kmlPath);
}
BENCHMARK(BM_GpsBabelReadsKmlAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto ratio = [](const char* ours, const char* theirs, const char* what) {
    if (gMillis.count(ours) && gMillis.count(theirs) && gMillis[ours] > 0)
      std::printf("GPSBabel reading the %s / ours: %.1fx\n", what, gMillis[theirs] / gMillis[ours]);
  };
  ratio("csv read", "gpsbabel csv", "CSV file, against our reading it");
  ratio("csv write", "gpsbabel csv", "CSV file, against our writing it with every column");
  ratio("csv write plain", "gpsbabel csv", "CSV file, against our writing the fixed columns");
  ratio("kml write", "gpsbabel kml", "KML animation, against our writing it");
  return 0;
}
