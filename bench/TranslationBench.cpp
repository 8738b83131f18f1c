// Look-up in the translation table: every caption, menu item and message of the album goes
// through it, and a full language file has a few thousand items.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"

#include <benchmark/benchmark.h>

namespace {

TLocalizationItems FilledTable(int modules, int itemsPerModule) {
  TLocalizationItems table;
  for (int m = 0; m < modules; ++m)
    for (int i = 0; i < itemsPerModule; ++i)
      table.Add(QStringLiteral("Module%1").arg(m), QStringLiteral("Item.%1").arg(i),
                QStringLiteral("Text %1/%2").arg(m).arg(i));
  return table;
}

void BM_TranslateItemHit(benchmark::State& state) {
  TLocalizationItems table = FilledTable(40, int(state.range(0)) / 40);
  const QString module = QStringLiteral("Module39"), item = QStringLiteral("Item.7");
  for (auto _ : state) benchmark::DoNotOptimize(table.TranslateItem(module, item, QString()));
}
BENCHMARK(BM_TranslateItemHit)->Arg(400)->Arg(4000);

void BM_TranslateItemMiss(benchmark::State& state) {
  TLocalizationItems table = FilledTable(40, int(state.range(0)) / 40);
  const QString module = QStringLiteral("Main"), item = QStringLiteral("Missing");
  const QString fallback = QStringLiteral("Default");
  for (auto _ : state) benchmark::DoNotOptimize(table.TranslateItem(module, item, fallback));
}
BENCHMARK(BM_TranslateItemMiss)->Arg(4000);

void BM_FormatDistanceWithText(benchmark::State& state) {
  TLocalizationItems table = FilledTable(40, 100);
  TOptions options(table);
  const QString pattern = QStringLiteral("0.00");
  double metres = 12345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(options.FormatDistanceWithText(metres, pattern));
    metres += 1.5;
  }
}
BENCHMARK(BM_FormatDistanceWithText);

}  // namespace

BENCHMARK_MAIN();
