// The downloader and the tile manager against a tile server on 127.0.0.1 that the test runs.

#include "album/maps/TileDownloader.h"
#include "album/maps/TileMath.h"
#include "album/maps/TileStore.h"
#include "album/maps/TilesMgr.h"

#include "TileTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using namespace maps;
using maptest::TTileTestServer;

namespace {

// Runs the event loop (the test server answers there) until done() or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  // Each round handles events for up to 10 ms and sleeps 2 ms; false means the time ran out before
  // done() became true.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// The kind is also the first path segment, by which the test server picks its answer (png, jpg,
// 404, trunc, html, slow).
TTileServer Server(const QString& base, const char* kind, int interval = 0) {
  TTileServer s;
  s.Name = QString::fromLatin1(kind);
  s.UrlPattern = base + u'/' + QLatin1String(kind) + QStringLiteral("/{z}/{x}/{y}.png");
  s.DownloadInterval = interval;
  return s;
}

struct TDownload {
  QString status;
  QString file;
};

TDownload Fetch(TTileDownloader& d, TTileTestServer& http, const QString& dir, const char* path) {
  // Hashing the path gives each case its own file under dir/t/, so the cases do not share a
  // target.
  const QString file = dir + QStringLiteral("/t/") + QString::number(qHash(QByteArray(path))) +
                       QStringLiteral(".png");
  const QString id = d.EnqueueDownload(http.Base() + QLatin1String(path), file);
  QString status;
  // CheckJob returns an empty string while the job is pending, and its final status once it is
  // done.
  EXPECT_TRUE(WaitFor([&] { return !(status = d.CheckJob(id)).isEmpty(); })) << path;
  return {status, file};
}

}  // namespace

TEST(TileDownloader, OnlyImagesWithA2xxAnswerBecomeTiles) {
  TTileTestServer http;
  QTemporaryDir dir;
  TTileDownloader d(Server(http.Base(), "png"));
  d.start();
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"/png/3/1/2.png", true},    {"/jpg/3/1/2.jpg", true},   {"/404/3/1/2.png", false},
      {"/trunc/3/1/2.png", false}, {"/html/3/1/2.png", false},
  };
  for (const Case& c : cases) {
    const TDownload r = Fetch(d, http, dir.path(), c.path);
    // "1" means the tile was stored and "e" that the download failed.
    EXPECT_EQ(r.status, c.ok ? QStringLiteral("1") : QStringLiteral("e")) << c.path;
    EXPECT_EQ(QFile::exists(r.file), c.ok) << c.path;
    // A failed download leaves neither a tile nor a .tmp file, only a .log with -error, -resptext
    // and -reqURL sections.
    EXPECT_FALSE(QFile::exists(r.file + ".tmp")) << c.path;
    EXPECT_EQ(QFile::exists(r.file + ".log"), !c.ok) << c.path;
    if (c.ok) {
      EXPECT_FALSE(QImage(r.file).isNull()) << c.path;
    } else {
      QFile log(r.file + ".log");
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      const QByteArray text = log.readAll();
      EXPECT_TRUE(text.contains("-error\r\n")) << text.constData();
      EXPECT_TRUE(text.contains("-resptext\r\n"));
      const QByteArray reqUrl = QByteArray("-reqURL\r\n") + http.Base().toLatin1() + c.path;
      EXPECT_TRUE(text.contains(reqUrl));
    }
  }
  // Every request names the program.
  for (const auto& r : http.requests)
    EXPECT_TRUE(r.userAgent.startsWith("odyssa/")) << r.userAgent.constData();
}

