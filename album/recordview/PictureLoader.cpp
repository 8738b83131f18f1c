#include "album/recordview/PictureLoader.h"

#include "album/pictures/PictureExif.h"
#include "album/track/WayPoints.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTextOption>
#include <QThread>

#include <cmath>
#include <exiv2/exiv2.hpp>

namespace recordview {

namespace {

constexpr int kSize = 200;
constexpr int kInner = 188;

bool Stopped(const std::atomic<bool>* stop) {
  return stop && stop->load();
}

// A pin on a white disc: the picture holds its own position.
void DrawPositionMarker(QPainter& p) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(1, 1, 18, 18));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(210, 40, 40));
  p.drawEllipse(QRectF(6, 4, 8, 8));
  p.drawPolygon(QPolygonF({QPointF(6.6, 9.5), QPointF(13.4, 9.5), QPointF(10, 17)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(8.5, 6.5, 3, 3));
  p.restore();
}

}  // namespace

QImage MakePictureThumbnail(const QString& path, const TThumbnailStyle& style,
                            const std::atomic<bool>* stop) {
  const QString fileName = QFileInfo(path).fileName();
  QString error;
  QImage picture;
  if (!QFileInfo(path).isFile()) {
    error = QString(style.notFound).replace(QStringLiteral("%s"), path);
  } else {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
      error = (reader.error() == QImageReader::FileNotFoundError ||
                       reader.error() == QImageReader::DeviceError
                   ? style.cannotOpen
                   : style.badFormat);
    } else {
      // The longer side becomes 188 pixels; the reader decodes at about that size, which for
      // a JPEG skips most of the work.
      QSize size = reader.size();
      if (size.isValid() && !size.isEmpty()) {
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
        const double scale = double(kInner) / std::max(size.width(), size.height());
        QSize scaled(std::max(1, int(std::lround(size.width() * scale))),
                     std::max(1, int(std::lround(size.height() * scale))));
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
        reader.setScaledSize(scaled);
      }
      if (Stopped(stop)) return {};
      picture = reader.read();
      if (picture.isNull()) error = style.badFormat;
    }
    error.replace(QStringLiteral("%s"), fileName);
  }
  if (Stopped(stop)) return {};
  if (!picture.isNull() && std::max(picture.width(), picture.height()) != kInner)
    picture = picture.scaled(kInner, kInner, Qt::KeepAspectRatio, Qt::SmoothTransformation);

  QImage thumb(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  thumb.fill(style.window);
  QPainter p(&thumb);
  p.setPen(style.highlight);
  p.setBrush(Qt::NoBrush);
  p.drawRect(5, 5, 190, 190);
  if (picture.isNull()) {
    if (error.isEmpty()) error = QString(style.cannotOpen).replace(QStringLiteral("%s"), fileName);
    QFont font = p.font();
    font.setPixelSize(20);
    p.setFont(font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(QRectF(6, 6, 188, 188), error, option);
  } else {
    const int x = 6 + (kInner - picture.width()) / 2;
    const int y = 6 + (kInner - picture.height()) / 2;
    p.drawImage(x, y, picture);
    TGpsWayPoint wp;
    pictures::ResetPictureWaypoint(wp, path);
    bool positioned = false;
    try {
      positioned = pictures::ReadPicture(path, wp) && pictures::HasPosition(wp);
    } catch (...) {
      positioned = false;  // metadata that breaks the reader: the picture without marker
    }
    if (positioned) DrawPositionMarker(p);
  }
  p.end();
  return Stopped(stop) ? QImage() : thumb;
}

TPictureLoader::TPictureLoader(QObject* parent)
    : QObject(parent),
      fThread(std::make_unique<QThread>()),
      fWorker(std::make_unique<QObject>()),
      fStop(std::make_shared<std::atomic<bool>>(false)) {
  // exiv2's XMP parser is set up once, here, before two threads may read pictures.
  Exiv2::XmpParser::initialize();
  fThread->setObjectName(QStringLiteral("PictureLoadingThread"));
  fWorker->moveToThread(fThread.get());
  fThread->start(QThread::LowPriority);
}

TPictureLoader::~TPictureLoader() {
  fStop->store(true);
  fThread->quit();
  fThread->wait();
  fWorker.reset();
}

bool TPictureLoader::Load(const QString& path, const TThumbnailStyle& style) {
  if (fBusy) return false;
  fBusy = true;
  TPictureLoader* loader = this;  // alive while the thread runs: the destructor waits for it
  const std::shared_ptr<std::atomic<bool>> stop = fStop;
  QMetaObject::invokeMethod(
      fWorker.get(),
      [loader, path, style, stop] {
        const QImage thumb = MakePictureThumbnail(path, style, stop.get());
        if (stop->load()) return;
        QMetaObject::invokeMethod(
            loader,
            [loader, path, thumb] {
              loader->fBusy = false;
              Q_EMIT loader->Loaded(path, thumb);
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

}  // namespace recordview
