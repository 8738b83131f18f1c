#include "devtool/ui/GraphWindow.h"

#include "devtool/core/DriverUi.h"
#include "devtool/ui/UiText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr QColor kAxis(0, 255, 0);

class GraphView final : public QWidget {
 public:
  GraphView(GraphKind kind, GraphSeries series, std::vector<PolarPoint> polar)
      : fKind(kind), fSeries(std::move(series)), fPolar(std::move(polar)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind == GraphKind::Vario   ? "VarioView"
                  : kind == GraphKind::Glide ? "GlideView"
                                             : "PolarView");
    setWindowTitle(T(kind == GraphKind::Vario   ? "Vario view"
                     : kind == GraphKind::Glide ? "Glide view"
                                                : "Polar view"));
    setMouseTracking(true);
    resize(800, 500);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const GraphFrame frame = Frame();
    const GraphPicture picture =
        fKind == GraphKind::Polar ? DrawPolar(frame, fPolar) : DrawSeries(frame, fSeries, fKind);
    painter.setPen(kAxis);
    for (const GraphLine& line : picture.axes)
      painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
    painter.setPen(Qt::black);
    for (const GraphLine& line : picture.curve)
      painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
    for (const GraphPixel& p : picture.points)
      painter.drawPoint(p.x, p.y);
    int row = 0;
    for (const std::string& label : picture.labels) {
      const QRect box(frame.x0 + 10, row * 15, 250, 15);
      painter.fillRect(box, Qt::white);
      painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, Shown(label));
      ++row;
    }
    if (!fReadout.isEmpty()) {
      const QRect box(frame.x0 + 10, height() - 26, 250, 20);
      painter.fillRect(box, Qt::white);
      painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fReadout);
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    const GraphFrame frame = Frame();
    const QPoint at = event->position().toPoint();
    fReadout =
        Shown(fKind == GraphKind::Polar ? PolarReadout(frame, at.x(), at.y())
                                        : SeriesReadout(frame, fSeries, fKind, at.x(), at.y()));
    update();
  }

 private:
  GraphFrame Frame() const {
    return fKind == GraphKind::Polar ? PolarFrame(width(), height())
                                     : SeriesFrame(width(), height(), fSeries);
  }

  GraphKind fKind;
  GraphSeries fSeries;
  std::vector<PolarPoint> fPolar;
  QString fReadout;
};

class TrackView final : public QWidget {
 public:
  explicit TrackView(std::span<const TrackPointRecord> points)
      : fPoints(points.begin(), points.end()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("TrackView");
    setWindowTitle(T("Track view"));
    resize(600, 600);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    const std::vector<GraphPixel> pixels = TrackViewPixels(fPoints, width(), height());
    for (std::size_t i = 1; i < pixels.size(); ++i)
      painter.drawLine(pixels[i - 1].x, pixels[i - 1].y, pixels[i].x, pixels[i].y);
    if (!pixels.empty()) painter.drawPoint(pixels.back().x, pixels.back().y);
  }

 private:
  TrackPoints fPoints;
};

}  // namespace

QWidget* OpenGraphWindow(GraphKind kind, std::span<const TrackPointRecord> points,
                         const GraphIntervals& intervals, const char* caption) {
  GraphSeries series;
  std::vector<PolarPoint> polar;
  const std::string error = kind == GraphKind::Polar
                                ? BuildPolarPoints(points, intervals, polar)
                                : BuildGraphSeries(points, kind, intervals, series);
  if (!error.empty()) {
    ShowErrorBox(caption, error);
    return nullptr;
  }
  auto* view = new GraphView(kind, std::move(series), std::move(polar));
  view->show();
  return view;
}

QWidget* OpenTrackViewWindow(std::span<const TrackPointRecord> points) {
  auto* view = new TrackView(points);
  view->show();
  return view;
}
