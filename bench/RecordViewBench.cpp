// The record view on the demo project with ten 2400 x 1600 pictures on each of its four
// records (40 pictures, more than the picture cache keeps, so thumbnails are made again as
// records come back), on the offscreen platform:
// - RecordSwitch: the time the GUI thread spends switching to the next record (selection,
//   page, track thumbnail) while the loading thread decodes; aim <= 10 ms. The counter
//   "deliver_ms" is the GUI time of taking in the thumbnails that arrived before the next
//   switch (the events of the 50 ms after each switch).
// - SynchronousThumbnails: the ten thumbnails of a record made on the calling thread, what a
//   switch would cost if the view waited for its pictures. The ratio is printed at the end.

#include "album/locale/LanguageFiles.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectSettings.h"
#include "album/recordview/PictureLoader.h"
#include "album/ui/MainWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordViewer.h"
#include "album/ui/RecordsPage.h"
#include "bench/BenchHome.h"
#include "platform/AppFolders.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPicturesPerRecord = 10;

double gSwitchMs = 0, gSyncMs = 0;

struct TWindow {
  QTemporaryDir sources;
  TLanguageFiles files{sources.path(), platform::DataFolder()};
  std::unique_ptr<TMainForm> form;
  int records = 0;

  TWindow() {
    project::SetLastUsedProject(QString());
    project::SetRecentProjects({});
    form = std::make_unique<TMainForm>(files);
    form->InitTexts();
    form->resize(1280, 800);
    form->show();
    form->InitOnStart(false);
    TLogBookDef* book = form->Project().LogBook();
    if (!book) {
      std::fprintf(stderr, "the demo project did not open\n");
      std::exit(1);
    }
    TTableDef& table = book->tables[0];
    records = table.Data.RowCount();
    const QString pictures = form->Project().ProjectName() + "/Pictures/";
    QDir().mkpath(pictures);
    const int field = table.GetPictureFieldIndex();
    for (int r = 0; r < records; ++r) {
      QString value;
      for (int i = 0; i < kPicturesPerRecord; ++i) {
        const QString name = QStringLiteral("r%1_%2.jpg").arg(r).arg(i);
        // A picture with detail, so its JPEG is as costly to decode as a photograph's.
        QImage image(2400, 1600, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 2400, 1600);
        g.setColorAt(0, QColor::fromHsv((r * 40 + i * 25) % 360, 180, 220));
        g.setColorAt(1, QColor::fromHsv((r * 40 + i * 25 + 120) % 360, 200, 120));
        p.fillRect(image.rect(), g);
        for (int k = 0; k < 400; ++k) {
          p.setPen(QColor::fromHsv((k * 37) % 360, 200, 200));
          p.drawLine((k * 97) % 2400, (k * 61) % 1600, (k * 13) % 2400, (k * 151) % 1600);
        }
        p.end();
        image.save(pictures + name, "JPEG", 90);
        value += name + ';';
      }
      table.Data.Row(r)[std::size_t(field)] = value;
    }
    // Every track loaded once, as after a first look at each record.
    for (int r = 0; r < records; ++r)
      form->Pages->SelectRecordRow(r);
  }
  QStringList RecordPictures(int r) const {
    QStringList paths;
    for (int i = 0; i < kPicturesPerRecord; ++i)
      paths << form->Project().ProjectName() + QStringLiteral("/Pictures/r%1_%2.jpg").arg(r).arg(i);
    return paths;
  }
};

TWindow& Window() {
  static TWindow window;
  return window;
}

void BM_RecordSwitch(benchmark::State& state) {
  TWindow& w = Window();
  int row = 0;
  double deliver = 0, total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    row = (row + 1) % w.records;
    QElapsedTimer timer;
    timer.start();
    w.form->Pages->SelectRecordRow(row);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000);
    total += ms;
    // The thumbnails that arrive meanwhile: the GUI thread's share of them.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 50) {
      QElapsedTimer busy;
      busy.start();
      QApplication::processEvents();
      deliver += double(busy.nsecsElapsed()) / 1e6;
      QThread::msleep(2);
    }
    ++n;
  }
  state.counters["deliver_ms"] = n ? deliver / double(n) : 0;
  gSwitchMs = n ? total / double(n) : 0;
}
BENCHMARK(BM_RecordSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SynchronousThumbnails(benchmark::State& state) {
  TWindow& w = Window();
  int row = 0;
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    row = (row + 1) % w.records;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : w.RecordPictures(row))
      benchmark::DoNotOptimize(recordview::MakePictureThumbnail(path, {}));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000);
    total += ms;
    ++n;
  }
  gSyncMs = n ? total / double(n) : 0;
}
BENCHMARK(BM_SynchronousThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  TBenchHome home;
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("OdyssaBench"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (gSwitchMs > 0 && gSyncMs > 0)
    std::printf(
        "record switch on the GUI thread: %.2f ms; with the ten thumbnails made there: "
        "%.1f ms more (%.0f x)\n",
        gSwitchMs, gSyncMs, (gSwitchMs + gSyncMs) / gSwitchMs);
  benchmark::Shutdown();
  Window().form.reset();
  return 0;
}
