// Writing a ten-hour flight at 1 s (36,000 points) as KML coloured by climb: the album's track
// document (time and size) against GPSBabel writing KML for the same track from GPX (a whole
// process, run once per iteration; its document size is reported too).

#include "album/earth/KmlTrackConvertor.h"
#include "album/track/GpsTrackList.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int kPoints = 36000;

struct Flight {
  QTemporaryDir dir;
  QString gpx;
  TGpsTrackList list;
  Flight() {
    auto track = std::make_unique<TGpsTrack>();
    track->Name = "Ten hours";
    for (int i = 0; i < kPoints; ++i) {
      auto p = std::make_unique<TGpsPoint>();
      p->latitude = 46.5 + 0.05 * std::sin(i / 900.0) + i * 1e-6;
      p->longitude = 7.25 + 0.05 * std::cos(i / 900.0);
      // Thermals and glides: the climb changes sign every few minutes.
      p->altitude = float(std::round(1500 + 800 * std::sin(i / 1800.0) + 60 * std::sin(i / 90.0)));
      p->time = 1717228800 + quint32(i);
      p->datetime = UnixToDateTime(p->time);
      track->Points.Add(std::move(p));
    }
    gpx = dir.filePath("ten-hours.gpx");
    if (!track->SaveToFile(gpx)) std::abort();
    track->CalculateValues();
    track->CalculateProperties();
    list.Add(std::move(track));
    list.CalculateProperties();
  }
};

Flight& Data() {
  static Flight flight;
  return flight;
}

void BM_KmlTrackByClimb(benchmark::State& state) {
  TKmlTrackConvertor c;
  c.tracks = &Data().list;
  c.LegendType = ltVario;
  c.IncludeTime = true;
  qsizetype size = 0;
  for (auto _ : state) {
    const QByteArray text = c.convertToKml().toUtf8();
    size = text.size();
    benchmark::DoNotOptimize(text.constData());
  }
  state.counters["document_bytes"] = double(size);
}
BENCHMARK(BM_KmlTrackByClimb)->Unit(benchmark::kMillisecond);

void BM_GpsBabelWritesKml(benchmark::State& state) {
  const QString out = Data().dir.filePath("babel.kml");
  for (auto _ : state) {
    QProcess babel;
    babel.start("gpsbabel", {"-i", "gpx", "-f", Data().gpx, "-o", "kml", "-F", out});
    if (!babel.waitForFinished(120000) || babel.exitCode() != 0)
      state.SkipWithError("gpsbabel did not finish");
  }
  state.counters["document_bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_GpsBabelWritesKml)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
