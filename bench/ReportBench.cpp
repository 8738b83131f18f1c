// The logbook report of a 5,000-record logbook: the data prepared and the template filled, the
// document laid out on pages, and the whole run to a PDF file (aim: at most 2 s).

#include "album/reports/ReportDataSets.h"
#include "album/reports/ReportEngine.h"
#include "album/reports/ReportTemplates.h"
#include "bench/BigLogBook.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

BigLogBook& Book() {
  static BigLogBook book;
  return book;
}

TReportLayout& LogBookTemplate() {
  static TReportLayout layout = [] {
    TReportLayout l;
    QString error;
    if (!l.Load(InstalledReportsFolder() + "/Logbook-air-en.ort", &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      std::abort();
    }
    return l;
  }();
  return layout;
}

QString FillIn() {
  TReportData data(&Book().def.tables[0]);
  return LogBookTemplate().Render(data, {"Logbook", "Big", QDate(2026, 1, 1)});
}

void BM_FillTemplate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FillIn());
  state.SetItemsProcessed(state.iterations() * BigLogBook::kRecords);
}
BENCHMARK(BM_FillTemplate)->Unit(benchmark::kMillisecond);

void BM_LayOutPages(benchmark::State& state) {
  const QString html = FillIn();
  int pages = 0;
  for (auto _ : state) {
    auto doc = NewReportDocument(html);
    pages = PaginateReport(*doc, ReportBodySize());
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LayOutPages)->Unit(benchmark::kMillisecond);

void BM_LogBookToPdf(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    auto doc = NewReportDocument(FillIn());
    QString error;
    if (!WriteReportPdf(*doc, dir.filePath("logbook.pdf"), "Logbook", &error)) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * BigLogBook::kRecords);
}
BENCHMARK(BM_LogBookToPdf)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  return 0;
}
