#include "album/ui/AlbumIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

#include <functional>

namespace icons {

namespace {

const QColor kInk(0x33, 0x44, 0x55);
const QColor kAir(0x2f, 0x80, 0xd0);
const QColor kGround(0x3a, 0x9a, 0x4a);
const QColor kNote(0xd0, 0x90, 0x20);

// Draws at 32 pixels (sharp when scaled to 16 or 24).
QIcon Draw(const std::function<void(QPainter&)>& figure) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  figure(p);
  return QIcon(pixmap);
}

QPen Pen(const QColor& color, double width = 3) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

QIcon RecordState(int state) {
  return Draw([state](QPainter& p) {
    // A page; a few lines for a description, a small picture frame for pictures.
    p.setPen(Pen(kInk, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 3, 20, 26), 3, 3);
    if (state & 1) {
      p.setPen(Pen(kInk, 2));
      for (int y : {10, 15, 20})
        p.drawLine(QPointF(10, y), QPointF(22, y));
    }
    if (state & 2) {
      p.setPen(Pen(kNote, 2));
      p.setBrush(QColor(0xff, 0xe0, 0xa0));
      p.drawRect(QRectF(14, 16, 14, 12));
      p.drawLine(QPointF(16, 26), QPointF(20, 21));
      p.drawLine(QPointF(20, 21), QPointF(26, 26));
    }
  });
}

QIcon RecordTrack() {
  return Draw([](QPainter& p) {
    QPainterPath path(QPointF(4, 26));
    path.cubicTo(QPointF(12, 4), QPointF(18, 30), QPointF(28, 6));
    p.setPen(Pen(kAir));
    p.drawPath(path);
  });
}

QIcon Track(bool linked) {
  return Draw([linked](QPainter& p) {
    QPainterPath path(QPointF(4, 24));
    path.cubicTo(QPointF(10, 6), QPointF(20, 28), QPointF(28, 8));
    p.setPen(Pen(linked ? kAir : QColor(0x90, 0x9a, 0xa4)));
    p.drawPath(path);
    if (linked) {  // a page corner: the track belongs to a record
      p.setPen(Pen(kInk, 2));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(18, 18, 11, 12));
    }
  });
}

QIcon RouteImage(int imageIndex) {
  return Draw([imageIndex](QPainter& p) {
    p.setPen(Pen(kInk));
    p.setBrush(Qt::NoBrush);
    switch (imageIndex) {
      case 22:  // open distance: a line with an arrow
        p.drawLine(QPointF(5, 26), QPointF(26, 6));
        p.drawLine(QPointF(26, 6), QPointF(17, 8));
        p.drawLine(QPointF(26, 6), QPointF(24, 15));
        break;
      case 23:  // out and back
        p.drawLine(QPointF(5, 20), QPointF(27, 12));
        p.drawLine(QPointF(27, 12), QPointF(7, 26));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(6, 23), 2.5, 2.5);
        break;
      case 20:  // via a turn point
        p.drawPolyline(QPolygonF({QPointF(5, 27), QPointF(16, 5), QPointF(27, 27)}));
        break;
      case 21:  // FAI triangle
        p.setPen(Pen(kAir));
        p.setBrush(QColor(0xd8, 0xe8, 0xf8));
        p.drawPolygon(QPolygonF({QPointF(16, 4), QPointF(28, 27), QPointF(4, 27)}));
        break;
      default:  // no route: a faint dot
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc0, 0xc8, 0xd0));
        p.drawEllipse(QPointF(16, 16), 3, 3);
        break;
    }
  });
}

QIcon Group() {
  return Draw([](QPainter& p) {
    p.setPen(Pen(kGround, 2));
    p.setBrush(QColor(0xdd, 0xf0, 0xdd));
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
    p.drawLine(QPointF(3, 13), QPointF(29, 13));
  });
}

QIcon Picture() {
  return Draw([](QPainter& p) {
    p.setPen(Pen(kNote, 2));
    p.setBrush(QColor(0xff, 0xf4, 0xd8));
    p.drawRect(QRectF(4, 7, 24, 19));
    p.setPen(Pen(kGround, 2));
    p.drawPolyline(QPolygonF({QPointF(7, 23), QPointF(13, 15), QPointF(18, 21), QPointF(21, 18),
                              QPointF(25, 23)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kNote);
    p.drawEllipse(QPointF(22, 12), 2.5, 2.5);
  });
}

QImage Smiley(int index) {
  constexpr int kCount = 21;
  static std::array<QImage, kCount> cache;
  if (index < 0 || index >= kCount) return {};
  QImage& image = cache[std::size_t(index)];
  if (image.isNull()) {
    image = QImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/smileys/smiley-%1.svg").arg(index, 2, 10, QChar('0')));
    QPainter p(&image);
    svg.render(&p);
  }
  return image;
}

}  // namespace icons
