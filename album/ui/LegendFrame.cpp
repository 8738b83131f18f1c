#include "album/ui/LegendFrame.h"

#include "album/common/NumberText.h"
#include "album/track/GpsTrackList.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TLegendFrame::TLegendFrame(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(40);
  setMouseTracking(false);
}

void TLegendFrame::SetLegendType(TLegendType type) {
  fLegend.LegendType = type;
  fLegend.BandLow = fLegend.BandHigh = 0;
  update();
}

void TLegendFrame::SetRange(double minValue, double maxValue) {
  fLegend.MinValue = minValue;
  fLegend.MaxValue = maxValue;
  update();
}

void TLegendFrame::Refresh(TGpsTrackList& tracks) {
  fLegend.UpdateLegendMinMax(tracks);
  fLegend.CalculateColors(tracks);
  update();
}

QRect TLegendFrame::Bar() const {
  return QRect(6, 4, width() - 12, height() - 24);
}

double TLegendFrame::ShareAt(int x) const {
  const QRect bar = Bar();
  return bar.width() > 1 ? std::clamp(double(x - bar.left()) / (bar.width() - 1), 0.0, 1.0) : 0;
}

void TLegendFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect bar = Bar();
  for (int x = bar.left(); x <= bar.right(); ++x) {
    const TRgb c = fLegend.GetColor(fLegend.ValueAt(ShareAt(x)));
    painter.setPen(QColor(c.r, c.g, c.b));
    painter.drawLine(x, bar.top(), x, bar.bottom());
  }
  painter.setPen(palette().windowText().color());
  painter.drawRect(bar.adjusted(-1, -1, 0, 0));  // around the colours, not over them
  const int decimals = fLegend.LegendType == ltVario ? 1 : 0;
  const QString pattern = decimals ? QStringLiteral("0.0") : QStringLiteral("0");
  const int textTop = bar.bottom() + 2;
  for (double share : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const int x = bar.left() + int(share * (bar.width() - 1));
    painter.drawLine(x, bar.bottom(), x, bar.bottom() + 3);
    const QString text = FormatFloat(pattern, fLegend.ValueAt(share));
    const int w = painter.fontMetrics().horizontalAdvance(text);
    const int left = std::clamp(x - w / 2, 0, width() - w);
    painter.drawText(QRect(left, textTop, w, height() - textTop), Qt::AlignTop, text);
  }
  if (fLegend.BandLow != fLegend.BandHigh) {
    painter.setPen(QPen(Qt::black, 2));
    for (double v : {fLegend.BandLow, fLegend.BandHigh}) {
      const double span = fLegend.MaxValue - fLegend.MinValue;
      const double share = span != 0 ? (v - fLegend.MinValue) / span : 0;
      const int x = bar.left() + int(share * (bar.width() - 1));
      painter.drawLine(x, bar.top() - 2, x, bar.bottom() + 2);
    }
  }
}

void TLegendFrame::mousePressEvent(QMouseEvent* event) {
  fMouseDownX = int(event->position().x());
  fLegend.BandLow = fLegend.BandHigh = fLegend.ValueAt(ShareAt(fMouseDownX));
  update();
}

void TLegendFrame::mouseMoveEvent(QMouseEvent* event) {
  if (fMouseDownX < 0) return;
  fLegend.BandHigh = fLegend.ValueAt(ShareAt(int(event->position().x())));
  update();
}

void TLegendFrame::mouseReleaseEvent(QMouseEvent* event) {
  mouseMoveEvent(event);
  fMouseDownX = -1;
  Q_EMIT Changed();
}
