// The map frame with a local tile server: a measured flight with its FAI triangle at three zoom
// levels, dragging a turnpoint, adding and removing one, the server editor; screenshots land in
// the build folder (screenshots/map_*.png).

#include "album/maps/TileServer.h"
#include "album/maps/TilesMgr.h"
#include "album/measure/DetectRoute.h"
#include "album/track/GpsTrack.h"
#include "album/track/MapProjection.h"
#include "album/ui/MapFrame.h"
#include "album/ui/MapServerEditDialog.h"
#include "tools/FlightFile.h"

#include "TileTestServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString ScreenshotPath(const QString& name) {
  QDir().mkpath(QStringLiteral(ODYSSA_SCREENSHOTS));
  return QStringLiteral(ODYSSA_SCREENSHOTS "/") + name + QStringLiteral(".png");
}

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// Waits until the tile server had no request for a while (the view's tiles are in).
void Settle(maptest::TTileTestServer& http) {
  std::size_t seen = SIZE_MAX;
  QElapsedTimer quiet;
  quiet.start();
  WaitFor([&] {
    if (http.requests.size() != seen) {
      seen = http.requests.size();
      quiet.restart();
    }
    return quiet.elapsed() > 400;
  });
}

std::unique_ptr<TGpsTrack> TriangleFlight() {
  QString error;
  std::unique_ptr<TGpsTrack> track =
      LoadFlightFile(QStringLiteral(ODYSSA_FIXTURES "/measure/xcscore__d3p.gpx"), error);
  EXPECT_TRUE(track) << error.toStdString();
  if (!track) return track;
  TMeasureTrackOptions options;
  DetectRoute(*track, rtTriFAI, options);
  return track;
}

struct TMapFixture {
  TMapFixture() {
    frame.resize(900, 700);
    frame.TileServers().Clear();
    TTileServer& s = frame.TileServers().AddNew();
    s.Name = QStringLiteral("Local");
    s.UrlPattern = http.Base() + QStringLiteral("/png/{z}/{x}/{y}.png");
    s.DownloadInterval = 0;
    s.Attribution = QStringLiteral("\u00A9 Local test tiles");
    frame.TileServersChanged();
    frame.SelectMapServer(0);
    frame.show();
  }
  ~TMapFixture() { frame.SelectMapServer(-1); }
  maptest::TTileTestServer http;
  TMapFrame frame;
};

}  // namespace

TEST(MapFrame, FlightWithItsTriangleOverLocalTilesAtThreeZooms) {
  std::unique_ptr<TGpsTrack> track = TriangleFlight();
  ASSERT_TRUE(track && track->Route);
  ASSERT_EQ(track->Route->RouteInfo.RouteType, rtTriFAI);
  TMapFixture f;
  f.frame.ShowTrack(track.get());
  const double fitZoom = f.frame.View().Zoom;
  struct Shot {
    const char* name;
    int zoomSteps;  // from the fitted view: + in, - out
  } shots[] = {{"map_fai_fit", 0}, {"map_fai_zoom_in", 2}, {"map_fai_zoom_out", -2}};
  for (const Shot& s : shots) {
    f.frame.ZoomToTracks();
    for (int i = 0; i < std::abs(s.zoomSteps); ++i)
      s.zoomSteps > 0 ? f.frame.ZoomIn() : f.frame.ZoomOut();
    Settle(f.http);
    ASSERT_TRUE(WaitFor([&] { return f.frame.HasMap(); })) << s.name;
    Settle(f.http);
    const QImage shot = f.frame.Panel->grab().toImage();
    shot.save(ScreenshotPath(QString::fromLatin1(s.name)), "PNG");
    // Tiles fill the panel's corners (the test tiles are never white) ...
    EXPECT_NE(shot.pixelColor(3, 3), QColor(Qt::white)) << s.name;
    // ... and the triangle's first turnpoint is drawn in the route's colour.
    const TGpsPoint& tp1 = track->Route->Points[1];
    const QPoint at = f.frame.View().LonLat2ScrXY(tp1.longitude, tp1.latitude);
    if (QRect(QPoint(0, 0), shot.size()).contains(at)) {
      bool red = false;
      for (int dy = -6; dy <= 6 && !red; ++dy)
        for (int dx = -6; dx <= 6 && !red; ++dx) {
          const QColor c = shot.pixelColor(std::clamp(at.x() + dx, 0, shot.width() - 1),
                                           std::clamp(at.y() + dy, 0, shot.height() - 1));
          red = c.red() > 200 && c.green() < 110 && c.blue() < 110;
        }
      EXPECT_TRUE(red) << s.name;
    }
  }
  EXPECT_GT(fitZoom, 256);
  // Every tile was asked for once.
  for (const auto& r : f.http.requests)
    EXPECT_EQ(f.http.Count(r.path), 1) << r.path.constData();
}

