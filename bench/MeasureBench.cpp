// Flight measurement: the automatic measurement (every route type, PPM Livingstone included) of
// the longest flight of the shared set (../shared/data/flights, converted from IGC by GPSBabel)
// and of a synthetic ten-hour flight with a fix every second (36,000 points), reported per phase
// (areas, upper level, middle levels, points) as counters in milliseconds. Flights are loaded as
// the album loads project tracks (IGC through its GPSBabel import).
//
// At the end the igc-xc-score package (bench/xcscore, `npm ci` there once) measures the same
// two flights in the same run, as a straight open distance, an FAI triangle, an out-and-return
// and a flat triangle, and the ratio of its time to ours is printed; without node or the
// package that part is skipped with a note.
// ODYSSA_FLIGHTS names another folder of flights; ODYSSA_XCSCORE_MAXTIME caps igc-xc-score's
// search per rule [s] (default 300).

#include "album/common/DateTime.h"
#include "album/measure/DetectRoute.h"
#include "album/measure/MeasureOptions.h"
#include "album/measure/MeasureStats.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"
#include "platform/AppFolders.h"
#include "tools/FlightFile.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

QString SourceFolder() {
  const QByteArray env = qgetenv("ODYSSA_SOURCE_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  // <source>/build/<configuration>/bench
  return QDir(platform::ExecutableFolder() + "/../../..").absolutePath();
}

QString FlightsFolder() {
  const QByteArray env = qgetenv("ODYSSA_FLIGHTS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QDir(SourceFolder() + "/../shared/data/flights").absolutePath();
}

struct TFlight {
  QString igc;  // the file igc-xc-score reads
  std::unique_ptr<TGpsTrack> track;
  double ms = 0;  // our mean time per measurement
  int runs = 0;
};
std::map<std::string, TFlight> gFlights;
QTemporaryDir* gTemp = nullptr;

void Prepare(TGpsTrack& track) {
  track.CalculateValues();
  track.CalculateProperties();
  track.DetectPointTypes(true);
}

// The longest flight of the set, by duration.
bool LoadLongest(TFlight& flight) {
  QString best;
  double bestDuration = -1;
  const QStringList files = QDir(FlightsFolder()).entryList({"*.igc", "*.IGC"}, QDir::Files);
  for (const QString& name : files) {
    QString error;
    std::unique_ptr<TGpsTrack> track = LoadFlightFile(FlightsFolder() + '/' + name, error);
    if (!track || track->Points.Count() < 2) continue;
    const double duration = track->Points.Last().datetime - track->Points.First().datetime;
    if (duration > bestDuration) {
      bestDuration = duration;
      best = name;
      flight.track = std::move(track);
    }
  }
  if (best.isEmpty()) return false;
  flight.igc = FlightsFolder() + '/' + best;
  std::printf("longest flight: %s, %d points, %.1f h\n", qPrintable(best),
              flight.track->Points.Count(), bestDuration * 24);
  return true;
}

// Ten hours at one fix a second: 100 km legs of a triangle, flown in glides of 9 to 13 m/s
// broken by thermals of two to four minutes, circling at 8 m/s with a radius of about 40 m.
// Written as an IGC file for igc-xc-score; the track holds the same rounded positions.
bool MakeSynthetic(TFlight& flight) {
  std::mt19937 rng(20240614);
  std::uniform_real_distribution<double> unit(0, 1);
  double lat = 46.2, lon = 7.3, alt = 1500;
  const double legAzimuth[3] = {20 * kPi / 180, 140 * kPi / 180, 260 * kPi / 180};
  QByteArray igc = "AXXXODYSSA synthetic flight\r\nHFDTE140624\r\n";
  auto track = std::make_unique<TGpsTrack>();
  const quint32 start = 1718348400;  // 2024-06-14 07:00:00
  double legDone = 0;
  int leg = 0;
  int thermalLeft = 0, glideLeft = 400;
  double heading = legAzimuth[0];
  for (int s = 0; s < 36000; ++s) {
    // IGC positions: degrees and thousandths of minutes.
    auto igcCoord = [](double v, int degWidth, char pos, char neg, QByteArray& out) {
      const char hemi = v >= 0 ? pos : neg;
      long thousandths = std::lround(std::fabs(v) * 60000);
      out += QByteArray::number(qlonglong(thousandths / 60000)).rightJustified(degWidth, '0');
      out += QByteArray::number(qlonglong(thousandths % 60000)).rightJustified(5, '0');
      out += hemi;
      return (v >= 0 ? 1 : -1) * double(thousandths) / 60000;
    };
    const quint32 t = start + quint32(s);
    const quint32 day = t % 86400;
    QByteArray rec = "B" + QByteArray::number(day / 3600).rightJustified(2, '0') +
                     QByteArray::number(day / 60 % 60).rightJustified(2, '0') +
                     QByteArray::number(day % 60).rightJustified(2, '0');
    const double rlat = igcCoord(lat, 2, 'N', 'S', rec);
    const double rlon = igcCoord(lon, 3, 'E', 'W', rec);
    rec += "A" + QByteArray::number(qlonglong(alt)).rightJustified(5, '0') +
           QByteArray::number(qlonglong(alt)).rightJustified(5, '0') + "\r\n";
    igc += rec;
    auto p = std::make_unique<TGpsPoint>();
    p->latitude = rlat;
    p->longitude = rlon;
    p->altitude = float(std::floor(alt));
    p->time = t;
    p->datetime = UnixToDateTime(t);
    track->Points.Add(std::move(p));

    double speed;
    if (thermalLeft > 0) {
      --thermalLeft;
      speed = 8;
      heading += speed / 40;  // [rad/s] on a 40 m circle
      alt += 2;
      if (thermalLeft == 0) glideLeft = 300 + int(unit(rng) * 600);
    } else {
      --glideLeft;
      speed = 9 + 4 * unit(rng);
      heading = legAzimuth[leg] + (unit(rng) - 0.5) * 0.2;
      alt -= 1;
      legDone += speed;
      if (legDone > 100000) {
        legDone = 0;
        leg = (leg + 1) % 3;
      }
      if (glideLeft == 0) thermalLeft = 120 + int(unit(rng) * 120);
    }
    const TLonLat next = CalcDestination(DefaultDatum(), heading, speed, lat, lon);
    lat = next.Latitude;
    lon = next.Longitude;
  }
  flight.igc = gTemp->path() + "/synthetic.igc";
  QFile file(flight.igc);
  if (!file.open(QIODevice::WriteOnly) || file.write(igc) != igc.size()) return false;
  flight.track = std::move(track);
  Prepare(*flight.track);
  return true;
}

void BM_MeasureAuto(benchmark::State& state, const std::string& name) {
  TFlight& flight = gFlights[name];
  if (!flight.track) {
    state.SkipWithError("flight not available");
    return;
  }
  TMeasureTrackStats sum;
  for (auto _ : state) {
    TMeasureTrackOptions options;
    options.UseInAutoMeasurement.fill(true);
    TMeasureTrackStats stats;
    DetectRoute(*flight.track, rtNone, options, NoProgress(), &stats);
    benchmark::DoNotOptimize(flight.track->Route.get());
    sum.TotalMs += stats.TotalMs;
    sum.AreaMs += stats.AreaMs;
    sum.P1Ms += stats.P1Ms;
    sum.P2Ms += stats.P2Ms;
    sum.PPMs += stats.PPMs + stats.PP1Ms;
  }
  const double n = double(state.iterations());
  flight.ms = sum.TotalMs / n;
  flight.runs = int(n);
  state.counters["points"] = flight.track->Points.Count();
  state.counters["total_ms"] = sum.TotalMs / n;
  state.counters["areas_ms"] = sum.AreaMs / n;
  state.counters["upper_ms"] = sum.P1Ms / n;
  state.counters["middle_ms"] = sum.P2Ms / n;
  state.counters["points_ms"] = sum.PPMs / n;
  if (flight.track->Route) {
    state.counters["distance_km"] = flight.track->Route->RouteInfo.Distance / 1000;
    static const char* const kNames[RouteTypeCount] = {"none", "od",  "return",
                                                       "ppm",  "fai", "ppmliv"};
    const int type = flight.track->Route->RouteInfo.RouteType;
    state.SetLabel(type >= 0 && type < RouteTypeCount ? kNames[type] : "?");
  }
}

// igc-xc-score on the flights, in one node process; prints the times and the ratios.
void CompareWithXcScore() {
  const QString runner = SourceFolder() + "/bench/xcscore/compare.mjs";
  if (!QFile::exists(SourceFolder() + "/bench/xcscore/node_modules/igc-xc-score/package.json")) {
    std::printf("igc-xc-score comparison skipped: run `npm ci` in %s/bench/xcscore\n",
                qPrintable(SourceFolder()));
    return;
  }
  QStringList args{runner, "--xcscore-only"};
  const QByteArray maxtime = qgetenv("ODYSSA_XCSCORE_MAXTIME");
  if (!maxtime.isEmpty()) args << "--maxtime" << QString::fromLatin1(maxtime);
  std::vector<std::string> order;
  for (auto& [name, flight] : gFlights)
    if (flight.runs > 0) {
      args << flight.igc;
      order.push_back(name);
    }
  QProcess node;
  node.start("node", args);
  if (!node.waitForStarted(10000) || !node.waitForFinished(-1) || node.exitCode() != 0) {
    std::printf("igc-xc-score comparison failed: %s\n",
                qPrintable(node.errorString() + ' ' + node.readAllStandardError()));
    return;
  }
  const QList<QByteArray> lines = node.readAllStandardOutput().trimmed().split('\n');
  std::printf("\n%-12s %8s %12s %14s %10s %12s\n", "flight", "points", "odyssa [ms]",
              "xc-score [ms]", "ratio", "xc-score");
  for (std::size_t i = 0; i < order.size() && i < std::size_t(lines.size()); ++i) {
    const QJsonObject x = QJsonDocument::fromJson(lines[qsizetype(i)]).object();
    const TFlight& flight = gFlights[order[i]];
    double theirs = 0;
    bool proven = true;
    for (const char* rule : {"od", "fai", "oar", "tri"}) {
      theirs += x[rule].toObject()["ms"].toDouble();
      proven = proven && x[rule].toObject()["optimal"].toBool();
    }
    std::printf("%-12s %8d %12.1f %14.1f %10.1f %12s\n", order[i].c_str(),
                flight.track->Points.Count(), flight.ms, theirs, theirs / flight.ms,
                proven ? "optimal" : "not proven");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir temp;
  gTemp = &temp;
  InitDistanceTables();
  if (!LoadLongest(gFlights["longest"]))
    std::printf("no flights in %s: the longest flight is skipped\n", qPrintable(FlightsFolder()));
  if (!MakeSynthetic(gFlights["synthetic"])) std::printf("synthetic flight not written\n");
  benchmark::RegisterBenchmark("BM_MeasureAuto/longest", BM_MeasureAuto, std::string("longest"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_MeasureAuto/synthetic", BM_MeasureAuto, std::string("synthetic"))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithXcScore();
  return 0;
}
