// The map view's geometry and route editing over a view state without widgets.

#include "album/maps/MapView.h"
#include "album/maps/PictureMarker.h"
#include "album/maps/RouteEdit.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"
#include "album/track/MapProjection.h"

#include "TrackTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace maps;

namespace {

// Builds a view of w by h pixels at the given zoom, centred on lon/lat; the defaults give an 800
// by 600 panel over 8.5 east, 47 north.
TMapView View(int w = 800, int h = 600, double zoom = 65536, double lon = 8.5, double lat = 47) {
  TMapView v;
  v.W = w;
  v.H = h;
  v.Zoom = zoom;
  v.SetBase(lon, lat);
  return v;
}

// The arguments are latitude first, then longitude, unlike the view calls; the two trailing values
// are zero.
TGpsPoint& AddRoutePoint(TGpsTrack& route, double lat, double lon) {
  return tracktest::AddFix(route, lat, lon, 0, 0);
}

}  // namespace

TEST(MapView, TransformsRoundTripAndTheCentreIsTheBase) {
  const TMapView v = View();
  // The base maps to the panel centre, (W/2, H/2) = (400, 300).
  EXPECT_EQ(v.LonLat2ScrXY(8.5, 47), QPoint(400, 300));
  // Screen to lon/lat and back must give the same pixel, for both corners and an inner point.
  for (const QPoint p : {QPoint(0, 0), QPoint(799, 599), QPoint(123, 456)}) {
    double lon, lat;
    ASSERT_TRUE(v.ScrXY2LonLat(p.x(), p.y(), lon, lat));
    EXPECT_EQ(v.LonLat2ScrXY(lon, lat), p);
  }
  // East is right, north is up.
  EXPECT_GT(v.LonLat2ScrXY(8.6, 47).x(), 400);
  EXPECT_LT(v.LonLat2ScrXY(8.5, 47.1).y(), 300);
  // Outside the world: no position.
  const TMapView world = View(800, 600, 256, 0, 0);
  double lon, lat;
  EXPECT_FALSE(world.ScrXY2LonLat(10, 300, lon, lat));
  EXPECT_FALSE(world.ScrXY2LonLat(400, 5, lon, lat));
  EXPECT_TRUE(world.ScrXY2LonLat(400, 300, lon, lat));
}

// Zooms between the table's entries step to the next entry: 300 steps in to 512 and out to 256. At
// the top, 67108864 cannot go further in, and 1e9 is held there. Below the table, 1 gives 256 both
// ways.
TEST(MapView, ZoomStepsStayInsideTheTable) {
  struct Case {
    double zoom, in, out;
  } cases[] = {
      {256, 512, 256},           {300, 512, 256},           {65536, 131072, 32768},
      {67108864, 67108864, 33554432}, {1e9, 67108864, 67108864}, {1, 256, 256},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomInStep(c.zoom), c.in) << c.zoom;
    EXPECT_DOUBLE_EQ(ZoomOutStep(c.zoom), c.out) << c.zoom;
  }
  EXPECT_DOUBLE_EQ(LimitZoom(1), kMinViewZoom);
  // NaN is treated like a value below the table.
  EXPECT_DOUBLE_EQ(LimitZoom(NAN), kMinViewZoom);
  TMapView v = View(800, 600, 1000);
  v.DragZoom(1000, 620);  // dragged down the whole height and more: a limited to 0.99999
  EXPECT_DOUBLE_EQ(v.Zoom, LimitZoom(1000 / (1 - 0.99999)));
  // Starting again from 1000, the result of 500 corresponds to a = -1 in 1000 / (1 - a).
  v.DragZoom(1000, -310);  // up by half of H + 20
  EXPECT_DOUBLE_EQ(v.Zoom, 500);
}

