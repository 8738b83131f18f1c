// Loading, linking and saving a large logbook: 5,000 records and 5,000 registered tracks with
// their routes, against the raw XML parse of the same file.

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/LogBookXml.h"
#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

// The number of logbook records, and also of registered tracks, one track per record.
constexpr int kRecords = 5000;

// Builds the large logbook once, saves it in a temporary folder and keeps its path and bytes.
// translations is declared before options because options is constructed from it, and members are
// initialised in declaration order.
struct BigLogBook {
  QTemporaryDir dir;
  QString file;
  QByteArray bytes;
  TLocalizationItems translations;
  TOptions options{translations};

  BigLogBook() {
    file = dir.filePath("big.tra");
    TLogBookDef def;
    def.SetProjectType(projectAir);
    // The path names no file in the new folder. The table and field definitions filled below are
    // those that tables[0] holds after this call.
    LoadProjectLogBook(def, dir.filePath("none.tra"), platform::DataFolder(), options, translations);
    TTableDef& records = def.tables[0];
    for (int i = 0; i < kRecords; ++i) {
      TTableDataRow& row = records.Data.Row(records.Data.Append());
      // Every field gets a value of its declared type. The modulo terms keep dates valid (years
      // 2000 to 2024, months 1 to 12, days 1 to 28); for example, i = 30 gives 2005-07-03.
      for (int f = 0; f < records.Fields.Count(); ++f) {
        switch (records.Fields[f].DataType) {
          case dtDate: row[size_t(f)] = TDateValue{EncodeDate(2000 + i % 25, 1 + i % 12, 1 + i % 28)}; break;
          case dtFloat: row[size_t(f)] = 12.25 + i; break;
          case dtBoolean: row[size_t(f)] = (i % 3 == 0); break;
          case dtShortTime: row[size_t(f)] = QString::number(100 + i % 900); break;
          case dtTrack: row[size_t(f)] = QStringLiteral("Flight %1").arg(i); break;
          // The ampersand, angle brackets and CRLF all need XML escaping when the memo is saved
          // and read back.
          case dtMemo: row[size_t(f)] = QStringLiteral("Thermals & <wind>\r\nline two of %1").arg(i); break;
          default: row[size_t(f)] = QStringLiteral("Text %1 of field %2").arg(i).arg(f); break;
        }
      }
      // All the arguments vary with i, so no two tracks are alike, and t is the new track's index.
      const int t = def.Tracks.AddTrack(QStringLiteral("Flight %1.gpx").arg(i), 20000 + i,
                                        QString(), QString(), 2000 + i % 25, 1 + i % 12,
                                        7.5 + i * 1e-4, 46.25 + i * 1e-4, rtTriFAI, 1200000000 + i);
      TGpsPointList route;
      for (int p = 0; p < 5; ++p) {
        auto point = std::make_unique<TGpsPoint>();
        point->longitude = 7.5 + p * 0.013;
        point->latitude = 46.25 + p * 0.011;
        point->altitude = float(1200 + p);
        // Route point indices are 0, 1000, 2000, 3000 and 4000.
        point->idx = p * 1000;
        route.Add(std::move(point));
      }
      // The route distance also grows with i, from 20000.4 onward.
      def.Tracks[t].SetRoute({rtTriFAI, 20000.4 + i}, &route);
    }
    if (!def.SaveToFile(file)) std::abort();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    bytes = f.readAll();
  }
};

BigLogBook& Book() {
  static BigLogBook book;
  return book;
}

void BM_LogBookRawParse(benchmark::State& state) {
  const QByteArray& bytes = Book().bytes;
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LogBookRawParse)->Unit(benchmark::kMillisecond);

void BM_LogBookLoadAndLink(benchmark::State& state) {
  BigLogBook& book = Book();
  for (auto _ : state) {
    auto def = std::make_unique<TLogBookDef>();
    LoadProjectLogBook(*def, book.file, platform::DataFolder(), book.options, book.translations);
    // Reading the last track's RecordID keeps loading and linking from being optimised away. Index
    // kRecords - 1 exists because one track was added per record.
    benchmark::DoNotOptimize(def->Tracks[kRecords - 1].RecordID);
    state.PauseTiming();  // freeing the logbook is not part of loading it
    def.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * book.bytes.size());
}
BENCHMARK(BM_LogBookLoadAndLink)->Unit(benchmark::kMillisecond);

void BM_LogBookWrite(benchmark::State& state) {
  BigLogBook& book = Book();
  TLogBookDef def;
  LoadProjectLogBook(def, book.file, platform::DataFolder(), book.options, book.translations);
  // Only serialisation to XML is timed, since the logbook is loaded once before the loop.
  for (auto _ : state) benchmark::DoNotOptimize(def.DefToXML());
  state.SetBytesProcessed(state.iterations() * book.bytes.size());
}
BENCHMARK(BM_LogBookWrite)->Unit(benchmark::kMillisecond);

void BM_LogBookSaveToDisk(benchmark::State& state) {
  BigLogBook& book = Book();
  TLogBookDef def;
  LoadProjectLogBook(def, book.file, platform::DataFolder(), book.options, book.translations);
  const QString target = book.dir.filePath("saved.tra");
  // Each iteration overwrites the same target file, so the time includes writing to disk.
  for (auto _ : state) benchmark::DoNotOptimize(def.SaveToFile(target));
}
BENCHMARK(BM_LogBookSaveToDisk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
namespace {
// Linking runs again and again on one loaded definition, so every pass relinks tracks that are
// already linked.
void BM_LinkTracksToRecords(benchmark::State& state) {
  BigLogBook& book = Book();
  TLogBookDef def;
  LoadProjectLogBook(def, book.file, platform::DataFolder(), book.options, book.translations);
  for (auto _ : state) def.LinkTracksToRecords();
}
BENCHMARK(BM_LinkTracksToRecords)->Unit(benchmark::kMillisecond);
}