TEST(TileDownloader, AFailedRetryKeepsTheOldTileAndASuccessClearsTheLog) {
  TTileTestServer http;
  QTemporaryDir dir;
  TTileDownloader d(Server(http.Base(), "png"));
  d.start();
  // All three downloads write to this one file in not yet existing subfolders.
  const QString file = dir.path() + "/a/b/1.png";
  auto fetch = [&](const char* path) {
    const QString id = d.EnqueueDownload(http.Base() + QLatin1String(path), file);
    QString status;
    EXPECT_TRUE(WaitFor([&] { return !(status = d.CheckJob(id)).isEmpty(); }));
    return status;
  };
  EXPECT_EQ(fetch("/png/1/0/0.png"), "1");
  // Keeps the bytes of the first good tile to compare after the failed retry.
  const QByteArray first = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  EXPECT_EQ(fetch("/html/1/0/0.png"), "e");
  QFile kept(file);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), first);
  EXPECT_TRUE(QFile::exists(file + ".log"));
  EXPECT_EQ(fetch("/png/1/1/0.png"), "1");
  EXPECT_FALSE(QFile::exists(file + ".log"));
}

TEST(TileDownloader, KeepsTheIntervalAndNumbersJobsFromACounter) {
  TTileTestServer http;
  QTemporaryDir dir;
  TTileDownloader d(Server(http.Base(), "png", 300));
  d.start();
  QStringList ids;
  for (int i = 0; i < 3; ++i) {
    // Each job is awaited before the next is queued, while the 300 ms interval applies between the
    // requests.
    const QString id = d.EnqueueDownload(http.Base() + QStringLiteral("/png/2/%1/0.png").arg(i),
                                         dir.path() + QStringLiteral("/%1.png").arg(i));
    ids << id;
    ASSERT_TRUE(WaitFor([&] { return !d.CheckJob(id).isEmpty(); }));
  }
  EXPECT_EQ(ids, QStringList({"1", "2", "3"}));
  ASSERT_EQ(http.requests.size(), 3u);
  for (std::size_t i = 1; i < http.requests.size(); ++i)
    EXPECT_GE(http.requests[i].ms - http.requests[i - 1].ms, 290) << i;
  EXPECT_EQ(http.maxOpen, 1);
  d.Stop();
  // After Stop, a new job gets no id.
  EXPECT_TRUE(d.EnqueueDownload(http.Base() + "/png/0/0/0.png", dir.path() + "/x.png").isEmpty());
}

namespace {

// A manager with its published maps counted.
struct TManager {
  TManager(const TTileServer& server, const QString& root) : mgr(server, root) {
    // A short poll interval keeps the tests fast.
    mgr.PollMs = 5;
    // With mgr as context, the slot runs on the test's thread. It takes the map with GetMap and
    // counts only the maps it actually received.
    QObject::connect(&mgr, &TTilesMgr::MapReady, &mgr, [this] {  // queued to this thread
      if (auto m = mgr.GetMap()) {
        last = std::move(m);
        ++published;
      }
    });
    mgr.Start();
  }
  TTilesMgr mgr;
  std::unique_ptr<TMapDescr> last;
  int published = 0;
};

// A view of 5 x 4 tiles at zoom 6 around the Alps: whole tiles, corners exactly on tile edges.
void RequestAlps(TTilesMgr& mgr, int z = 6, int x0 = 32, int y0 = 21) {
  // The box runs from the north-west edge of tile (x0, y0) to just inside tile (x0 + 4, y0 + 3).
  // At 5 * 256 by 4 * 256 = 1280 by 1024 pixels, each tile fills 256 pixels.
  mgr.RequestMap(TileLon(x0, z), TileLat(y0, z), TileLon(x0 + 5, z) - 1e-9,
                 TileLat(y0 + 4, z) + 1e-9, 5 * 256, 4 * 256);
}

}  // namespace