TEST(MapView, FitShowsTheBoxAndKeepsTheZoomInTheTable) {
  struct Case {
    const char* what;
    double minLon, minLat, maxLon, maxLat;
    // For the cases with 0, only the zoom limits and the placement are checked.
    double zoom;  // expected, 0: computed from the box
  } cases[] = {
      {"box", 8.0, 46.5, 9.0, 47.5, 0},
      {"one point", 8.5, 47, 8.5, 47, 65536},           // keeps the zoom it had
      {"north-south", 8.5, 46.0, 8.5, 47.0, 0},         // fitted by its height
      {"east-west", 8.0, 47.0, 9.0, 47.0, 0},           // fitted by its width
      {"whole world", -180, -85, 180, 85, 0},
  };
  for (const Case& c : cases) {
    TMapView v = View();
    v.Fit(c.minLon, c.minLat, c.maxLon, c.maxLat);
    EXPECT_GE(v.Zoom, kMinViewZoom) << c.what;
    EXPECT_LE(v.Zoom, kMaxViewZoom) << c.what;
    if (c.zoom > 0) {
      EXPECT_DOUBLE_EQ(v.Zoom, c.zoom) << c.what;
    }
    // The box lies inside the panel, its middle at the centre.
    const QPoint a = v.LonLat2ScrXY(c.minLon, c.maxLat), b = v.LonLat2ScrXY(c.maxLon, c.minLat);
    EXPECT_GE(a.x(), 10) << c.what;
    EXPECT_GE(a.y(), 10) << c.what;
    EXPECT_LE(b.x(), 790) << c.what;
    EXPECT_LE(b.y(), 590) << c.what;
    EXPECT_NEAR(v.BaseLon(), (c.minLon + c.maxLon) / 2, 1e-9) << c.what;
  }
  TMapView v = View();
  v.Fit(8.0, 46.5, 9.0, 47.5);
  const QPoint a = v.LonLat2ScrXY(8.0, 47.5), b = v.LonLat2ScrXY(9.0, 46.5);
  // The longer side fills 90 % of the panel less its 20 pixel margin.
  EXPECT_NEAR(std::max((b.x() - a.x()) / 780.0, (b.y() - a.y()) / 580.0), 0.9, 0.01);
}

TEST(MapView, PanStopsAtTheAntimeridianAndAt85Degrees) {
  struct Case {
    double lon, lat;
    int dx, dy;
    double wantLon, wantLat;
  } cases[] = {
      {179, 0, -2000, 0, 180, 0},     // dragged left: the view goes east, stops at 180
      {-179, 0, 2000, 0, -180, 0},    // and west at -180
      {0, 84, 0, 5000, 0, 85},        // dragged down: north, stops at 85
      {0, -84, 0, -5000, 0, -85},
      {8.5, 47, 0, 0, 8.5, 47},
  };
  for (const Case& c : cases) {
    TMapView v = View(800, 600, 65536, c.lon, c.lat);
    // Pan takes the base and zoom at the start of the drag, then the mouse position before and
    // after, here (100, 100) moved by dx, dy.
    v.Pan(c.lon, c.lat, v.Zoom, 100, 100, 100 + c.dx, 100 + c.dy);
    EXPECT_NEAR(v.BaseLon(), c.wantLon, 1e-9) << c.lon << ' ' << c.dx;
    EXPECT_NEAR(v.BaseLat(), c.wantLat, 1e-9) << c.lat << ' ' << c.dy;
  }
  // A small drag moves the map with the mouse.
  TMapView v = View();
  const QPoint before = v.LonLat2ScrXY(8.6, 47.1);
  // The mouse moves by (+30, -20), so a fixed place on the map moves by the same pixels, within
  // one pixel.
  v.Pan(8.5, 47, v.Zoom, 400, 300, 430, 280);
  const QPoint after = v.LonLat2ScrXY(8.6, 47.1);
  EXPECT_NEAR(after.x() - before.x(), 30, 1);
  EXPECT_NEAR(after.y() - before.y(), -20, 1);
}

TEST(MapView, RequestIsThePanelOrItsPartInsideTheWorld) {
  const TMapView v = View();
  // Inside the world, the request equals the panel. lon0 and lat0 are its north-west corner, so
  // they lie west of and north of the centre.
  const TMapRequestRect r = v.MapRequest();
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  EXPECT_LT(r.lon0, 8.5);
  EXPECT_GT(r.lat0, 47);
  // At zoom 256 the request is trimmed to the 256-pixel world, starting at -180.
  const TMapRequestRect world = View(800, 600, 256, 0, 0).MapRequest();
  EXPECT_EQ(world.width, 256);
  EXPECT_EQ(world.height, 256);
  EXPECT_DOUBLE_EQ(world.lon0, -180);
  EXPECT_FALSE(View(0, 600).MapRequest().valid);
}

