/*
 * Runs the tile manager thread. RequestMap stores the latest request under fLock and wakes run,
 * which copies the request out, clears its flag and hands it to ProcessRequest. ProcessRequest
 * covers the request with whole tiles on a white canvas, paints the cached tiles over magnified
 * parents and publishes. It then downloads the missing tiles and finally refetches stale ones,
 * publishing after each change. Every long step returns as soon as there is an interruption or a
 * newer request, so only the latest request is worked on. Each published map waits in fPublished
 * until GetMap takes it.
 */
#include "album/maps/TilesMgr.h"

#include "album/maps/TileDownloader.h"
#include "album/maps/TileMath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace maps {

namespace {
// Largest composite [px] the manager builds: far above what a request at its zoom needs.
constexpr int kMaxComposite = 16384;
}  // namespace

TTilesMgr::TTilesMgr(const TTileServer& server, const QString& cacheRoot, QObject* parent)
    : QThread(parent),
      fServer(server),
      fStore(cacheRoot, server.UrlPattern),
      fDownloader(std::make_unique<TTileDownloader>(server)) {}

TTilesMgr::~TTilesMgr() {
  // The order matters: the interruption flag ends the loop and the polls, stopping the downloader
  // ends any wait, and wait() joins the thread before the members it uses are destroyed.
  requestInterruption();
  fDownloader->Stop();
  wait();
}

void TTilesMgr::Start() {
  // The downloader starts first, so it is running when the first request enqueues a tile.
  fDownloader->start();
  start();
}

void TTilesMgr::RequestMap(double lon0, double lat0, double lon1, double lat1, int mapWidth,
                           int mapHeight) {
  QMutexLocker lock(&fLock);
  // A request not yet taken is overwritten: only the newest is ever processed.
  fRequest = {lon0, lat0, lon1, lat1, mapWidth, mapHeight, QImage(), true};
  fWake.wakeAll();
}

std::unique_ptr<TMapDescr> TTilesMgr::GetMap() {
  QMutexLocker lock(&fLock);
  // Moving leaves fPublished null, so each map is handed out once. A second publish before GetMap
  // replaces the first.
  return std::move(fPublished);
}

bool TTilesMgr::HasNewRequest() {
  QMutexLocker lock(&fLock);
  return fRequest.newRequest;
}

void TTilesMgr::run() {
  while (!isInterruptionRequested()) {
    TMapDescr request;
    {
      QMutexLocker lock(&fLock);
      // The 20 ms limit makes the loop recheck isInterruptionRequested even when no request
      // arrives.
      if (!fRequest.newRequest) fWake.wait(&fLock, 20);  // woken by a request
      if (fRequest.newRequest) {
        request = fRequest;
        fRequest.newRequest = false;
      }
    }
    if (!request.newRequest) continue;
    ProcessRequest(request);
  }
}

QString TTilesMgr::Enqueue(const TTileKey& tile) {
  const QString file = fStore.GetTileFile(tile.x, tile.y, tile.z);
  // A tile still in flight from an abandoned request is waited for, not asked for again.
  if (!fInFlightId.isEmpty() && fInFlightFile == file &&
      fDownloader->CheckJob(fInFlightId).isEmpty() && !fDownloader->Stopped())
    return fInFlightId;
  const QString id =
      fDownloader->EnqueueDownload(TileUrl(fServer.UrlPattern, tile.x, tile.y, tile.z), file);
  fInFlightId = id;
  fInFlightFile = file;
  return id;
}

QString TTilesMgr::WaitForJob(const QString& jobId) {
  // With the defaults there are 1000 polls 5 ms apart, so about 5 s pass before a tile is given
  // up.
  for (int poll = 0; poll < MaxPolls; ++poll) {
    const QString status = fDownloader->CheckJob(jobId);
    if (!status.isEmpty()) {
      // A finished job is forgotten, so the next Enqueue of the same file starts a new download.
      if (jobId == fInFlightId) fInFlightId.clear();
      return status;
    }
    // When a new request arrives, the job stays with the downloader and fInFlightId keeps it. The
    // next request's Enqueue of that tile therefore waits for the job instead of asking again.
    if (isInterruptionRequested() || HasNewRequest() || fDownloader->Stopped()) return {};
    msleep(PollMs);
  }
  return {};
}