TEST(TilesManager, FetchesEveryTileOfTheViewOnceAndCachesThem) {
  TTileTestServer http;
  QTemporaryDir dir;
  TManager m(Server(http.Base(), "png"), dir.path());
  RequestAlps(m.mgr);
  // Twenty requests are the 5 by 4 tiles; the non-white pixel shows that a composed map already
  // holds tile data.
  ASSERT_TRUE(WaitFor([&] { return http.requests.size() >= 20 && m.last &&
                                   m.last->map.pixelColor(1200, 1000) != QColor(Qt::white); }));
  // The extra wait would let any further request arrive before the count is checked.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(http.requests.size(), 20u);
  EXPECT_EQ(http.maxOpen, 1);
  const TTileStore store(dir.path(), Server(http.Base(), "png").UrlPattern);
  for (int y = 21; y < 25; ++y)
    for (int x = 32; x < 37; ++x) {
      EXPECT_EQ(http.Count(QStringLiteral("/png/6/%1/%2.png").arg(x).arg(y).toLatin1()), 1);
      EXPECT_TRUE(QFile::exists(store.GetTileFile(x, y, 6))) << x << ' ' << y;
    }
  // The centre tile comes first.
  EXPECT_EQ(http.requests[0].path, "/png/6/34/22.png");
  ASSERT_TRUE(m.last);
  EXPECT_EQ(m.last->map.size(), QSize(1280, 1024));
  // The composed map shows each tile where it belongs.
  EXPECT_EQ(m.last->map.pixelColor(128 + 256, 128), maptest::TileImage(33, 21, 6).pixelColor(128, 128));
  EXPECT_EQ(m.mgr.CurrentZoom(), 6);

  // The same view again: everything from the cache, nothing requested.
  const int before = m.published;
  RequestAlps(m.mgr);
  // A repeat of the view still publishes a new map.
  ASSERT_TRUE(WaitFor([&] { return m.published > before; }));
  QThread::msleep(100);
  EXPECT_EQ(http.requests.size(), 20u);
}

TEST(TilesManager, FailedTilesAreRedAndNeverCached) {
  TTileTestServer http;
  QTemporaryDir dir;
  TManager m(Server(http.Base(), "404"), dir.path());
  RequestAlps(m.mgr);
  ASSERT_TRUE(WaitFor([&] { return http.requests.size() >= 20; }));
  // (5 + 4 * 256, 20 + 3 * 256) is pixel (5, 20) of tile (36, 24), the view's south-east tile,
  // which must be red.
  ASSERT_TRUE(WaitFor([&] { return m.last && m.last->map.pixelColor(5 + 4 * 256, 20 + 3 * 256) == QColor(255, 0, 0); }));
  const TTileStore store(dir.path(), Server(http.Base(), "404").UrlPattern);
  EXPECT_FALSE(QFile::exists(store.GetTileFile(34, 22, 6)));
  EXPECT_TRUE(QFile::exists(store.GetTileFile(34, 22, 6) + ".log"));
  // The rest of the tile stays white; the failed tiles are not asked for again.
  EXPECT_EQ(m.last->map.pixelColor(128, 128), QColor(Qt::white));
  // After the same view is asked for again, the request count must stay at 20.
  RequestAlps(m.mgr);
  QThread::msleep(300);
  QCoreApplication::processEvents();
  EXPECT_EQ(http.requests.size(), 20u);
}

TEST(TilesManager, UnreachableServerShowsCachedTilesAndMagnifiedParents) {
  QTemporaryDir dir;
  TTileServer server;
  // Nothing listens on port 1, so every download fails.
  server.UrlPattern = QStringLiteral("http://127.0.0.1:1/tiles/{z}/{x}/{y}.png");  // nobody there
  server.DownloadInterval = 0;
  const TTileStore store(dir.path(), server.UrlPattern);
  // Cached: the parent (zoom 5) of the view's north-west tiles and one tile of the view itself.
  auto put = [&](int x, int y, int z) {
    QDir().mkpath(store.GetTileDir(x, y, z));
    ASSERT_TRUE(maptest::TileImage(x, y, z).save(store.GetTileFile(x, y, z), "PNG"));
  };
  put(16, 10, 5);
  put(36, 24, 6);
  TManager m(server, dir.path());
  RequestAlps(m.mgr);
  // Pixel (517, 532) lies in tile (34, 23), which is neither cached nor reachable.
  ASSERT_TRUE(WaitFor([&] { return m.last && m.last->map.pixelColor(5 + 2 * 256, 20 + 2 * 256) == QColor(255, 0, 0); }));
  const QImage& map = m.last->map;
  // The parent covers tiles (32..33, 21) magnified: its pixel (40, 140) lands at (80, 280 - 256).
  EXPECT_EQ(map.pixelColor(200, 200), maptest::TileImage(16, 10, 5).pixelColor(100, 100 + 128));
  // The cached zoom 6 tile is drawn unchanged in column 4, row 3.
  EXPECT_EQ(map.pixelColor(4 * 256 + 128, 3 * 256 + 128), maptest::TileImage(36, 24, 6).pixelColor(128, 128));
}