TEST(MapFrame, DraggingATurnpointGivesTheNewDistance) {
  std::unique_ptr<TGpsTrack> track = TriangleFlight();
  ASSERT_TRUE(track && track->Route);
  TMapFrame frame;
  frame.resize(900, 700);
  frame.show();
  frame.SelectMapServer(-1);
  frame.ShowTrack(track.get());
  QSignalSpy changed(&frame, &TMapFrame::TrackRouteChanged);
  const double before = track->Route->RouteInfo.Distance;
  TGpsPoint& tp2 = track->Route->Points[2];
  const QPoint from = frame.View().LonLat2ScrXY(tp2.longitude, tp2.latitude);
  ASSERT_TRUE(frame.BeginDrag(from));
  // Away from the triangle's middle: the triangle grows (or stops being one).
  const QPoint centre(frame.Panel->width() / 2, frame.Panel->height() / 2);
  frame.DragTo(from + (from - centre) / 4);
  frame.EndDrag();
  ASSERT_GE(changed.count(), 1);
  EXPECT_EQ(changed.last().at(0).value<TGpsTrack*>(), track.get());
  EXPECT_NE(track->Route->RouteInfo.Distance, before);
  EXPECT_EQ(tp2.idx, -1);  // not snapped: no track point

  // With snapping the point lands on the track.
  frame.SetSnapRoutePointsToTrack(true);
  const QPoint now = frame.View().LonLat2ScrXY(tp2.longitude, tp2.latitude);
  ASSERT_TRUE(frame.BeginDrag(now));
  frame.DragTo(now + QPoint(-15, 10));
  frame.EndDrag();
  ASSERT_GE(tp2.idx, 0);
  EXPECT_EQ(tp2.longitude, track->Points[tp2.idx].longitude);

  // A turnpoint added in the middle of the first leg goes between S and the first turnpoint.
  const int count = track->Route->Points.Count();
  const QPoint s = frame.View().LonLat2ScrXY(track->Route->Points[0].longitude, track->Route->Points[0].latitude);
  const QPoint t1 = frame.View().LonLat2ScrXY(track->Route->Points[1].longitude, track->Route->Points[1].latitude);
  frame.SetSnapRoutePointsToTrack(false);
  frame.AddTurnpointAt((s + t1) / 2);
  ASSERT_EQ(track->Route->Points.Count(), count + 1);
  EXPECT_EQ(track->Route->Points[1].name, QStringLiteral("2"));
  frame.RemovePointAt(1);
  EXPECT_EQ(track->Route->Points.Count(), count);
  frame.RemovePointAt(99);  // outside the route: nothing
  EXPECT_EQ(track->Route->Points.Count(), count);
  frame.grab().save(ScreenshotPath(QStringLiteral("map_dragged")), "PNG");
}

TEST(MapFrame, UnreachableServerDegradesToCachedTilesWithoutErrors) {
  std::unique_ptr<TGpsTrack> track = TriangleFlight();
  ASSERT_TRUE(track);
  TMapFrame frame;
  frame.resize(700, 500);
  frame.TileServers().Clear();
  TTileServer& s = frame.TileServers().AddNew();
  s.Name = QStringLiteral("Gone");
  s.UrlPattern = QStringLiteral("http://127.0.0.1:1/gone/{z}/{x}/{y}.png");
  s.DownloadInterval = 0;
  frame.TileServersChanged();
  frame.SelectMapServer(0);
  frame.show();
  frame.ShowTrack(track.get());
  QSignalSpy maps(&frame, &TMapFrame::MapChanged);
  ASSERT_TRUE(WaitFor([&] { return maps.count() >= 3; }));
  // No window but the frame opened (no error box per tile).
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) {
      EXPECT_EQ(w, &frame) << w->metaObject()->className();
    }
  const QImage shot = frame.Panel->grab().toImage();
  shot.save(ScreenshotPath(QStringLiteral("map_offline")), "PNG");
  frame.SelectMapServer(-1);
}

