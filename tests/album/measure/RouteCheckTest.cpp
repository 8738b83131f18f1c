#include "MeasureTestSupport.h"
#include "album/common/NumberText.h"
#include "album/common/Progress.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/ProjectTrack.h"
#include "album/logbook/TrackFiles.h"
#include "album/measure/RouteCheck.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrackList.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace measuretest;

namespace {

constexpr TLatLon kS{47.1, 8.2};

TRouteInfo Check(TGpsTrack& track, std::unique_ptr<TGpsTrack> route,
                 const TMeasureTrackOptions& options = {}) {
  track.Route = std::move(route);
  return CheckRoute(track, options);
}

TEST(CheckRoute, TwoPointsAreAnOpenDistanceFromTheMinimumOn) {
  TGpsTrack track;
  for (auto [metres, type] : {std::pair{2999.999, rtNone}, std::pair{3000.001, rtOD}}) {
    SCOPED_TRACE(metres);
    const TRouteInfo info = Check(track, MakeRoute({kS, Move(kS, 33, metres)}));
    EXPECT_EQ(info.RouteType, type);
    EXPECT_NEAR(info.Distance, type == rtOD ? metres : 0, 1e-6);
    EXPECT_EQ(track.Route->RouteInfo.RouteType, type);  // stored either way
    EXPECT_EQ(track.Route->Points[0].name, "S");
    EXPECT_EQ(track.Route->Points[1].name, "F");
  }
  track.Route.reset();
  EXPECT_EQ(CheckRoute(track, {}).RouteType, rtNone);
}

TEST(CheckRoute, OnePointIsNamedAndKeepsItsStoredType) {
  TGpsTrack track;
  auto route = MakeRoute({kS});
  route->RouteInfo = {rtPPM, 1234};
  Check(track, std::move(route));
  EXPECT_EQ(track.Route->Points[0].name, "S");
  EXPECT_EQ(track.Route->RouteInfo.RouteType, rtPPM);
  EXPECT_EQ(track.Route->RouteInfo.Distance, 1234);
}

// A track that leaves the take-off kS northwards to 5 km and comes back over it: the first
// return into a 1000 m circle is at the last points.
std::unique_ptr<TGpsTrack> OutAndBack() {
  TFlightBuilder b(kS, 100);
  b.To(Move(kS, 0, 5000)).To(kS);
  return b.Take();
}

TEST(CheckRoute, ThreePointsAreReturnFlightsOrFlightsViaATurnPoint) {
  const TLatLon t = Move(kS, 0, 5000);
  std::unique_ptr<TGpsTrack> track = OutAndBack();
  // Closed at the start: no return (not 0.9 R out), the start circle is not left: PPM 10 km.
  TRouteInfo info = Check(*track, MakeRoute({kS, t, kS}));
  EXPECT_EQ(info.RouteType, rtPPM);
  EXPECT_NEAR(info.Distance, 10000, 0.01);
  // Finish 2800 m from the start on the way back, just inside the 3000 m circle: return.
  info = Check(*track, MakeRoute({kS, t, Move(kS, 0, 2800)}));
  EXPECT_EQ(info.RouteType, rtReturn);
  EXPECT_NEAR(info.Distance, 7200, 0.01);
  EXPECT_EQ(track->Route->Points[1].name, "2");
  // A finish 2000 m out, taken from the track before the pilot came back into the start
  // circle: PPM Livingstone.
  auto route = MakeRoute({kS, t, Move(kS, 0, 2000)});
  route->Points[2].idx = 70;
  info = Check(*track, std::move(route));
  EXPECT_EQ(info.RouteType, rtPPMLiv);
  EXPECT_NEAR(info.Distance, 8000, 0.01);
  EXPECT_GE(track->FirstPreBackIdx, 70);
  EXPECT_LT(track->FirstPreBackIdx, track->Points.Count() - 1);
  // Too short for any type.
  info = Check(*track, MakeRoute({kS, Move(kS, 0, 1000), Move(kS, 0, 1900)}));
  EXPECT_EQ(info.RouteType, rtNone);
  EXPECT_EQ(info.Distance, 0);
}

TEST(CheckRoute, FivePointsAreCheckedByTheFaiRules) {
  struct TCase {
    const char* name;
    double a, b, c;  // T1-T2, T2-T3, T3-T1 [m]
    double gap;      // S-F [m]
    TRouteType type;
    std::vector<float> dpth;  // S, T1, T2, T3, F
  } cases[] = {
      {"10/10/10 closed", 10000, 10000, 10000, 0, rtTriFAI, {1, 1, 1, 1, 1}},
      {"5/12.5/12.5", 5000, 12500, 12500, 0, rtPPM, {1, 0, 1, 1, 1}},
      {"27 percent T1-T2", 8100, 10950, 10950, 0, rtPPM, {1, 0, 1, 1, 1}},
      {"27 percent T2-T3", 10950, 8100, 10950, 0, rtPPM, {1, 1, 0, 1, 1}},
      {"27 percent T1-T3", 10950, 10950, 8100, 0, rtPPM, {1, 1, 1, 0, 1}},
      {"gap 5 km", 10000, 10000, 10000, 5000, rtTriFAI, {1, 1, 1, 1, 1}},
      {"gap 7 km", 10000, 10000, 10000, 7000, rtPPM, {1, 1, 1, 1, 0}},
      {"too small", 2500, 2500, 2500, 0, rtPPM, {1, 1, 1, 1, 0}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<TLatLon> c = Triangle(kS, 45, k.a, k.b, k.c);
    const TLatLon f = Move(c[0], 200, k.gap);
    auto route = MakeRoute({c[0], c[0], c[1], c[2], f});
    const double legs = route->ProjectedDistance;
    TGpsTrack track;
    const TRouteInfo info = Check(track, std::move(route));
    EXPECT_EQ(info.RouteType, k.type);
    const double perimeter = Distance(c[0], c[1]) + Distance(c[1], c[2]) + Distance(c[2], c[0]);
    EXPECT_NEAR(info.Distance, k.type == rtTriFAI ? perimeter - k.gap : legs, 1e-3);
    std::vector<float> dpth;
    for (const TGpsPoint& p : track.Route->Points)
      dpth.push_back(p.dpth);
    EXPECT_EQ(dpth, k.dpth);
    // The closing side at T1 and T3, the gap at F.
    EXPECT_NEAR(track.Route->Points[1].distance, Distance(c[0], c[2]), 0.01);
    EXPECT_NEAR(track.Route->Points[3].distance, Distance(c[0], c[2]), 0.01);
    EXPECT_NEAR(track.Route->Points[4].distance, k.gap, 0.01);
    EXPECT_EQ(track.Route->Points[3].name, "4");
  }
}

TEST(CheckRoute, OtherCountsAreFlightsViaTurnPoints) {
  TGpsTrack track;
  for (int count : {4, 6}) {
    std::vector<TLatLon> points{kS};
    for (int i = 1; i < count; ++i)
      points.push_back(Move(points.back(), 90 * i, 1500));
    auto route = MakeRoute(points);
    const double legs = route->ProjectedDistance;
    const TRouteInfo info = Check(track, std::move(route));
    EXPECT_EQ(info.RouteType, rtPPM);
    EXPECT_NEAR(info.Distance, legs, 1e-9);
  }
  // Shorter than the minimum: the stored type stays.
  auto route = MakeRoute({kS, Move(kS, 0, 500), Move(kS, 90, 500), kS});
  route->RouteInfo = {rtTriFAI, 42};
  EXPECT_EQ(Check(track, std::move(route)).RouteType, rtNone);
  EXPECT_EQ(track.Route->RouteInfo.RouteType, rtTriFAI);
}

TEST(CheckRoute, ChecksTheRouteRestoredWhenAProjectTrackIsLoaded) {
  // A project track with a stored triangle: loading it names the points and recomputes the
  // type and distance from the positions (the stored length is only whole metres).
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::vector<TLatLon> c = Triangle(kS, 45, 10000, 10000, 10000);
  TFlightBuilder b(c[0], 100);
  b.To(c[1]).To(c[2]).To(c[0]);
  b.track->Name = "Flight";
  ASSERT_TRUE(b.track->SaveToFileEx(folder.path()));
  TTrackFiles registry;
  registry.AddTrack("Flight.gpx", 0, {}, {}, 2019, 6, c[0].lon, c[0].lat, rtNone, 0);
  std::unique_ptr<TGpsTrack> stored = MakeRoute({c[0], c[0], c[1], c[2], c[0]});
  registry[0].SetRoute({rtPPM, 12345}, &stored->Points);

  TMeasureTrackOptions options;
  TProjectTrackSource source;
  source.TrackFolder = folder.path();
  source.Registry = &registry;
  source.AirProject = true;
  source.CheckRoute = [&options](TGpsTrack& track) { CheckRoute(track, options); };
  TGpsTrackList loaded;
  TGpsTrack* track = LoadTrack(source, "Flight", loaded, NoProgress());
  ASSERT_TRUE(track);
  ASSERT_TRUE(track->Route);
  QStringList names;
  for (const TGpsPoint& p : track->Route->Points)
    names << p.name;
  EXPECT_EQ(names, (QStringList{"S", "2", "3", "4", "F"}));
  EXPECT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
  EXPECT_NEAR(track->Route->RouteInfo.Distance,
              Distance(c[0], c[1]) + Distance(c[1], c[2]) + Distance(c[2], c[0]), 0.01);
}

TEST(CalcFirstPreBackIdx, FindsThePointBeforeTheFirstReturnToTheTakeOff) {
  std::unique_ptr<TGpsTrack> track = OutAndBack();  // 101 points, 100 m apart, back at 91..100
  const int last = track->Points.Count() - 1;
  EXPECT_EQ(CalcFirstPreBackIdx(*track, 950), last - 10);
  EXPECT_EQ(track->FirstPreBackRadius, 950);
  EXPECT_EQ(CalcFirstPreBackIdx(*track, 1950), last - 20);
  // A small circle is entered again only by the last point.
  EXPECT_EQ(CalcFirstPreBackIdx(*track, 50), last - 1);
  // A flight that never comes back: the end of the flown part.
  TFlightBuilder b(kS, 100);
  b.To(Move(kS, 0, 5000));
  std::unique_ptr<TGpsTrack> away = b.Take();
  EXPECT_EQ(CalcFirstPreBackIdx(*away, 1000), away->RouteEndIdx);
  // Cached for one radius: a changed track keeps the answer until the radius changes.
  away->RouteEndIdx = 10;
  EXPECT_EQ(CalcFirstPreBackIdx(*away, 1000), away->Points.Count() - 1);
  EXPECT_EQ(CalcFirstPreBackIdx(*away, 500), 10);
  TGpsTrack empty;
  EXPECT_EQ(CalcFirstPreBackIdx(empty, 1000), -1);
}

TEST(CalcFirstPreBackIdx, APointOnTheCircleIsOutsideToTheMetresLastBit) {
  // The circle through a point of the way back: that point is not inside it, and it is as soon
  // as the radius grows by the least step.
  std::unique_ptr<TGpsTrack> track = OutAndBack();
  const int last = track->Points.Count() - 1;
  const double radius =
      CalcDistance(track->Points[track->RouteStartIdx], track->Points[last - 10]).Distance;
  EXPECT_EQ(CalcFirstPreBackIdx(*track, radius), last - 10);
  std::unique_ptr<TGpsTrack> again = OutAndBack();
  EXPECT_EQ(CalcFirstPreBackIdx(*again, std::nextafter(radius, 1e9)), last - 11);
}

TEST(RouteDescr, DescribesTypeDistancePointsAndLegs) {
  TLocalizationItems translations;
  TOptions options(translations);
  options.DecimalSeparator = '.';
  TGpsTrack track;
  EXPECT_EQ(RouteDescr(track, options, translations), "No XC-Task");

  const TLatLon f{47.15, 8.25};
  track.Route = MakeRoute({kS, f});
  track.Route->Points[0].idx = 6;
  track.Route->Points[1].idx = 1233;
  CheckRoute(track, {});
  const QString od = FormatFloat(u"0.000", Distance(kS, f) / 1000);
  EXPECT_EQ(RouteDescr(track, options, translations),
            "Open Distance / " + od +
                " Km\r\n"
                "Points:\r\n"
                " N: 7      - S   lat:47.100000  lon:8.200000\r\n"
                " N: 1234   - F   lat:47.150000  lon:8.250000\r\n");

  const std::vector<TLatLon> c = Triangle(kS, 45, 10000, 10000, 10000);
  track.Route = MakeRoute({c[0], c[0], c[1], c[2], c[0]});
  for (int i = 0; i < 5; ++i)
    track.Route->Points[i].idx = 10 * i;
  CheckRoute(track, {});
  ASSERT_EQ(track.Route->RouteInfo.RouteType, rtTriFAI);
  auto km = [&](TLatLon a, TLatLon b) { return FormatFloat(u"0.000", Distance(a, b) / 1000); };
  auto ll = [](double v) { return FormatFloat(u"0.000000", v); };
  QString expected = "FAI Triangle / " +
                     FormatFloat(u"0.000", track.Route->RouteInfo.Distance / 1000) + " Km\r\n" +
                     "Points:\r\n";
  const char* names[] = {"S", "2", "3", "4", "F"};
  const TLatLon at[] = {c[0], c[0], c[1], c[2], c[0]};
  for (int i = 0; i < 5; ++i)
    expected += QString(" N: %1 - %2   lat:%3  lon:%4\r\n")
                    .arg(QString::number(10 * i + 1).leftJustified(6, ' '), names[i], ll(at[i].lat),
                         ll(at[i].lon));
  expected += "Legs:\r\n";
  expected += " 2 <-> 3 = " + km(c[0], c[1]) + " Km\r\n";
  expected += " 3 <-> 4 = " + km(c[1], c[2]) + " Km\r\n";
  expected += " 4 <-> 2 = " + km(c[2], c[0]) + " Km\r\n";
  expected += " S <-> F = 0.000 Km\r\n";
  EXPECT_EQ(RouteDescr(track, options, translations), expected);

  // Translated texts and other units.
  translations.Add("Main", "Points", "Punkte");
  translations.Add("Main", "Legs", "Schenkel");
  translations.Add("RouteType", "Turn Points", "Wendepunkte");
  options.DistanceUnits = duM;
  track.Route = MakeRoute({kS, Move(kS, 0, 2000), Move(kS, 90, 2000), kS});
  CheckRoute(track, {});
  const QStringList lines = RouteDescr(track, options, translations).split("\r\n");
  EXPECT_TRUE(lines[0].startsWith("Wendepunkte / ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(" M"));
  EXPECT_EQ(lines[1], "Punkte:");
  EXPECT_EQ(lines[6], "Schenkel:");
  EXPECT_EQ(lines[7], " S <-> 2 = 2000.000 M");
  EXPECT_EQ(lines.size(), 11);  // three legs and the empty end
}

}  // namespace
