// Reading a ten-hour GPX track at 1 s (36,000 points, about 3 MB): LoadFromXML against the
// raw XML parse of the same file and against GPSBabel reading it (a whole process, run once
// per iteration).

#include "album/track/GpsTrack.h"
#include "album/track/GpxFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Thirty-six thousand points one second apart make the ten-hour track.
constexpr int kPoints = 36000;

// Builds the track once and saves it as GPX in a temporary folder that lasts as long as the
// object. It keeps both the file path and its bytes, so every benchmark reads the same document.
struct BigGpx {
  QTemporaryDir dir;
  QString file;
  QByteArray bytes;
  BigGpx() {
    TGpsTrack track;
    track.Name = "Ten hours";
    for (int i = 0; i < kPoints; ++i) {
      auto p = std::make_unique<TGpsPoint>();
      // The i * 1e-6 term moves the track north by 0.036 degrees over its length, so the sine and
      // cosine never trace the same loop twice.
      p->latitude = 46.5 + 0.05 * std::sin(i / 900.0) + i * 1e-6;
      p->longitude = 7.25 + 0.05 * std::cos(i / 900.0);
      p->altitude = float(1500 + 800 * std::sin(i / 1800.0));
      // Fixes are consecutive seconds from a fixed Unix time, and datetime is derived from that
      // same value.
      p->time = 1717228800 + quint32(i);
      p->datetime = UnixToDateTime(p->time);
      track.Points.Add(std::move(p));
    }
    file = dir.filePath("ten-hours.gpx");
    // Without the file no benchmark has input, so the run stops here.
    if (!track.SaveToFile(file)) std::abort();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    bytes = f.readAll();
  }
};

// The function-local static is built on first use, after main has created the QCoreApplication,
// and is then shared by all benchmarks.
BigGpx& Gpx() {
  static BigGpx gpx;
  return gpx;
}

void BM_GpxRawParse(benchmark::State& state) {
  const QByteArray& bytes = Gpx().bytes;
  for (auto _ : state) {
    pugi::xml_document doc;
    // Only the parse into the document is timed, and the document is destroyed at the end of each
    // iteration.
    benchmark::DoNotOptimize(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
  }
  state.SetBytesProcessed(state.iterations() * Gpx().bytes.size());
}
BENCHMARK(BM_GpxRawParse)->Unit(benchmark::kMillisecond);

void BM_GpxLoadFromXML(benchmark::State& state) {
  const QByteArray& bytes = Gpx().bytes;
  for (auto _ : state) {
    pugi::xml_document doc;
    // The timed work includes ParseGpxDocument and ChooseProjectTrack, so this covers the whole
    // path from bytes to a filled track.
    ParseGpxDocument(bytes, doc);
    TGpsTrack track;
    track.LoadFromXML(ChooseProjectTrack(doc));
    benchmark::DoNotOptimize(track.Points.Count());
  }
  state.SetBytesProcessed(state.iterations() * Gpx().bytes.size());
}
BENCHMARK(BM_GpxLoadFromXML)->Unit(benchmark::kMillisecond);

void BM_GpsBabelReadsGpx(benchmark::State& state) {
  const QString file = Gpx().file;
  for (auto _ : state) {
    QProcess babel;
    // GPSBabel writes its CSV to /dev/null, so the time covers process start, reading the GPX and
    // producing output.
    babel.start("gpsbabel", {"-i", "gpx", "-f", file, "-o", "unicsv", "-F", "/dev/null"});
    if (!babel.waitForFinished(60000)) state.SkipWithError("gpsbabel did not finish");
  }
}
// Real time is used because the work runs in a child process, which the benchmark's CPU clock does
// not count.
BENCHMARK(BM_GpsBabelReadsGpx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