TEST(MapFrame, ServerEditorShowsTheFieldsAndTheCacheFolder) {
  TTileServer server;
  server.Name = QStringLiteral("Topo");
  server.UrlPattern = QStringLiteral("https://tile.example.org/{z}/{x}/{y}.png");
  server.Attribution = QStringLiteral("\u00A9 Example contributors");
  server.WaypointsColor = 0x800000;
  TMapServerEditDlg dialog(server, false);
  dialog.show();
  EXPECT_TRUE(dialog.CacheFolder->text().contains(QStringLiteral("tile_example_org_png")));
  dialog.grab().save(ScreenshotPath(QStringLiteral("map_server_editor")), "PNG");
  dialog.UrlPattern->setText(QStringLiteral("https://other.example.net/[z]/[x]/[y].jpg"));
  EXPECT_TRUE(dialog.CacheFolder->text().contains(QStringLiteral("other_example_net_jpg")));
  TTileServer stored;
  dialog.Store(stored);
  EXPECT_EQ(stored.Name, server.Name);
  EXPECT_EQ(stored.UrlPattern, QStringLiteral("https://other.example.net/[z]/[x]/[y].jpg"));
  EXPECT_EQ(stored.WaypointsColor, 0x800000u);
  EXPECT_EQ(stored.Attribution, server.Attribution);
}

// The map side of the elevation chart and the track points dialog.
TEST(MapFrame, HighlightsAPointAndAStretchAndReportsClickedPoints) {
  std::unique_ptr<TGpsTrack> track = TriangleFlight();
  ASSERT_TRUE(track);
  track->Route.reset();
  TMapFrame frame;
  frame.resize(800, 600);
  frame.show();
  frame.ShowTrack(track.get());
  const int i = track->Points.Count() / 2;
  const TGpsPoint& p = track->Points[i];
  const QPoint at(frame.View().x2scrX(p.calcX), frame.View().y2scrY(p.calcY));
  auto ring = [&](const QImage& shot) {  // dark pixels on the circle of radius 5 around the point
    int dark = 0;
    for (const QPoint d : {QPoint(5, 0), QPoint(-5, 0), QPoint(0, 5), QPoint(0, -5)}) {
      const QColor c = shot.pixelColor(at + d);
      dark += c.red() < 100 && c.green() < 100 && c.blue() < 100;
    }
    return dark;
  };
  EXPECT_LT(ring(frame.Panel->grab().toImage()), 2);
  frame.HighlightPoint(i);
  EXPECT_EQ(frame.HighlightedPoint(), i);
  EXPECT_GE(ring(frame.Panel->grab().toImage()), 3);
  frame.HighlightPoint(-1);
  EXPECT_LT(ring(frame.Panel->grab().toImage()), 2);

  // A stretch is drawn wide over the track: more dark pixels than without it.
  auto darkPixels = [](const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        n += c.red() < 90 && c.green() < 90 && c.blue() < 90;
      }
    return n;
  };
  const int plain = darkPixels(frame.Panel->grab().toImage());
  frame.HighlightStretch(i, i + 300);
  const QImage stretched = frame.Panel->grab().toImage();
  stretched.save(ScreenshotPath(QStringLiteral("map_highlight_stretch")), "PNG");
  EXPECT_GT(darkPixels(stretched), plain + 300);
  frame.HighlightStretch(-1, -1);
  EXPECT_EQ(darkPixels(frame.Panel->grab().toImage()), plain);

  // A click on a track point names it.
  QSignalSpy clicked(&frame, &TMapFrame::PointClicked);
  QTest::mouseClick(frame.Panel, Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(clicked.count(), 1);
  const int got = clicked.first().at(0).toInt();
  const TGpsPoint& q = track->Points[got];
  EXPECT_LE(std::abs(frame.View().x2scrX(q.calcX) - at.x()), 5);
  EXPECT_LE(std::abs(frame.View().y2scrY(q.calcY) - at.y()), 5);
  EXPECT_EQ(frame.HighlightedPoint(), got);
}
