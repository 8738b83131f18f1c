#include "MeasureTestSupport.h"
#include "album/measure/DetectRoute.h"
#include "album/measure/FaiTriangle.h"
#include "album/measure/OpenDistance.h"
#include "album/measure/RouteCheck.h"
#include "album/measure/TrackAreas.h"
#include "album/track/Geodesy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace measuretest;

namespace {

constexpr TLatLon kOrigin{45.5, 6.5};

// The automatic mode over open distance and FAI triangle alone.
TMeasureTrackOptions OdAndFaiOnly() {
  TMeasureTrackOptions options;
  for (TRouteType rt : {rtReturn, rtPPM, rtPPMLiv})
    options.UseInAutoMeasurement[rt] = false;
  return options;
}

std::vector<int> RouteIndices(const TGpsTrack& track) {
  std::vector<int> indices;
  if (track.Route)
    for (const TGpsPoint& p : track.Route->Points)
      indices.push_back(p.idx);
  return indices;
}

TEST(OpenDistance, FindsTheEndsOfAStraightFlight) {
  TFlightBuilder b(kOrigin, 50);
  b.To(Move(kOrigin, 70, 20000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  DetectRoute(*track, rtOD, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(RouteIndices(*track), (std::vector<int>{0, track->Points.Count() - 1}));
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 20000, 0.01);
}

TEST(OpenDistance, AcceptsTheMinimumButNotATieWithTheBest) {
  // Across the equator and back: (0, 1) and (1, 2) are exactly as long, bit for bit.
  // Slow enough fixes (20 km in 1000 s) that the turn is no impossible fix.
  TFlightBuilder b({0.05, 7}, 20000, 1000);
  b.To({-0.05, 7}).To({0.05, 7});
  std::unique_ptr<TGpsTrack> track = b.Take();
  ASSERT_EQ(track->Points.Count(), 3);
  const double d = CalcDistance(track->Points[0], track->Points[1]).Distance;
  ASSERT_EQ(d, CalcDistance(track->Points[1], track->Points[2]).Distance);
  for (double minimum : {d, d + 0.001}) {
    SCOPED_TRACE(minimum);
    TMeasureTrackOptions options;
    TMeasureTrackStats stats;
    TTrackAreasAndDist ad(track->Points, stats, 0, 2);
    ad.CreateAreas(MeasureLevelRadii(3, track->AvgDistanceToPrev));
    TTrackMeasurerOD od(ad, options, stats, *track, minimum, NoProgress(), "");
    std::unique_ptr<TGpsTrack> route = od.FindRoute();
    if (minimum > d) {
      EXPECT_EQ(route, nullptr);  // shorter than the minimum
    } else {
      ASSERT_TRUE(route);
      // (0, 1) comes first; (1, 2) is as long and does not replace it.
      EXPECT_EQ(route->Points[0].idx, 0);
      EXPECT_EQ(route->Points[1].idx, 1);
    }
  }
}

TEST(OpenDistance, NorthSouthFlightFillsItsTablesWithPlanarDistances) {
  TFlightBuilder b(kOrigin, 30);
  b.To(Move(kOrigin, 0, 15000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  TMeasureTrackStats stats;
  DetectRoute(*track, rtOD, options, NoProgress(), &stats);
  ASSERT_TRUE(track->Route);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 15000, 0.01);
  // The line gives no coefficients from its azimuth; the tables take them from the local radii,
  // so that they stay planar between refreshes instead of ellipsoidal in every cell.
  EXPECT_GT(stats.KLonLatFaults, 0);
  EXPECT_GT(stats.InacurateDistanceCalls, 10 * stats.AccurateDistanceCalls);
}

// A flight around the given corners, closed back to the first.
std::unique_ptr<TGpsTrack> Around(const std::vector<TLatLon>& corners, double step = 100) {
  TFlightBuilder b(corners[0], step);
  for (std::size_t i = 1; i < corners.size(); ++i)
    b.To(corners[i]);
  b.To(corners[0]);
  return b.Take();
}

TEST(FaiTriangle, ClosedTriangleOfTenKilometreSidesScoresItsPerimeter) {
  const std::vector<TLatLon> c = Triangle(kOrigin, 20, 10000, 10000, 10000);
  std::unique_ptr<TGpsTrack> track = Around(c);
  TMeasureTrackOptions options;
  DetectRoute(*track, rtTriFAI, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
  const double perimeter = Distance(c[0], c[1]) + Distance(c[1], c[2]) + Distance(c[2], c[0]);
  EXPECT_NEAR(perimeter, 30000, 30);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, perimeter, 0.01);
}

TEST(FaiTriangle, TriangleWithAShortSideIsNoFaiTriangle) {
  // 5 km of 30 km is below 28 percent: the corners make no FAI triangle. Inside the flight
  // lies a smaller one (the first corner, a point on the second side and one on the third).
  const std::vector<TLatLon> c = Triangle(kOrigin, 20, 5000, 12500, 12500);
  std::unique_ptr<TGpsTrack> track = Around(c);
  TMeasureTrackOptions options;
  DetectRoute(*track, rtTriFAI, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
  EXPECT_LT(track->Route->RouteInfo.Distance, 20000);
  EXPECT_GT(track->Route->RouteInfo.Distance, 19000);
}

TEST(FaiTriangle, GapOfAFifthOfThePerimeterAtMost) {
  // Around a 30 km triangle from its first corner, landing short of it on the last side.
  const std::vector<TLatLon> c = Triangle(kOrigin, 100, 10000, 10000, 10000);
  struct TCase {
    double gap;
    bool fai;
  } cases[] = {{5000, true}, {7000, false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.gap);
    TFlightBuilder b(c[0], 100);
    b.To(c[1]).To(c[2]);
    // The landing: on the last side, gap metres from the first corner.
    const double side = Distance(c[2], c[0]);
    GeographicLib::GeodesicLine line =
        GeographicLib::Geodesic::WGS84().InverseLine(c[2].lat, c[2].lon, c[0].lat, c[0].lon);
    TLatLon landing{};
    line.Position(side - k.gap, landing.lat, landing.lon);
    b.To(landing);
    std::unique_ptr<TGpsTrack> track = b.Take();
    TMeasureTrackOptions options;
    DetectRoute(*track, rtTriFAI, options);
    if (k.fai) {
      ASSERT_TRUE(track->Route);
      EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
      const double perimeter = Distance(c[0], c[1]) + Distance(c[1], c[2]) + side;
      EXPECT_NEAR(track->Route->RouteInfo.Distance, perimeter - k.gap, 1);
    } else {
      // No triangle closes within a fifth: whatever the search returns is no FAI triangle.
      EXPECT_TRUE(!track->Route || track->Route->RouteInfo.RouteType != rtTriFAI);
    }
  }
}

TEST(DetectRoute, FaiTriangleOfFiftyKilometresBeatsOpenDistanceOfEighty) {
  // A closed triangle of 50 km, then a glide away: the open distance is about 80 km.
  const std::vector<TLatLon> c = Triangle(kOrigin, 0, 16667, 16667, 16667);
  TFlightBuilder b(c[0], 100);
  b.To(c[1]).To(c[2]).To(c[0]);
  const double side = Distance(c[0], c[1]);
  // Away from the second corner, so that the open distance ends there.
  GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().InverseLine(c[1].lat, c[1].lon, c[0].lat, c[0].lon);
  TLatLon far{};
  line.Position(80000, far.lat, far.lon);
  b.To(far);
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options = OdAndFaiOnly();

  DetectRoute(*track, rtOD, options);
  ASSERT_TRUE(track->Route);
  const double od = track->Route->RouteInfo.Distance;
  EXPECT_NEAR(od, 80000, 100);
  // The glide away adds to the triangle a little.
  DetectRoute(*track, rtTriFAI, options);
  ASSERT_TRUE(track->Route);
  const double fai = track->Route->RouteInfo.Distance;
  EXPECT_GE(fai, 3 * side - 10);
  EXPECT_LT(fai, 55000);

  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);  // 1.75 x fai against 80 km
  EXPECT_DOUBLE_EQ(track->Route->RouteInfo.Distance, fai);

  // Without the bonus the open distance wins.
  options.RouteTypeBonus[rtTriFAI] = 1.0;
  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);
}

TEST(DetectRoute, AutomaticModeScoresTheTypeTheRouteFinallyCarries) {
  // A triangle that does not close within a fifth (landing 6.1 km short of the start), then
  // straight out, away from it: the triangle search returns it, the route check makes it a
  // flight via turn points of about 24 km (x 1.2 = 29), the open distance is about 35 km.
  // Scored with the triangle's bonus it would have won with 24 x 1.75 = 42.
  const std::vector<TLatLon> c = Triangle(kOrigin, 80, 10000, 10000, 10000);
  TFlightBuilder b(c[0], 100);
  b.To(c[1]).To(c[2]);
  GeographicLib::GeodesicLine last =
      GeographicLib::Geodesic::WGS84().InverseLine(c[2].lat, c[2].lon, c[0].lat, c[0].lon);
  TLatLon turn{};
  double azimuth = 0, unused = 0;
  last.Position(Distance(c[2], c[0]) - 6100, turn.lat, turn.lon, azimuth);
  (void)unused;
  b.To(turn).To(Move(turn, azimuth - 90, 26000));  // outwards, away from the triangle
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options = OdAndFaiOnly();

  DetectRoute(*track, rtTriFAI, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->Points.Count(), 5);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtPPM);
  const double ppm = track->Route->RouteInfo.Distance;
  DetectRoute(*track, rtOD, options);
  ASSERT_TRUE(track->Route);
  const double od = track->Route->RouteInfo.Distance;
  ASSERT_GT(od, ppm * 1.2);
  ASSERT_LT(od, ppm * 1.75);

  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);
  EXPECT_DOUBLE_EQ(track->Route->RouteInfo.Distance, od);
}

TEST(DetectRoute, TypesNotWantedAreNotMeasured) {
  const std::vector<TLatLon> c = Triangle(kOrigin, 20, 10000, 10000, 10000);
  std::unique_ptr<TGpsTrack> track = Around(c);

  TMeasureTrackOptions none;
  none.UseInAutoMeasurement.fill(false);
  DetectRoute(*track, rtNone, none);
  EXPECT_EQ(track->Route, nullptr);

  // A bonus of 0 (from stored settings) takes the type out instead of dividing by it.
  TMeasureTrackOptions noFai = OdAndFaiOnly();
  noFai.RouteTypeBonus[rtTriFAI] = 0;
  DetectRoute(*track, rtNone, noFai);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtOD);