void TTilesMgr::ProcessRequest(const TMapDescr& req) {
  const double lonSpan = std::fabs(req.lon1 - req.lon0);
  const int z = ChooseZoom(lonSpan, req.MapWidth, fServer.MaxZoom);
  if (z < 0 || req.MapHeight <= 0) return;  // nothing to draw, nothing to divide by
  fZoom = z;
  // Scale of the request; publish uses it to turn the composite's longitude span into a width.
  const double pixelsPerDegree = req.MapWidth / lonSpan;
  const int n = 1 << z;
  // North has the larger latitude, so y0 comes from the max latitude. Indices are clamped to
  // 0..n-1, e.g. 0..3 at z = 2.
  const int x0 = std::clamp(TileX(std::min(req.lon0, req.lon1), z), 0, n - 1);
  const int x1 = std::clamp(TileX(std::max(req.lon0, req.lon1), z), 0, n - 1);
  const int y0 = std::clamp(TileY(std::max(req.lat0, req.lat1), z), 0, n - 1);
  const int y1 = std::clamp(TileY(std::min(req.lat0, req.lat1), z), 0, n - 1);
  // qint64 keeps the product from overflowing. A range wider or taller than kMaxComposite /
  // kTileSize tiles gives no map.
  if (qint64(x1 - x0 + 1) * kTileSize > kMaxComposite ||
      qint64(y1 - y0 + 1) * kTileSize > kMaxComposite)
    return;
  QImage composite((x1 - x0 + 1) * kTileSize, (y1 - y0 + 1) * kTileSize,
                   QImage::Format_ARGB32_Premultiplied);
  composite.fill(Qt::white);
  const double cLon0 = TileLon(x0, z), cLat0 = TileLat(y0, z);
  // x1 + 1 and y1 + 1 give the east and south edges of the last tiles.
  const double cLon1 = TileLon(x1 + 1, z), cLat1 = TileLat(y1 + 1, z);

  auto publish = [&] {
    // The composite is resampled to the request's scale and keeps its aspect. For example, 0.2
    // degrees at 2000 px per degree give a width of 400, and a square composite gives a height of
    // 400.
    const int width = int(std::lround((cLon1 - cLon0) * pixelsPerDegree));
    const int height =
        int(std::lround(double(composite.height()) * width / double(composite.width())));
    if (width <= 0 || height <= 0 || width > kMaxPublishedSize || height > kMaxPublishedSize)
      return;
    auto map = std::make_unique<TMapDescr>();
    *map = {cLon0, cLat0, cLon1, cLat1, width, height, QImage(), false};
    // copy() is deep, so painting on the composite later does not change the published image.
    map->map = width == composite.width()
                   ? composite.copy()
                   : composite.scaled(width, height, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    {
      QMutexLocker lock(&fLock);
      fPublished = std::move(map);
    }
    Q_EMIT MapReady();
  };
  auto drawTile = [&](QPainter& p, int x, int y, const QImage& tile) {
    const QPoint at((x - x0) * kTileSize, (y - y0) * kTileSize);
    // A tile of another size is stretched into its square.
    if (tile.size() == QSize(kTileSize, kTileSize))
      p.drawImage(at, tile);
    else
      p.drawImage(QRect(at, QSize(kTileSize, kTileSize)), tile);
  };

  const std::vector<TTileKey> work = TileWorkList(x0, y0, x1, y1, z);
  QSet<QString> present;
  auto name = [](const TTileKey& t) { return QStringLiteral("%1/%2").arg(t.x).arg(t.y); };
  {
    QPainter p(&composite);
    // Parents of the tiles that are missing, magnified over their four children's place.
    std::vector<QImage> tiles(work.size());
    QSet<QString> parents;
    for (std::size_t i = 0; i < work.size(); ++i) {
      const TTileKey& t = work[i];
      tiles[i] = fStore.GetTile(t.x, t.y, t.z);
      // Zoom 0 has no parent.
      if (z == 0 || !tiles[i].isNull()) continue;
      // Tile (5, 6) has parent (2, 3), whose 2 × 2 children start at (4, 6). The parent is drawn
      // there at double size, once per parent, and before the second loop so that present children
      // cover it.
      const int px = t.x / 2, py = t.y / 2;
      if (parents.contains(QStringLiteral("%1/%2").arg(px).arg(py))) continue;
      parents.insert(QStringLiteral("%1/%2").arg(px).arg(py));
      const QImage parent = fStore.GetTile(px, py, z - 1);
      if (!parent.isNull())
        p.drawImage(QRect((2 * px - x0) * kTileSize, (2 * py - y0) * kTileSize, 2 * kTileSize,
                          2 * kTileSize),
                    parent);
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
      const TTileKey& t = work[i];
      if (!tiles[i].isNull()) {
        drawTile(p, t.x, t.y, tiles[i]);
        present.insert(name(t));
      } else if (fStore.IsError(t.x, t.y, t.z)) {
        p.drawImage(QPoint((t.x - x0) * kTileSize, (t.y - y0) * kTileSize), TileErrorImage());
        present.insert(name(t));
      }
    }
  }
  publish();
  // The cached view has been published; a newer request takes over from here.
  if (HasNewRequest() || isInterruptionRequested()) return;

  // Download pass, nearest to the centre first.
  for (const TTileKey& t : work) {
    if (isInterruptionRequested() || HasNewRequest()) return;
    if (present.contains(name(t))) continue;
    const QString jobId = Enqueue(t);
    // An empty id means the downloader has stopped; that is treated like the "e" status.
    QString status = jobId.isEmpty() ? QStringLiteral("e") : WaitForJob(jobId);
    if (status.isEmpty()) {
      if (isInterruptionRequested() || HasNewRequest()) return;
      continue;  // timed out: left for the next request
    }
    QImage tile;
    // Only "1" reads the file. Any other status, or a file that does not decode, marks the tile
    // failed for the store's life.
    if (status == QLatin1String("1")) tile = fStore.GetTile(t.x, t.y, t.z);
    QPainter p(&composite);
    if (!tile.isNull()) {
      drawTile(p, t.x, t.y, tile);
    } else {
      fStore.SetError(t.x, t.y, t.z);
      p.drawImage(QPoint((t.x - x0) * kTileSize, (t.y - y0) * kTileSize), TileErrorImage());
    }
    // Painting ends before publish copies or scales the composite.
    p.end();
    present.insert(name(t));
    publish();
  }

  // Refresh pass: tiles whose file is older than 30 days are fetched again; a failure keeps
  // the old tile.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const TTileKey& t : work) {
    if (isInterruptionRequested() || HasNewRequest()) return;
    const QString file = fStore.GetTileFile(t.x, t.y, t.z);
    const QFileInfo info(file);
    // The tile is stale when modified + 30 days < now; a file changed 31 days ago is fetched
    // again.
    if (!info.exists() || info.lastModified().addSecs(kRefreshAge) >= now) continue;
    const QString jobId = Enqueue(t);
    // The downloader has stopped, so the refresh pass ends.
    if (jobId.isEmpty()) return;
    if (WaitForJob(jobId) != QLatin1String("1")) continue;
    // The memory copy would hide the new file.
    fStore.Forget(t.x, t.y, t.z);
    const QImage tile = fStore.GetTile(t.x, t.y, t.z);
    if (tile.isNull()) continue;
    QPainter p(&composite);
    drawTile(p, t.x, t.y, tile);
    p.end();
    publish();
  }
}

}  // namespace maps