TEST(MapView, ScaleSignPicksTheNearestValue) {
  // For each zoom, d is the ground distance across the 200 pixels between x 300 and x 500 at y
  // 580. The chosen value must be the one of kScaleValues nearest to d by truncated difference,
  // drawn value * 200 / d pixels long.
  for (double zoom : {4096.0, 65536.0, 1048576.0}) {
    const TMapView v = View(800, 600, zoom);
    const TScaleSign s = v.ScaleSign();
    ASSERT_TRUE(s.visible);
    double lon0, lat0, lon1, lat1;
    v.ScrXY2LonLat(300, 580, lon0, lat0);
    v.ScrXY2LonLat(500, 580, lon1, lat1);
    const double d = CalcDistanceLL(DefaultDatum(), lat1, lon1, lat0, lon0).Distance;
    for (double value : kScaleValues)
      EXPECT_LE(std::fabs(std::trunc(s.value - d)), std::fabs(std::trunc(value - d)) + 1e-9);
    EXPECT_NEAR(s.pixels, s.value * 200 / d, 1);
  }
  // At this zoom, y 580 lies below the world's 172..428 rows.
  EXPECT_FALSE(View(800, 600, 256, 0, 0).ScaleSign().visible);  // beyond the world's edges
}

TEST(RouteEditing, SnappedPointLiesOnATrackPointAndCarriesItsIndex) {
  TGpsTrack track;
  tracktest::TPath(track, 47, 8.5, 1000, 1000).Move(600, 15, 45, 1);
  track.Route = std::make_unique<TGpsTrack>();
  AddRoutePoint(*track.Route, 47, 8.5);
  AddRoutePoint(*track.Route, 47.02, 8.53);
  TMeasureTrackOptions options;
  for (double lon : {8.51, 8.52, 8.6, 8.4}) {
    // Snapping is on, so every drop, even 8.6 and 8.4 beyond the track, moves route point 1 onto
    // the nearest track point.
    ASSERT_TRUE(MoveRoutePoint(track, 1, lon, 47.03, true, options));
    const TGpsPoint& p = track.Route->Points[1];
    ASSERT_GE(p.idx, 0);
    EXPECT_EQ(p.longitude, track.Points[p.idx].longitude);
    EXPECT_EQ(p.latitude, track.Points[p.idx].latitude);
    EXPECT_EQ(p.altitude, track.Points[p.idx].altitude);
    EXPECT_EQ(p.idx, NearestTrackPoint(track, lon, 47.03));
    // Legs, names and map coordinates follow.
    EXPECT_NEAR(p.distanceToPrev, CalcDistance(track.Route->Points[0], p).Distance, 1e-6);
    // The route has two points, and its last one carries the name F.
    EXPECT_EQ(p.name, QStringLiteral("F"));
    EXPECT_NEAR(p.calcX, LonToX(p.longitude), 1e-12);
  }
  // Unsnapped: the point goes where it is dropped and belongs to no track point.
  ASSERT_TRUE(MoveRoutePoint(track, 1, 8.6, 47.1, false, options));
  EXPECT_EQ(track.Route->Points[1].idx, -1);
  EXPECT_EQ(track.Route->Points[1].longitude, 8.6);
  // Outside the map or the route: nothing moves.
  EXPECT_FALSE(MoveRoutePoint(track, 1, 200, 47, false, options));
  EXPECT_FALSE(MoveRoutePoint(track, 5, 8.5, 47, false, options));
  EXPECT_EQ(track.Route->Points[1].longitude, 8.6);
}

