// The elevation chart on a flight of 36,055 points (xcscore__out-and-return-record.igc of
// ../shared/data/flights, loaded as the album loads a project track) in a 1000 x 300 chart on
// the offscreen platform:
// - a cursor move: the mouse event, the readout, the map highlight and the repaint it causes;
// - a full repaint of the chart (what a marked stretch or a zoom costs after the change);
// - switching tracks: the chart shows the other of two long flights and is repainted whole;
// - the chart's model alone: the series of every point and its thinning to the plot's width.
// The goals: a redraw after a cursor move within 16 ms, a switch of tracks within 100 ms.
// ODYSSA_FLIGHTS names another folder of flights.

#include "album/locale/Options.h"
#include "album/project/ElevationChart.h"
#include "album/track/GpsTrack.h"
#include "album/ui/ElevationChartFrame.h"
#include "platform/AppFolders.h"
#include "tools/FlightFile.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLineSeries>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString FlightsFolder() {
  const QByteArray env = qgetenv("ODYSSA_FLIGHTS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  // <source>/build/<configuration>/bench
  return QDir(platform::ExecutableFolder() + "/../../../../shared/data/flights").absolutePath();
}

struct TData {
  std::unique_ptr<TGpsTrack> flight, other;
  std::unique_ptr<TElevationChartFrame> chart;
};

TData& Data() {
  static TData data = [] {
    TData d;
    QString error;
    d.flight = LoadFlightFile(FlightsFolder() + "/xcscore__out-and-return-record.igc", error);
    d.other = LoadFlightFile(FlightsFolder() + "/xcscore__trifai-xcontest-452.21.igc", error);
    if (!d.flight || !d.other) {
      std::fprintf(stderr, "flights not loaded: %s\n", qPrintable(error));
      std::exit(1);
    }
    d.chart = std::make_unique<TElevationChartFrame>();
    d.chart->resize(1000, 300);
    d.chart->show();
    d.chart->ShowTrack(d.flight.get());
    QApplication::processEvents();
    return d;
  }();
  return data;
}

void MoveTo(TElevationChartFrame& chart, QPointF at) {
  QWidget* viewport = chart.View()->viewport();
  QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_CursorMove(benchmark::State& state) {
  TData& d = Data();
  d.chart->ShowTrack(d.flight.get());
  QApplication::processEvents();
  const int n = d.flight->Points.Count();
  const QPointF a = d.chart->PointPosition(n / 3), b = d.chart->PointPosition(2 * n / 3);
  TPaintCounter counter;
  d.chart->View()->viewport()->installEventFilter(&counter);
  bool flip = false;
  for (auto _ : state) {
    MoveTo(*d.chart, flip ? a : b);
    flip = !flip;
    // The update the move asked for is painted here.
    QApplication::processEvents();
  }
  d.chart->View()->viewport()->removeEventFilter(&counter);
  if (d.chart->CursorPoint() < 0) state.SkipWithError("the cursor found no point");
  // Each move repaints the chart (the strips of the old and the new cursor line).
  state.counters["paints_per_move"] = double(counter.paints) / double(state.iterations());
  state.counters["points"] = n;
  state.counters["series_points"] = d.chart->SeriesPointCount();
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
  TData& d = Data();
  d.chart->ShowTrack(d.flight.get());
  QApplication::processEvents();
  for (auto _ : state)
    d.chart->View()->viewport()->repaint();
  state.counters["series_points"] = d.chart->SeriesPointCount();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// For comparison: the same repaint with every point of the flight in the series.
void BM_FullRepaintUnthinned(benchmark::State& state) {
  TData& d = Data();
  d.chart->ShowTrack(d.flight.get());
  QApplication::processEvents();
  auto* series = static_cast<QLineSeries*>(d.chart->View()->chart()->series().first());
  const TElevationSeries s = BuildElevationSeries(*d.flight, ecAltitude, Options());
  QList<QPointF> all;
  for (int i = 0; i < s.Count(); ++i)
    all.append(QPointF(s.x[std::size_t(i)], s.y[std::size_t(i)]));
  series->replace(all);
  for (auto _ : state)
    d.chart->View()->viewport()->repaint();
  state.counters["series_points"] = double(series->count());
  d.chart->ShowTrack(d.flight.get());
}
BENCHMARK(BM_FullRepaintUnthinned)->Unit(benchmark::kMillisecond);

void BM_SwitchTracks(benchmark::State& state) {
  TData& d = Data();
  bool flip = false;
  for (auto _ : state) {
    d.chart->ShowTrack(flip ? d.flight.get() : d.other.get());
    flip = !flip;
    d.chart->View()->viewport()->repaint();
  }
  state.counters["points"] = double(d.flight->Points.Count() + d.other->Points.Count()) / 2;
}
BENCHMARK(BM_SwitchTracks)->Unit(benchmark::kMillisecond);

void BM_SeriesAndThinning(benchmark::State& state) {
  TData& d = Data();
  for (auto _ : state) {
    const TElevationSeries s = BuildElevationSeries(*d.flight, ecAltitude, Options());
    const std::vector<int> shown = VisiblePoints(s, s.x.front(), s.x.back(), 900);
    benchmark::DoNotOptimize(shown.data());
  }
}
BENCHMARK(BM_SeriesAndThinning)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Data().chart.reset();
  return 0;
}
