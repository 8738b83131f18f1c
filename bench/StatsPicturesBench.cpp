// The statistics of a 5,000-record logbook (every definition of the air base definition), and
// the EXIF data of 200 pictures read with exiv2 against one ExifTool run over the same files
// (a whole process per iteration). At the end the ratio of the two picture readings.

#include "bench/BigLogBook.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/pictures/ExifTool.h"
#include "album/pictures/PictureExif.h"
#include "album/stats/Statistics.h"
#include "album/stats/StatisticsGrid.h"
#include "album/track/WayPoints.h"
#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kRecords = BigLogBook::kRecords;
constexpr int kPictures = 200;

BigLogBook& Book() {
  static BigLogBook book;
  return book;
}

void BM_Statistics(benchmark::State& state) {
  TTableDef& table = Book().def.tables[0];
  TTableStatisticItem& item = table.Statistics[int(state.range(0))];
  state.SetLabel(item.Name.toStdString());
  for (auto _ : state) {
    const TStatistics s = ComputeStatistics(table, item);
    benchmark::DoNotOptimize(BuildStatGrid(table, s));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Statistics)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

struct Pictures {
  QTemporaryDir dir;
  QStringList files;
  Pictures() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int i = 0; i < kPictures; ++i) {
      const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
      image.save(path, "JPEG");
      auto picture = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
      picture->readMetadata();
      Exiv2::ExifData exif;
      exif["Exif.Image.Model"] = std::string("Bench Camera");
      exif["Exif.Photo.DateTimeOriginal"] = std::string("2012:07:14 10:20:30");
      exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
      picture->setExifData(exif);
      picture->writeMetadata();
      pictures::WritePicturePosition(path, 46 + i * 1e-4, 7 + i * 1e-4, 1000 + i);
      files << path;
    }
  }
};

Pictures& Files() {
  static Pictures files;
  return files;
}

std::map<std::string, double> meanMs;

void Record(benchmark::State& state, const char* name, std::chrono::steady_clock::duration total) {
  if (state.iterations() > 0)
    meanMs[name] = std::chrono::duration<double, std::milli>(total).count() / double(state.iterations());
}

void BM_ReadExifExiv2(benchmark::State& state) {
  const QStringList& files = Files().files;
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const QString& file : files) {
      TGpsWayPoint wp;
      pictures::ReadPicture(file, wp);
      benchmark::DoNotOptimize(wp.latitude);
    }
    total += std::chrono::steady_clock::now() - start;
  }
  Record(state, "exiv2", total);
  state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_ReadExifExiv2)->Unit(benchmark::kMillisecond);

void BM_ReadExifExifTool(benchmark::State& state) {
  if (pictures::ExifToolProgram().isEmpty()) {
    state.SkipWithError("exiftool is not installed");
    return;
  }
  const QStringList& files = Files().files;
  std::vector<std::unique_ptr<TGpsWayPoint>> points;
  std::vector<TGpsWayPoint*> targets;
  for (qsizetype i = 0; i < files.size(); ++i) {
    points.push_back(std::make_unique<TGpsWayPoint>());
    targets.push_back(points.back().get());
  }
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!pictures::ReadWithExifTool(files, targets)) state.SkipWithError("exiftool failed");
    total += std::chrono::steady_clock::now() - start;
  }
  Record(state, "exiftool", total);
  state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_ReadExifExifTool)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (meanMs.count("exiv2") && meanMs.count("exiftool"))
    std::printf("EXIF of %d pictures: exiv2 %.1f ms, one ExifTool run %.1f ms, ExifTool / exiv2 = %.1f\n",
                kPictures, meanMs["exiv2"], meanMs["exiftool"], meanMs["exiftool"] / meanMs["exiv2"]);
  return 0;
}
