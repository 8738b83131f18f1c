// Real flights (the GPS-altitude tracks of IGC files, converted to GPX by GPSBabel), loaded as
// project tracks (values, flight phases) and measured.

#include "album/measure/DetectRoute.h"
#include "album/measure/RouteCheck.h"
#include "album/track/GpsTrack.h"
#include "tools/FlightFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::unique_ptr<TGpsTrack> Load(const char* name) {
  QString error;
  std::unique_ptr<TGpsTrack> track =
      LoadFlightFile(QStringLiteral(ODYSSA_FIXTURES "/measure/") + name, error);
  EXPECT_TRUE(track) << error.toStdString();
  return track;
}

// Whatever the route, its points are points of the flown part.
void ExpectInsideFlownPart(const TGpsTrack& track) {
  if (!track.Route) return;
  for (const TGpsPoint& p : track.Route->Points) {
    EXPECT_GE(p.idx, track.RouteStartIdx);
    EXPECT_LE(p.idx, track.RouteEndIdx);
    EXPECT_EQ(p.latitude, track.Points[p.idx].latitude);
    EXPECT_EQ(p.longitude, track.Points[p.idx].longitude);
  }
  EXPECT_TRUE(std::isfinite(track.Route->RouteInfo.Distance));
}

TEST(FlightFixtures, TriangleWhoseClosingBoundMustHoldForEveryStartAndFinish) {
  // An FAI triangle of 11.8 km (sides 28.04, 43.9 and 28.05 percent) closed within 8 m. The
  // closing-distance bound taken only from the start's own area and the last area (as first
  // written) is too high for it and lost the triangle.
  std::unique_ptr<TGpsTrack> track = Load("xcscore__d3p.gpx");
  ASSERT_TRUE(track);
  TMeasureTrackOptions options;
  DetectRoute(*track, rtTriFAI, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 11797.5, 1);
  ExpectInsideFlownPart(*track);

  // Open distance 36.1 km x 1 against 11.8 x 1.75.
  for (TRouteType rt : {rtReturn, rtPPM, rtPPMLiv})
    options.UseInAutoMeasurement[rt] = false;
  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 36122.0, 1);
  ExpectInsideFlownPart(*track);
}

TEST(FlightFixtures, ShortLocalFlightHasNoRoute) {
  // 221 fixes, nothing as long as a minimum distance.
  std::unique_ptr<TGpsTrack> track = Load("xcscore__marcourt.gpx");
  ASSERT_TRUE(track);
  TMeasureTrackOptions options;
  DetectRoute(*track, rtNone, options);
  EXPECT_EQ(track->Route, nullptr);
  EXPECT_EQ(RouteDescr(*track), "No XC-Task");
}

TEST(FlightFixtures, AnImpossibleFixIsNeitherARoutePointNorAnExtreme) {
  // A local flight with one fix at 0 N 0 E (no altitude) inside the flown part: it was once a
  // turn point of a 5,349 km open distance. The track keeps the fix, but every route type and
  // every extreme must come out as from the same file without it.
  std::unique_ptr<TGpsTrack> track = Load("goigc__0206.gpx");
  ASSERT_TRUE(track);
  QFile source(QStringLiteral(ODYSSA_FIXTURES "/measure/goigc__0206.gpx"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray text = source.readAll();
  const QByteArray junk = "<trkpt lat=\"0.000000000\" lon=\"0.000000000\">";
  const qsizetype from = text.indexOf(junk);
  ASSERT_GE(from, 0);
  const QByteArray end = "</trkpt>";
  const qsizetype to = text.indexOf(end, from) + end.size();
  text.remove(from, to - from);
  QTemporaryDir folder;
  QFile cleanFile(folder.filePath(QStringLiteral("clean.gpx")));
  ASSERT_TRUE(cleanFile.open(QIODevice::WriteOnly));
  cleanFile.write(text);
  cleanFile.close();
  QString error;
  std::unique_ptr<TGpsTrack> clean = LoadFlightFile(cleanFile.fileName(), error);
  ASSERT_TRUE(clean) << error.toStdString();

  ASSERT_EQ(track->Points.Count(), clean->Points.Count() + 1);
  int junkIndex = -1;
  for (int i = 0; i < track->Points.Count(); ++i)
    if (track->Points[i].latitude == 0 && track->Points[i].longitude == 0) junkIndex = i;
  ASSERT_GT(junkIndex, track->RouteStartIdx);
  ASSERT_LT(junkIndex, track->RouteEndIdx);
  EXPECT_TRUE(track->Points[junkIndex].impossible);
  for (int i = 0; i < clean->Points.Count(); ++i)
    ASSERT_FALSE(clean->Points[i].impossible) << i;

  // The extremes: the box, the heights and the climb stay those of the real flight; no speed
  // toward or from the fix counts.
  EXPECT_EQ(track->MinLat, clean->MinLat);
  EXPECT_EQ(track->MinLon, clean->MinLon);
  EXPECT_EQ(track->MaxLat, clean->MaxLat);
  EXPECT_EQ(track->MaxLon, clean->MaxLon);
  EXPECT_EQ(track->MinHeight, clean->MinHeight);
  EXPECT_EQ(track->MaxHeight, clean->MaxHeight);
  EXPECT_EQ(track->Accumulated, clean->Accumulated);
  EXPECT_LE(track->MaxSpeed, clean->MaxSpeed);

  TMeasureTrackOptions options;
  for (TRouteType rt : {rtNone, rtOD, rtReturn, rtPPM, rtTriFAI, rtPPMLiv}) {
    SCOPED_TRACE(rt);
    DetectRoute(*track, rt, options);
    DetectRoute(*clean, rt, options);
    ExpectInsideFlownPart(*track);
    ASSERT_EQ(bool(track->Route), bool(clean->Route));
    if (!track->Route) continue;
    EXPECT_EQ(track->Route->RouteInfo.RouteType, clean->Route->RouteInfo.RouteType);
    EXPECT_DOUBLE_EQ(track->Route->RouteInfo.Distance, clean->Route->RouteInfo.Distance);
    EXPECT_LT(track->Route->RouteInfo.Distance, 1.5e6);
    ASSERT_EQ(track->Route->Points.Count(), clean->Route->Points.Count());
    for (int p = 0; p < track->Route->Points.Count(); ++p) {
      const int idx = clean->Route->Points[p].idx;
      EXPECT_EQ(track->Route->Points[p].idx, idx < junkIndex ? idx : idx + 1);
    }
  }
}

}  // namespace
