// Real flights (the GPS-altitude tracks of IGC files, converted to GPX by GPSBabel), loaded as
// project tracks (values, flight phases) and measured.

#include "album/measure/DetectRoute.h"
#include "album/measure/RouteCheck.h"
#include "album/track/GpsTrack.h"
#include "tools/FlightFile.h"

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

TEST(FlightFixtures, JunkFixesDoNotBreakTheMeasurement) {
  // A local flight of 3.4 km with a fix at 0 N 0 E in the middle of the flown part and
  // duplicate fixes: the measurement finishes and keeps to the flown part, but the junk fix
  // is part of it and ends the open distance (thousands of km): nothing in the album filters
  // such fixes before the measurement.
  std::unique_ptr<TGpsTrack> track = Load("goigc__0206.gpx");
  ASSERT_TRUE(track);
  TMeasureTrackOptions options;
  for (TRouteType rt : {rtNone, rtOD, rtTriFAI}) {
    SCOPED_TRACE(rt);
    DetectRoute(*track, rt, options);
    ExpectInsideFlownPart(*track);
  }
}

}  // namespace
