// Out-and-return, PPM and PPM Livingstone: the measurers on flights of known geometry, their
// box checks, and their part in the automatic mode.

#include "MeasureTestSupport.h"
#include "album/measure/DetectRoute.h"
#include "album/measure/PpmRoute.h"
#include "album/measure/RouteCheck.h"
#include "album/measure/TrackAreas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace measuretest;

namespace {

constexpr TLatLon kStart{46.2, 7.3};

TLatLon Pos(const TGpsPoint& p) {
  return {p.latitude, p.longitude};
}

// Route point indices, or empty.
std::vector<int> Indices(const TGpsTrack& track) {
  std::vector<int> r;
  if (track.Route)
    for (const TGpsPoint& p : track.Route->Points)
      r.push_back(p.idx);
  return r;
}

// The index of the fix farthest from the take-off.
int Farthest(const TGpsTrack& track) {
  int best = 0;
  for (int i = 0; i < track.Points.Count(); ++i)
    if (Distance(kStart, Pos(track.Points[i])) > Distance(kStart, Pos(track.Points[best])))
      best = i;
  return best;
}

TEST(ReturnFlight, OutAndBackIntoTheCircle) {
  // Out 10 km and back along the same line to the take-off; fixes every 70 m, so none lies on
  // the 3000 m circle itself.
  TFlightBuilder b(kStart, 70);
  b.To(Move(kStart, 30, 10000)).To(kStart);
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  DetectRoute(*track, rtReturn, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtReturn);
  const std::vector<int> idx = Indices(*track);
  ASSERT_EQ(idx.size(), 3u);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], Farthest(*track));
  // The finish is the first fix back inside the circle.
  const double finish = Distance(kStart, Pos(track->Points[idx[2]]));
  EXPECT_LT(finish, 3000);
  EXPECT_GT(Distance(kStart, Pos(track->Points[idx[2] - 1])), 3000);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 10000 + 10000 - finish, 0.01);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 17000, 80);
  EXPECT_EQ(track->Route->Points[0].name, "S");
  EXPECT_EQ(track->Route->Points[2].name, "F");

  // Landing 3500 m out: the pilot never comes back into the circle.
  TFlightBuilder out(kStart, 70);
  out.To(Move(kStart, 30, 10000)).To(Move(kStart, 30, 3500));
  track = out.Take();
  DetectRoute(*track, rtReturn, options);
  EXPECT_EQ(track->Route, nullptr);
}

TEST(ReturnFlight, TheLongerOfTwoExcursionsWins) {
  for (bool longFirst : {false, true}) {
    SCOPED_TRACE(longFirst ? "12 km first" : "8 km first");
    TFlightBuilder b(kStart, 90);
    b.To(Move(kStart, 200, longFirst ? 12000 : 8000)).To(kStart);
    b.To(Move(kStart, 200, longFirst ? 8000 : 12000)).To(kStart);
    std::unique_ptr<TGpsTrack> track = b.Take();
    TMeasureTrackOptions options;
    DetectRoute(*track, rtReturn, options);
    ASSERT_TRUE(track->Route);
    EXPECT_EQ(track->Route->RouteInfo.RouteType, rtReturn);
    EXPECT_EQ(Indices(*track)[1], Farthest(*track));
    EXPECT_NEAR(track->Route->RouteInfo.Distance, 12000 + 9000, 100);
  }
}

TEST(ReturnFlight, ExcursionsBelowTheMinimumGiveNoRoute) {
  // 5.2 km out and back into the 3000 m circle: 5.2 + 2.2 = 7.4 km.
  TFlightBuilder b(kStart, 70);
  b.To(Move(kStart, 90, 5200)).To(kStart);
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  options.ReturnFlightMinimumDistance = 8000;
  DetectRoute(*track, rtReturn, options);
  EXPECT_EQ(track->Route, nullptr);
  options.ReturnFlightMinimumDistance = 7000;
  DetectRoute(*track, rtReturn, options);
  ASSERT_TRUE(track->Route);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 5200 + 2200, 80);
}

TEST(Ppm, TurnPointAndFinish) {
  // Take-off, 10 km north, back to 6 km north: legs of 10 and 4 km, turned back 180 degrees.
  TFlightBuilder b(kStart, 50);
  b.To(Move(kStart, 0, 10000)).To(Move(kStart, 0, 6000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  DetectRoute(*track, rtPPM, options);
  ASSERT_TRUE(track->Route);
  const std::vector<int> idx = Indices(*track);
  ASSERT_EQ(idx.size(), 3u);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[2], track->Points.Count() - 1);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 14000, 60);
  // The pilot never came back to the take-off: the check reports it as PPM Livingstone.
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtPPMLiv);

  // Straight on to 15 km north: the route never turns back at a turn point.
  TFlightBuilder on(kStart, 50);
  on.To(Move(kStart, 0, 15000));
  track = on.Take();
  DetectRoute(*track, rtPPM, options);
  EXPECT_EQ(track->Route, nullptr);
}

TEST(PpmLivingstone, FirstLegMustLeaveTheStartCircle) {
  // 900 m north, then 10 km to the south-east: the only routes that turn back by 90 degrees
  // turn after a first leg of 900 m.
  TFlightBuilder b(kStart, 50);
  const TLatLon turn = Move(kStart, 0, 900);
  b.To(turn).To(Move(turn, 120, 10000));
  struct TCase {
    TRouteType rt;
    double startRadius;
    double distance;  // [m] 0: no route
  } cases[] = {
      {rtPPMLiv, 1000, 0},
      {rtPPMLiv, 800, 10900},
      // The first leg must be a fifth of the total: the finish 3.6 km down the second leg.
      {rtPPM, 800, 4500},
  };
  std::unique_ptr<TGpsTrack> track = b.Take();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.rt) + " radius " + std::to_string(c.startRadius));
    TMeasureTrackOptions options;
    options.PPMLivingstoneStartRadius = c.startRadius;
    DetectRoute(*track, c.rt, options);
    ASSERT_EQ(track->Route != nullptr, c.distance > 0);
    if (!track->Route) continue;
    EXPECT_NEAR(Distance(kStart, Pos(track->Route->Points[1])), 900, 30);
    EXPECT_NEAR(track->Route->RouteInfo.Distance, c.distance, 60);
  }
}

