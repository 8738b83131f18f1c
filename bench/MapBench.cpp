// The map view and the tile manager:
// - painting the map frame (tiles of a local server, a ten-hour flight of 36,000 points coloured
//   by altitude, its five-point route) at the fitted view and at a close zoom where most points
//   lie outside the panel; the aim is 16 ms a frame (60 frames per second);
// - a cold and a warm cache pass over a 5 x 4-tile view against a local tile server: the time
//   from the request to the map with every tile (the server's pause between downloads set to
//   0, so the figure is the program's own cost; with the default 500 ms the cold pass takes
//   20 x 0.5 s more).

#include "album/maps/TileMath.h"
#include "album/maps/TilesMgr.h"
#include "album/measure/RouteCheck.h"
#include "album/track/GpsTrack.h"
#include "album/ui/MapFrame.h"
#include "bench/BenchHome.h"

#include "TileTestServer.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <functional>

namespace {

constexpr int kPoints = 36000;

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

std::unique_ptr<TGpsTrack> TenHours() {
  auto track = std::make_unique<TGpsTrack>();
  for (int i = 0; i < kPoints; ++i) {
    auto p = std::make_unique<TGpsPoint>();
    p->latitude = 46.5 + 0.05 * std::sin(i / 900.0) + i * 1e-6;
    p->longitude = 7.25 + 0.05 * std::cos(i / 900.0) + i * 2e-6;
    p->altitude = float(std::round(1500 + 800 * std::sin(i / 1800.0) + 60 * std::sin(i / 90.0)));
    p->time = 1717228800 + quint32(i);
    p->datetime = UnixToDateTime(p->time);
    track->Points.Add(std::move(p));
  }
  track->CalculateValues();
  track->CalculateProperties();
  track->Route = std::make_unique<TGpsTrack>();
  for (int i : {0, 9000, 18000, 27000, kPoints - 1}) {
    auto p = std::make_unique<TGpsPoint>();
    p->Assign(track->Points[i]);
    p->idx = i;
    track->Route->Points.Add(std::move(p));
  }
  track->Route->CalculatePointsXY();
  track->Route->CalculateDistToPrev();
  CheckRoute(*track, TMeasureTrackOptions{});
  return track;
}

struct TPaintScene {
  maptest::TTileTestServer http;
  std::unique_ptr<TGpsTrack> track = TenHours();
  TMapFrame frame;
  TPaintScene() {
    frame.resize(1200, 800);
    frame.TileServers().Clear();
    TTileServer& s = frame.TileServers().AddNew();
    s.Name = QStringLiteral("Local");
    s.UrlPattern = http.Base() + QStringLiteral("/png/{z}/{x}/{y}.png");
    s.DownloadInterval = 0;
    s.Attribution = QStringLiteral("\u00A9 Local");
    frame.TileServersChanged();
    frame.SelectMapServer(0);
    frame.show();
    frame.ShowTrack(track.get());
  }
  // Waits for the view's tiles.
  void Settle() {
    std::size_t seen = SIZE_MAX;
    QElapsedTimer quiet;
    quiet.start();
    WaitFor([&] {
      if (http.requests.size() != seen) {
        seen = http.requests.size();
        quiet.restart();
      }
      return frame.HasMap() && quiet.elapsed() > 500;
    });
  }
};

TPaintScene& Scene() {
  static TPaintScene scene;
  return scene;
}

void Paint(benchmark::State& state, int zoomSteps) {
  TPaintScene& s = Scene();
  s.frame.ZoomToTracks();
  for (int i = 0; i < zoomSteps; ++i)
    s.frame.ZoomIn();
  s.Settle();
  QImage target(s.frame.Panel->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    s.frame.PaintMap(p, target.size());
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["zoom"] = s.frame.View().Zoom;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_PaintMap_Fit(benchmark::State& state) { Paint(state, 0); }
void BM_PaintMap_CloseZoom(benchmark::State& state) { Paint(state, 4); }
BENCHMARK(BM_PaintMap_Fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMap_CloseZoom)->Unit(benchmark::kMillisecond);

// One pass over a 5 x 4-tile view: from the request to the map with all 20 tiles.
double CachePass(maptest::TTileTestServer& http, const QString& cacheRoot) {
  TTileServer server;
  server.UrlPattern = http.Base() + QStringLiteral("/png/{z}/{x}/{y}.png");
  server.DownloadInterval = 0;
  maps::TTilesMgr mgr(server, cacheRoot);
  std::unique_ptr<maps::TMapDescr> last;
  QObject::connect(&mgr, &maps::TTilesMgr::MapReady, &mgr, [&] {  // queued to this thread
    if (auto m = mgr.GetMap()) last = std::move(m);
  });
  mgr.Start();
  const int z = 12, x0 = 2132, y0 = 1440;
  QElapsedTimer clock;
  clock.start();
  mgr.RequestMap(maps::TileLon(x0, z), maps::TileLat(y0, z), maps::TileLon(x0 + 5, z) - 1e-9,
                 maps::TileLat(y0 + 4, z) + 1e-9, 5 * 256, 4 * 256);
  // Complete when the last tile in work order (a corner) is drawn.
  const QColor corner = maptest::TileImage(x0 + 4, y0 + 3, z).pixelColor(128, 128);
  WaitFor([&] { return last && last->map.pixelColor(4 * 256 + 128, 3 * 256 + 128) == corner; });
  return clock.nsecsElapsed() / 1e9;
}

void BM_TileCache_Cold(benchmark::State& state) {
  maptest::TTileTestServer http;
  for (auto _ : state) {
    QTemporaryDir dir;
    state.SetIterationTime(CachePass(http, dir.path()));
  }
}
void BM_TileCache_Warm(benchmark::State& state) {
  maptest::TTileTestServer http;
  QTemporaryDir dir;
  CachePass(http, dir.path());  // fills the disk cache
  for (auto _ : state)
    state.SetIterationTime(CachePass(http, dir.path()));  // a new manager: memory empty
}
BENCHMARK(BM_TileCache_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TileCache_Warm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  TBenchHome home;
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("OdyssaBench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
