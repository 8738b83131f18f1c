// odyssa-measure [--type auto|od|return|ppm|fai|ppmliv] [--all] FILE...
//
// Measures flights as the album does: loads each GPX file (or IGC file, through the album's
// GPSBabel import) as a project track with its values and flight phases, finds the route and
// prints
// one JSON line per file, or with --all one per route type that has a measurer:
//   {"file", "points", "measure", "type", "distance_m", "score", "route": [{"idx", "lat",
//    "lon", "time"}], "ms", "stats"}
// "ms" is the time of the measurement alone. A file that cannot be read gives {"file",
// "error"} and, at the end, exit status 1. Exit status 2: wrong arguments.

#include "album/measure/DetectRoute.h"
#include "album/measure/MeasureOptions.h"
#include "album/measure/MeasureStats.h"
#include "album/track/GpsTrack.h"
#include "tools/FlightFile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kTypeNames[RouteTypeCount] = {"none", "od", "return", "ppm", "fai", "ppmliv"};

void PrintLine(const QJsonObject& object) {
  const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
  std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QJsonObject StatsObject(const TMeasureTrackStats& s) {
  QJsonObject o;
  o["AccurateDistanceCalls"] = double(s.AccurateDistanceCalls);
  o["InacurateDistanceCalls"] = double(s.InacurateDistanceCalls);
  o["KLonLatFaults"] = double(s.KLonLatFaults);
  o["DistanceCacheCalls"] = double(s.DistanceCacheCalls);
  o["FaiUndershotDistanceCacheCalls"] = double(s.FaiUndershotDistanceCacheCalls);
  o["CheckFaiTriAreasCalls"] = double(s.CheckFaiTriAreasCalls);
  o["areas_ms"] = s.AreaMs;
  o["upper_ms"] = s.P1Ms;
  o["middle_ms"] = s.P2Ms;
  o["points_ms"] = s.PPMs + s.PP1Ms;
  QJsonArray info;
  for (const QString& line : s.Info)
    info.append(line.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("; ")));
  o["info"] = info;
  return o;
}

QJsonObject Measure(TGpsTrack& track, TRouteType rt, TMeasureTrackOptions& options) {
  TMeasureTrackStats stats;
  const auto start = std::chrono::steady_clock::now();
  DetectRoute(track, rt, options, NoProgress(), &stats);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  QJsonObject o;
  o["points"] = track.Points.Count();
  o["measure"] = rt == rtNone ? QStringLiteral("auto") : QString::fromLatin1(kTypeNames[rt]);
  TRouteInfo info;
  QJsonArray route;
  if (track.Route) {
    info = track.Route->RouteInfo;
    for (const TGpsPoint& p : track.Route->Points)
      route.append(QJsonObject{
          {"idx", p.idx}, {"lat", p.latitude}, {"lon", p.longitude}, {"time", p.GetGPXTime()}});
  }
  const int type = info.RouteType >= 0 && info.RouteType < RouteTypeCount ? info.RouteType : 0;
  o["type"] = QString::fromLatin1(kTypeNames[type]);
  o["distance_m"] = info.Distance;
  o["score"] = info.Distance * options.RouteTypeBonus[std::size_t(type)];
  o["route"] = route;
  o["ms"] = ms;
  o["stats"] = StatsObject(stats);
  return o;
}

int Usage() {
  std::fputs("usage: odyssa-measure [--type auto|od|return|ppm|fai|ppmliv] [--all] FILE...\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  TRouteType rt = rtNone;
  bool all = false;
  QStringList files;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--all")) {
      all = true;
    } else if (a == QLatin1String("--type") && i + 1 < args.size()) {
      const QString name = args[++i];
      if (name == QLatin1String("auto")) {
        rt = rtNone;
      } else {
        int found = -1;
        for (int t = 1; t < RouteTypeCount; ++t)
          if (name == QLatin1String(kTypeNames[t])) found = t;
        if (found < 0) return Usage();
        rt = TRouteType(found);
      }
    } else if (a.startsWith(QLatin1String("--"))) {
      return Usage();
    } else {
      files.append(a);
    }
  }
  if (files.isEmpty()) return Usage();

  std::vector<TRouteType> types;
  if (all) {
    for (int t = 1; t < RouteTypeCount; ++t)
      if (HasMeasurer(TRouteType(t))) types.push_back(TRouteType(t));
  } else {
    types.push_back(rt);
  }

  bool failed = false;
  for (const QString& file : files) {
    QString error;
    std::unique_ptr<TGpsTrack> track = LoadFlightFile(file, error);
    if (!track) {
      PrintLine(QJsonObject{{"file", file}, {"error", error}});
      failed = true;
      continue;
    }
    for (TRouteType type : types) {
      TMeasureTrackOptions options;
      QJsonObject line = Measure(*track, type, options);
      line["file"] = file;
      PrintLine(line);
    }
  }
  return failed ? 1 : 0;
}