TEST(PpmLivingstone, NothingAfterTheFirstReturnIntoTheStartCircle) {
  // 4 km north and back over the take-off, then far to the east: PPM Livingstone stays with
  // the first excursion.
  TFlightBuilder b(kStart, 50);
  b.To(Move(kStart, 0, 4000)).To(kStart).To(Move(kStart, 100, 25000));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  const int back = CalcFirstPreBackIdx(*track, options.PPMLivingstoneStartRadius);
  ASSERT_LT(back, track->Points.Count() / 2);
  DetectRoute(*track, rtPPMLiv, options);
  ASSERT_TRUE(track->Route);
  for (int i : Indices(*track))
    EXPECT_LE(i, back);
  // 4 km out and 3 km back to the edge of the start circle.
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 7000, 60);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtPPMLiv);

  // A cached return outside the flown part (phases found again since) gives no route.
  track->RouteEndIdx = back - 10;
  DetectRoute(*track, rtPPMLiv, options);
  EXPECT_EQ(track->Route, nullptr);
}

TEST(ReturnAndPpm, FlightThatNeverLeavesTheStartCircle) {
  // Circling within 700 m of the take-off for a long time.
  TFlightBuilder b(kStart, 50);
  for (int round = 0; round < 20; ++round)
    for (int az = 0; az < 360; az += 45)
      b.To(Move(kStart, az, 700));
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  options.UseInAutoMeasurement[rtPPMLiv] = true;
  for (TRouteType rt : {rtReturn, rtPPM, rtPPMLiv, rtNone}) {
    SCOPED_TRACE(rt);
    DetectRoute(*track, rt, options);
    EXPECT_EQ(track->Route, nullptr);
  }
}

TEST(ReturnAndPpm, AutomaticModeWeighsEveryType) {
  // Out 10 km and back to the take-off: out-and-return of 17 km x 1.5 beats a flight via the
  // turn point back to the take-off of 20 km x 1.2 and the open distance of 10 km.
  TFlightBuilder b(kStart, 70);
  b.To(Move(kStart, 250, 10000)).To(kStart);
  std::unique_ptr<TGpsTrack> track = b.Take();
  TMeasureTrackOptions options;
  options.UseInAutoMeasurement[rtPPMLiv] = true;
  DetectRoute(*track, rtPPM, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtPPM);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 20000, 100);

  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtReturn);
  EXPECT_NEAR(track->Route->RouteInfo.Distance, 17000, 80);

  // With the out-and-return's bonus at 1.2 the flight via the turn point wins.
  options.RouteTypeBonus[rtReturn] = 1.2;
  DetectRoute(*track, rtNone, options);
  ASSERT_TRUE(track->Route);
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtPPM);
}

TEST(Ppm, BoxCheckOfBothRules) {
  TGpsTrack track;
  TMeasureTrackStats stats;
  TTrackAreasAndDist ad(track.Points, stats, 0, -1);
  TMeasureTrackOptions options;
  TTrackMeasurerPPM ppm(ad, options, stats, track, 3000, NoProgress(), "");
  TTrackMeasurerPPMLivingstone liv(ad, options, stats, track, 3000, NoProgress(), "");
  struct TCase {
    const char* name;
    double ml1, xl1, ml2, xl2, ml3, xl3;
    TAreasTriPossible ppm, liv;
    double guaranteed, possible;  // of PPM when not atpNever
  } cases[] = {
      // Legs 10 and 4 km, finish 6 km from the start.
      {"turned back", 9900, 10100, 3900, 4100, 5800, 6200, atpAlways, atpAlways, 13800, 14200},
      // The finish beyond the turn point: the route does not turn back.
      {"flown on", 9900, 10100, 4900, 5100, 14800, 15200, atpNever, atpNever, 0, 0},
      {"angle uncertain", 9900, 10100, 9900, 10100, 13900, 14400, atpMaybe, atpMaybe, 0, 20200},
      {"below the minimum", 1000, 1200, 1000, 1200, 500, 600, atpNever, atpNever, 0, 0},
      // A first leg of 1.1 km against a second of 10 km: too short a share for PPM, out of the
      // start circle for PPM Livingstone.
      {"short first leg", 1100, 1100, 10000, 10000, 9000, 9000, atpNever, atpAlways, 0, 0},
      {"inside the start circle", 900, 900, 10000, 10000, 9000, 9000, atpNever, atpNever, 0, 0},
      // The second leg below a fifth fails both.
      {"short second leg", 10000, 10000, 1500, 1500, 9000, 9000, atpNever, atpNever, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    double g = -1, p = -1;
    EXPECT_EQ(ppm.CheckPPMAreas(c.ml1, c.xl1, c.ml2, c.xl2, c.ml3, c.xl3, g, p), c.ppm);
    if (c.ppm != atpNever) {
      EXPECT_DOUBLE_EQ(g, c.guaranteed);
      EXPECT_DOUBLE_EQ(p, c.possible);
    }
    EXPECT_EQ(liv.CheckPPMAreas(c.ml1, c.xl1, c.ml2, c.xl2, c.ml3, c.xl3, g, p), c.liv);
  }
}

}  // namespace
