#pragma once
// The thread that downloads tiles, strictly one after the other: a job (URL and tile file) is
// fetched into "<file>.tmp", checked (a 2xx answer whose body decodes as an image) and renamed
// onto the tile file; a failure leaves "<file>.log" with the answer's headers, the error, the
// answer's text and the URL, and no tile. After each request the thread pauses the server's
// DownloadInterval. A server asking in its cache headers to keep a tile longer than 30 days
// gets its wish: the file's time is moved forward by the excess, so the 30-day refresh comes
// when the server said.

#include "album/maps/TileServer.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QNetworkAccessManager;

namespace maps {

// Extra lifetime [s] beyond 30 days that the answer's Cache-Control max-age or Expires asks
// for (0 when it asks for 30 days or less, or nothing). now: seconds since 1970 of the answer.
qint64 CacheLifetimeBeyond30Days(const QByteArray& cacheControl, const QByteArray& expires,
                                 qint64 now);

class TTileDownloader : public QThread {
 public:
  explicit TTileDownloader(const TTileServer& server);
  ~TTileDownloader() override;

  // Puts the job into the one slot (a job not yet started is replaced) and gives its id, a
  // number from a counter; empty when the thread has stopped.
  QString EnqueueDownload(const QString& url, const QString& file);
  // "1" done, "e" failed, empty while not finished (or unknown).
  QString CheckJob(const QString& jobId);
  // Ends the thread (a running request is aborted) and waits for it.
  void Stop();
  bool Stopped() const { return fStopped || isFinished(); }
  // Requests made since the start.
  int RequestCount() const { return fRequests; }

  // Per-request time-out [ms].
  int TimeoutMs = 30000;

 protected:
  void run() override;

 private:
  struct TJob {
    QString id, url, file;
  };
  // Fetches job.url into job.file; gives the status ("1" or "e").
  QString Download(QNetworkAccessManager& http, const TJob& job);
  void Pause(int ms);

  QString fUserAgent, fReferer;
  int fInterval = 500;
  QMutex fLock;  // guards fPending, fHasPending, fJobs
  QWaitCondition fWake;
  TJob fPending;
  bool fHasPending = false;
  QHash<QString, QString> fJobs;  // id -> status of finished jobs
  std::atomic<int> fNextId{1};
  std::atomic<int> fRequests{0};
  std::atomic<bool> fStopped{false};
};

}  // namespace maps