TEST(RouteEditing, NewTurnpointGoesIntoTheLegItBendsLeast) {
  // Start, turnpoint east, finish north-east of it.
  TGpsTrack route;
  AddRoutePoint(route, 47.0, 8.0);
  AddRoutePoint(route, 47.0, 9.0);
  AddRoutePoint(route, 47.5, 9.0);
  struct Case {
    double lat, lon;
    int index;
  } cases[] = {
      {47.0, 8.5, 1},   // on the first leg
      {47.25, 9.0, 2},  // on the second
      {47.0, 8.2, 1},
      {47.45, 9.01, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TurnpointInsertIndex(route, c.lon, c.lat), c.index) << c.lat << ' ' << c.lon;
  TGpsTrack one;
  AddRoutePoint(one, 47, 8);
  // With only one point there is no leg, so the new point is appended.
  EXPECT_EQ(TurnpointInsertIndex(one, 8.1, 47.1), 1);  // appended

  TGpsTrack owner;
  owner.Route = std::make_unique<TGpsTrack>();
  AddRoutePoint(*owner.Route, 47.0, 8.0);
  AddRoutePoint(*owner.Route, 47.0, 9.0);
  TMeasureTrackOptions options;
  EXPECT_EQ(AddTurnpoint(owner, 8.5, 47.01, options), 1);
  ASSERT_EQ(owner.Route->Points.Count(), 3);
  EXPECT_EQ(owner.Route->Points[1].name, QStringLiteral("2"));
  // The leg from about 8.5 to 9.0 at 47 degrees is recomputed: 0.5 degree times roughly 111 km
  // times cos 47 gives about 38 km.
  EXPECT_GT(owner.Route->Points[2].distanceToPrev, 30000);
}

TEST(RouteEditing, RemovingPoints) {
  TMeasureTrackOptions options;
  TGpsTrack owner;
  owner.Route = std::make_unique<TGpsTrack>();
  for (double lon : {8.0, 8.3, 8.6})
    AddRoutePoint(*owner.Route, 47.0, lon);
  // Both 3 and -1 lie outside the three points and are refused.
  EXPECT_FALSE(RemoveRoutePoint(owner, 3, true, options));
  EXPECT_FALSE(RemoveRoutePoint(owner, -1, true, options));
  ASSERT_TRUE(RemoveRoutePoint(owner, 1, true, options));
  ASSERT_EQ(owner.Route->Points.Count(), 2);
  // After a removal, the new neighbour's leg length is recomputed from the remaining points.
  EXPECT_NEAR(owner.Route->Points[1].distanceToPrev,
              CalcDistance(owner.Route->Points[0], owner.Route->Points[1]).Distance, 1e-6);
  // A planned route keeps its last two points; a track's two-point route goes as a whole.
  TGpsTrack planned;
  planned.Route = std::make_unique<TGpsTrack>();
  AddRoutePoint(*planned.Route, 47, 8);
  AddRoutePoint(*planned.Route, 47, 9);
  // With false, a two-point route loses the point and keeps one; with true, the owner's two-point
  // route is dropped entirely.
  ASSERT_TRUE(RemoveRoutePoint(planned, 0, false, options));
  EXPECT_EQ(planned.Route->Points.Count(), 1);
  ASSERT_TRUE(RemoveRoutePoint(owner, 0, true, options));
  EXPECT_FALSE(owner.Route);
}

TEST(RouteEditing, PointUnderTheCursorWithinFivePixels) {
  const TMapView v = View();
  TGpsTrack route;
  AddRoutePoint(route, 47, 8.5);
  AddRoutePoint(route, 47.01, 8.51);
  // The hit test here runs only after the points' map coordinates are calculated.
  route.CalculatePointsXY();
  const QPoint p = v.LonLat2ScrXY(8.51, 47.01);
  // The offset (5, -5) still hits, so five pixels are allowed along each axis; six pixels along x
  // misses.
  EXPECT_EQ(RoutePointAt(route, v, p.x() + 5, p.y() - 5), 1);
  EXPECT_EQ(RoutePointAt(route, v, p.x() + 6, p.y()), -1);
  // Point 0 sits at the base, which is the panel centre.
  EXPECT_EQ(RoutePointAt(route, v, 400, 300), 0);
}

TEST(PictureMarkers, OpenOnlyAnExistingPictureOfTheProject) {
  QTemporaryDir root;
  const QString project = root.path() + "/Trip";
  QDir().mkpath(project + "/Pictures");
  // Opening for writing creates an empty file, which closes when the temporary QFile goes out of
  // scope.
  QFile(project + "/Pictures/a.jpg").open(QIODevice::WriteOnly);
  QFile(root.path() + "/outside.jpg").open(QIODevice::WriteOnly);
  struct Case {
    QString entry;
    bool opens;
  } cases[] = {
      {"a.jpg", true},                          // found in Pictures
      {project + "/Pictures/a.jpg", true},      // a full path inside the project
      {"missing.jpg", false},
      {root.path() + "/outside.jpg", false},    // an existing file elsewhere
      {project + "/Pictures/../../outside.jpg", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!maps::PictureToOpen(c.entry, project).isEmpty(), c.opens) << c.entry.toStdString();
}