TEST(TilesManager, NewRequestWhileATileIsInFlightAsksForNothingTwice) {
  TTileTestServer http;
  // Each answer takes 600 ms, so the centre tile is still in flight when the view is requested
  // again.
  http.SlowMs = 600;
  QTemporaryDir dir;
  TManager m(Server(http.Base(), "slow"), dir.path());
  RequestAlps(m.mgr);
  ASSERT_TRUE(WaitFor([&] { return http.requests.size() == 1; }));
  RequestAlps(m.mgr);  // the same view while the centre tile is in flight
  ASSERT_TRUE(WaitFor([&] { return http.requests.size() >= 3; }));
  QThread::msleep(50);
  for (const auto& r : http.requests)
    EXPECT_EQ(http.Count(r.path), 1) << r.path.constData();
  EXPECT_EQ(http.maxOpen, 1);
}

TEST(TilesManager, NothingToDrawOrTooLargeIsNotPublished) {
  TTileTestServer http;
  QTemporaryDir dir;
  TManager m(Server(http.Base(), "png"), dir.path());
  // Both calls give nothing to draw: one has no width, the other spans no longitude.
  m.mgr.RequestMap(8, 47, 8, 46, 0, 400);  // zero width
  m.mgr.RequestMap(8, 47, 8, 46, 600, 400);  // zero span
  QThread::msleep(150);
  QCoreApplication::processEvents();
  EXPECT_EQ(m.published, 0);
  // 5000 px wide: the composed map would be larger than 4000 px.
  m.mgr.RequestMap(TileLon(0, 6), TileLat(20, 6), TileLon(20, 6) - 1e-9, TileLat(22, 6), 5000, 500);
  QThread::msleep(300);
  QCoreApplication::processEvents();
  EXPECT_EQ(m.published, 0);
}

TEST(TilesManager, TilesOlderThanThirtyDaysAreFetchedAgain) {
  TTileTestServer http;
  QTemporaryDir dir;
  const TTileServer server = Server(http.Base(), "png");
  const TTileStore store(dir.path(), server.UrlPattern);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int y = 21; y < 25; ++y)
    for (int x = 32; x < 37; ++x) {
      QDir().mkpath(store.GetTileDir(x, y, 6));
      const QString file = store.GetTileFile(x, y, 6);
      // Every tile starts as the same placeholder image, so a refreshed tile can be told apart by
      // its content.
      maptest::TileImage(0, 0, 0).save(file, "PNG");
      QFile f(file);
      f.open(QIODevice::ReadWrite);
      // One old tile, one the server asked to keep longer (time in the future), the rest new.
      const QDateTime at = x == 32 && y == 21 ? now.addDays(-31)
                           : x == 33 && y == 21 ? now.addDays(40)
                                                : now.addDays(-29);
      f.setFileTime(at, QFileDevice::FileModificationTime);
    }
  TManager m(server, dir.path());
  RequestAlps(m.mgr);
  // The wait ends once tile (32, 21) shows the server's image instead of the placeholder.
  ASSERT_TRUE(WaitFor([&] { return m.last && m.last->map.pixelColor(128, 128) ==
                                               maptest::TileImage(32, 21, 6).pixelColor(128, 128); }));
  QThread::msleep(100);
  QCoreApplication::processEvents();
  // Only the 31-day-old tile is fetched again.
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].path, "/png/6/32/21.png");
}
