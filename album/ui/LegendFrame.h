#pragma once
// The legend of coloured tracks: the gradient over the value range with its labels, and two
// markers the user drags to highlight a band of values in red.

#include "album/earth/Legend.h"

#include <QWidget>

class TGpsTrackList;

class TLegendFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TLegendFrame(QWidget* parent = nullptr);

  TLegend& Legend() { return fLegend; }
  void SetLegendType(TLegendType type);
  void SetRange(double minValue, double maxValue);
  // Range from the tracks, then their point colours.
  void Refresh(TGpsTrackList& tracks);
  QSize sizeHint() const override { return {360, 44}; }

 Q_SIGNALS:
  void Changed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect Bar() const;
  double ShareAt(int x) const;

  TLegend fLegend;
  int fMouseDownX = -1;
};