  TMeasureTrackOptions noOd = OdAndFaiOnly();
  noOd.RouteTypeBonus[rtOD] = 0;
  DetectRoute(*track, rtNone, noOd);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
}

TEST(FaiTriangle, BoxCheckClassifiesCornersIntervalsAndTheClosingRule) {
  TGpsTrack track;
  TMeasureTrackStats stats;
  TTrackAreasAndDist ad(track.Points, stats, 0, -1);
  TMeasureTrackOptions options;
  TTrackMeasurerFaiTriangle fai(ad, options, stats, track, 9000, NoProgress(), "");
  struct TCase {
    const char* name;
    double ml1, xl1, ml2, xl2, ml3, xl3, minU, maxU;
    TAreasTriPossible atp;
  } cases[] = {
      {"every corner valid and closed", 9900, 10100, 9900, 10100, 9900, 10100, 0, 100, atpAlways},
      {"closing not certain", 9900, 10100, 9900, 10100, 9900, 10100, 0, 6000, atpMaybe},
      {"gap always above a fifth", 9900, 10100, 9900, 10100, 9900, 10100, 6100, 6300, atpNever},
      {"some corners valid", 5000, 10000, 10000, 12000, 10000, 12000, 0, 100, atpMaybe},
      {"short side everywhere", 1000, 2000, 12000, 12500, 12000, 12500, 0, 100, atpNever},
      // No corner valid, but the intervals overlap: valid triangles lie inside the box.
      {"valid inside only", 4000, 20000, 10000, 10000.5, 10000, 10000.5, 0, 100, atpMaybe},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    double guaranteed = -1, possible = -1;
    EXPECT_EQ(fai.CheckFaiTriAreas(c.ml1, c.xl1, c.ml2, c.xl2, c.ml3, c.xl3, guaranteed, possible,
                                   c.minU, c.maxU),
              c.atp);
    if (c.atp == atpAlways) {
      EXPECT_DOUBLE_EQ(guaranteed, 9900 * 3 - c.maxU);
      EXPECT_DOUBLE_EQ(possible, 10100 * 3 - c.minU);
    }
    if (std::string(c.name) == "valid inside only") {
      EXPECT_EQ(guaranteed, 0);
      EXPECT_DOUBLE_EQ(possible, 40001);
    }
  }
  EXPECT_EQ(stats.CheckFaiTriAreasCalls, 6);

  // A share above one third is corrected to 0.28.
  options.FAITriangleSmalestSidePercent = 0.4;
  double g, p;
  fai.CheckFaiTriAreas(9900, 10100, 9900, 10100, 9900, 10100, g, p, 0, 100);
  EXPECT_DOUBLE_EQ(options.FAITriangleSmalestSidePercent, 0.28);
}

}  // namespace
