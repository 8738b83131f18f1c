#pragma once
// The tile manager: a thread that turns map requests (a rectangle in degrees and a size in
// pixels) into composed maps. For each request it picks the zoom, draws the tiles it has (memory
// or disk), fills the gaps with the next lower zoom's tiles magnified, publishes the map, then
// has the downloader fetch the missing tiles one at a time, nearest to the centre first,
// republishing after each, and finally refreshes cached tiles older than 30 days. A new request
// abandons the one in work. Published maps reach the main thread through MapReady (queued).

#include "album/maps/TileMath.h"
#include "album/maps/TileServer.h"
#include "album/maps/TileStore.h"

#include <QImage>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace maps {

class TTileDownloader;

// A map request or a composed map: north-west and south-east corners [deg], size [px].
struct TMapDescr {
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  int MapWidth = 0, MapHeight = 0;
  QImage map;  // null in a request
  bool newRequest = false;
};

// Largest published map [px]: a request whose composed map would be larger is not published.
constexpr int kMaxPublishedSize = 4000;
// Tiles older than this are downloaded again [s].
constexpr qint64 kRefreshAge = 30LL * 24 * 3600;

class TTilesMgr : public QThread {
  Q_OBJECT
 public:
  // cacheRoot: the root of the disk cache (TileCacheRoot() in the program).
  TTilesMgr(const TTileServer& server, const QString& cacheRoot, QObject* parent = nullptr);
  // Ends both threads and waits for them.
  ~TTilesMgr() override;

  // Starts the manager and its downloader.
  void Start();
  void RequestMap(double lon0, double lat0, double lon1, double lat1, int mapWidth,
                  int mapHeight);
  // The last published map, handed to the caller; null when none is waiting.
  std::unique_ptr<TMapDescr> GetMap();
  QString CacheDir() const { return fStore.CacheDir(); }
  TTileDownloader& Downloader() { return *fDownloader; }
  // Zoom of the request in work (-1 before the first).
  int CurrentZoom() const { return fZoom; }

  // Pause between polls of the downloader [ms] and how many polls a tile may take.
  int PollMs = 5;
  int MaxPolls = 1000;

 Q_SIGNALS:
  // A map was published (emitted from the manager's thread; connect from the main thread).
  void MapReady();

 protected:
  void run() override;

 private:
  bool HasNewRequest();
  // Has the downloader fetch a tile; gives the job's id (empty when it has stopped).
  QString Enqueue(const TTileKey& tile);
  // Waits for a job; "1", "e", or empty when it gave up (new request, stop, timeout).
  QString WaitForJob(const QString& jobId);
  void ProcessRequest(const TMapDescr& request);

  TTileServer fServer;
  TTileStore fStore;  // manager thread only
  std::unique_ptr<TTileDownloader> fDownloader;
  mutable QMutex fLock;  // guards fRequest and fPublished
  QWaitCondition fWake;
  TMapDescr fRequest;
  std::unique_ptr<TMapDescr> fPublished;
  std::atomic<int> fZoom{-1};
  QString fInFlightId, fInFlightFile;  // the last job handed to the downloader
};

}  // namespace maps
