// The routes of real flights, pinned: for every flight of measure/routes.tsv whose IGC file is at
// hand, every route type and the automatic measurement give the recorded type, turn points and
// distance. Changes made for speed must leave every one of them as it is.
//
// The flights are looked up in igc/ of the fixtures, then in the folder named by
// ODYSSA_FLIGHTS (the whole set the table was recorded from: the release build checks it faster
// with bench/xcscore/pins.mjs).

#include "album/measure/DetectRoute.h"
#include "album/track/GpsTrack.h"
#include "tools/FlightFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

struct TPin {
  QString measure;  // od, return, ppm, fai, ppmliv or auto
  QString type;     // the route's type, "none" without a route
  double distance = 0;
  QString points;  // the route's track indices, comma-separated; "-" without a route
};

constexpr const char* kTypeNames[RouteTypeCount] = {"none", "od", "return", "ppm", "fai", "ppmliv"};

TRouteType MeasureType(const QString& name) {
  for (int t = 1; t < RouteTypeCount; ++t)
    if (name == QLatin1String(kTypeNames[t])) return TRouteType(t);
  return rtNone;  // "auto"
}

// flight -> its pins, in the order of the table.
std::map<QString, std::vector<TPin>> ReadPins() {
  std::map<QString, std::vector<TPin>> pins;
  QFile file(QStringLiteral(ODYSSA_FIXTURES "/measure/routes.tsv"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList f = line.split('\t');
    EXPECT_EQ(f.size(), 5) << line.toStdString();
    if (f.size() != 5) continue;
    pins[f[0]].push_back(TPin{f[1], f[2], f[3].toDouble(), f[4]});
    // No real flight is measured longer than 1,500 km: a longer route runs to a junk fix.
    EXPECT_LT(f[3].toDouble(), 1.5e6) << line.toStdString();
  }
  return pins;
}

QString FindFlight(const QString& name) {
  const QString fixture = QStringLiteral(ODYSSA_FIXTURES "/igc/") + name;
  if (QFileInfo(fixture).isFile()) return fixture;
  const QString folder = qEnvironmentVariable("ODYSSA_FLIGHTS");
  if (!folder.isEmpty() && QFileInfo(folder + '/' + name).isFile()) return folder + '/' + name;
  return {};
}

TEST(PinnedRoutes, EveryRouteTypeOfEveryFlightAtHandStaysAsRecorded) {
  const std::map<QString, std::vector<TPin>> pins = ReadPins();
  ASSERT_FALSE(pins.empty());
  int measured = 0;
  for (const auto& [name, flightPins] : pins) {
    const QString path = FindFlight(name);
    if (path.isEmpty()) continue;
    SCOPED_TRACE(name.toStdString());
    QString error;
    std::unique_ptr<TGpsTrack> track = LoadFlightFile(path, error);
    ASSERT_TRUE(track) << error.toStdString();
    for (const TPin& pin : flightPins) {
      SCOPED_TRACE(pin.measure.toStdString());
      TMeasureTrackOptions options;
      DetectRoute(*track, MeasureType(pin.measure), options);
      QString type = QStringLiteral("none"), points = QStringLiteral("-");
      double distance = 0;
      if (track->Route) {
        const TRouteType rt = track->Route->RouteInfo.RouteType;
        type = QString::fromLatin1(kTypeNames[rt >= 0 && rt < RouteTypeCount ? rt : 0]);
        distance = track->Route->RouteInfo.Distance;
        QStringList indices;
        for (const TGpsPoint& p : track->Route->Points)
          indices.append(QString::number(p.idx));
        points = indices.join(',');
      }
      EXPECT_EQ(type.toStdString(), pin.type.toStdString());
      EXPECT_EQ(points.toStdString(), pin.points.toStdString());
      EXPECT_LE(std::fabs(distance - pin.distance), 0.5) << distance;
    }
    ++measured;
  }
  // The flights committed with the fixtures are always at hand.
  EXPECT_GE(measured, 5);
}

}  // namespace
