/*
 * Runs one worker thread that takes jobs from a single mutex-guarded slot, fetches each with a
 * blocking local event loop and files its status under the job's id for polling. Other threads
 * call EnqueueDownload and poll CheckJob; Stop, also run by the destructor, interrupts and joins
 * the thread. Download writes the body to a temporary file and renames it onto the tile, or leaves
 * a log beside the tile on failure. CacheLifetimeBeyond30Days turns cache headers into extra
 * seconds that push the tile's modification time forward.
 */
#include "album/maps/TileDownloader.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace maps {

namespace {
constexpr qint64 kThirtyDays = 30LL * 24 * 3600;
}

qint64 CacheLifetimeBeyond30Days(const QByteArray& cacheControl, const QByteArray& expires,
                                 qint64 now) {
  qint64 lifetime = -1;
  // max-age must follow the start, a comma or whitespace, and its number may be quoted, so a
  // header like max-age="3000000" is read too.
  static const QRegularExpression maxAge(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*\"?(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = maxAge.match(QString::fromLatin1(cacheControl));
  if (m.hasMatch()) {
    bool ok = false;
    // At most 12 digits are parsed, so toLongLong cannot overflow.
    lifetime = m.captured(1).left(12).toLongLong(&ok);
    if (!ok) lifetime = -1;
  } else if (!expires.isEmpty()) {
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(expires).trimmed(),
                                               Qt::RFC2822Date);
    // An Expires in the past gives a negative lifetime, which ends as 0 below.
    if (at.isValid()) lifetime = at.toSecsSinceEpoch() - now;
  }
  // Example: max-age=3000000 is 408000 s beyond the 2592000 s of 30 days.
  return lifetime > kThirtyDays ? lifetime - kThirtyDays : 0;
}

TTileDownloader::TTileDownloader(const TTileServer& server)
    : fUserAgent(server.EffectiveUserAgent()),
      fReferer(server.Referer),
      fInterval(std::max(0, server.DownloadInterval)) {}

TTileDownloader::~TTileDownloader() { Stop(); }

QString TTileDownloader::EnqueueDownload(const QString& url, const QString& file) {
  if (Stopped()) return {};
  // The id comes from the atomic counter before the lock, so concurrent callers still get distinct
  // ids.
  const QString id = QString::number(fNextId++);
  QMutexLocker lock(&fLock);
  // A job still waiting here is overwritten; its id never enters fJobs, so CheckJob keeps giving
  // empty for it.
  fPending = {id, url, file};
  fHasPending = true;
  fWake.wakeAll();
  return id;
}

QString TTileDownloader::CheckJob(const QString& jobId) {
  QMutexLocker lock(&fLock);
  return fJobs.value(jobId);
}

void TTileDownloader::Stop() {
  requestInterruption();
  // Blocks until run returns; the poll timer in Download aborts a running request within about 50
  // ms.
  wait();
  fStopped = true;
}

void TTileDownloader::Pause(int ms) {
  // Sleeping in 20 ms slices lets Stop end a long interval quickly.
  for (int left = ms; left > 0 && !isInterruptionRequested(); left -= 20)
    msleep(std::min(left, 20));
}

void TTileDownloader::run() {
  // The manager is created inside run so it and its replies belong to the worker thread.
  QNetworkAccessManager http;
  while (!isInterruptionRequested()) {
    TJob job;
    {
      QMutexLocker lock(&fLock);
      // The timed wait rechecks interruption every 20 ms even without jobs; EnqueueDownload's
      // wakeAll ends it early.
      if (!fHasPending) fWake.wait(&fLock, 20);  // woken by a new job
      if (fHasPending) {
        job = fPending;
        fHasPending = false;
      }
    }
    // An empty id means the slot was empty this round.
    if (job.id.isEmpty()) continue;
    const QString status = Download(http, job);
    {
      QMutexLocker lock(&fLock);
      fJobs.insert(job.id, status);
    }
    // The pause keeps the server's interval between this request and the next.
    Pause(fInterval);
  }
  fStopped = true;
}

QString TTileDownloader::Download(QNetworkAccessManager& http, const TJob& job) {
  const QString tmpName = job.file + QStringLiteral(".tmp");
  const QString logName = job.file + QStringLiteral(".log");
  QByteArray headerLines, body;
  QString error;
  const QString folder = QFileInfo(job.file).absolutePath();
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("Can't create path ") + folder;
  } else {
    QNetworkRequest request{QUrl(job.url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, fUserAgent);
    if (!fReferer.isEmpty()) request.setRawHeader("Referer", fReferer.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer time-out aborts a request whose data stops flowing for TimeoutMs.
    request.setTransferTimeout(TimeoutMs);
    ++fRequests;
    QNetworkReply* reply = http.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;  // ends the wait early when the thread is asked to stop
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, reply] {
      if (isInterruptionRequested()) reply->abort();
    });
    poll.start(50);
    // A reply already finished would never emit finished again, so the loop is skipped then.
    if (!reply->isFinished()) loop.exec();
    if (reply->isOpen()) body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Only answers that carry an HTTP status get a status line; a failed connection logs just the
    // headers it has.
    if (status) headerLines += "HTTP " + QByteArray::number(status) + ' ' + reason.toUtf8() + "\r\n";
    for (const auto& pair : reply->rawHeaderPairs())
      headerLines += pair.first + ": " + pair.second + "\r\n";
    const qint64 extra =
        CacheLifetimeBeyond30Days(reply->rawHeader("Cache-Control"), reply->rawHeader("Expires"),
                                  QDateTime::currentSecsSinceEpoch());
    // Checked in order: network error, then a status outside 200..299, then a body that decodes as
    // no image.
    if (reply->error() != QNetworkReply::NoError)
      error = reply->errorString();
    else if (status < 200 || status > 299)
      error = QStringLiteral("HTTP status %1").arg(status);
    else if (QImage::fromData(body).isNull())
      error = QStringLiteral("The answer is no image");
    reply->deleteLater();
    if (error.isEmpty()) {
      QFile tmp(tmpName);
      if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate) || tmp.write(body) != body.size()) {
        error = QStringLiteral("Can't write file ") + tmpName;
      } else {
        tmp.close();
        // QFile::rename does not overwrite, so the old tile is removed first.
        QFile::remove(job.file);
        if (!QFile::rename(tmpName, job.file)) {
          error = QStringLiteral("Can't move file ") + tmpName + QStringLiteral(" to ") + job.file;
        } else {
          // Example: extra 408000 s puts the modification time about 4.7 days ahead, delaying the
          // 30-day refresh by that much.
          if (extra > 0) {
            QFile tile(job.file);
            if (tile.open(QIODevice::ReadWrite))
              tile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(extra),
                               QFileDevice::FileModificationTime);
          }
          // A log left by an earlier failure of this tile goes with the success.
          QFile::remove(logName);
          return QStringLiteral("1");
        }
      }
    }
  }
  // Failure path: the temporary file goes, and the log holds headers, error, at most 4096 bytes of
  // the body and the URL.
  QFile::remove(tmpName);
  QFile log(logName);
  if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    log.write(headerLines);
    log.write("-error\r\n" + error.toUtf8() + "\r\n-resptext\r\n");
    log.write(body.left(4096));
    log.write("\r\n-reqURL\r\n" + job.url.toUtf8() + "\r\n");
  }
  return QStringLiteral("e");
}

}  // namespace maps
