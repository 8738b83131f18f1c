/*
 * Plots one chosen quantity of a track over time and turns mouse input into a cursor readout, a
 * dragged stretch, panning and zoom. Reload rebuilds the full data from the track and sets the
 * value axis. Thin then copies into the line series only the points the plot width can show, and
 * UpdateTimeAxis rebuilds the time labels; both run again on every change of the time range or
 * view size. The view subclass paints the band under the series and the labels and cursor line
 * over it, and hands mouse events back to the frame. Two flags stop Thin and UpdateTimeAxis from
 * re-entering.
 */
#include "album/ui/ElevationChartFrame.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/track/GpsTrack.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Looks texts up in module "Main"; both arguments are C strings read as Latin-1.
QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QLatin1String(text));
}

const QColor kLabelColor(255, 70, 70);

// The captions of the four fields: object name (the item in module "Main") and English text.
const std::pair<const char*, const char*> kFieldCaptions[] = {
    {"ElevationTimeLabel", "Time:"},
    {"ElevationSpeedLabel", "Speed:"},
    {"ElevationAltitudeLabel", "Altitude:"},
    {"ElevationVarioLabel", "Vario:"}};

// "hh:mm" of a time [s since 1970], as TimeStr counts it (the file's time, no zone).
QString TickText(double seconds, bool withSeconds) {
  // Floor instead of truncation keeps times before 1970 in the right second. The double modulo
  // keeps the time of day in 0..86399 for negative values too: s = -60 gives a = 86340, shown as
  // "23:59".
  const qint64 s = qint64(std::floor(seconds));
  const qint64 a = ((s % 86400) + 86400) % 86400;
  // Example: a = 45296 gives "12:34", or "12:34:56" with seconds.
  QString text = QStringLiteral("%1:%2")
                     .arg(a / 3600, 2, 10, QLatin1Char('0'))
                     .arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
  if (withSeconds) text += QStringLiteral(":%1").arg(a % 60, 2, 10, QLatin1Char('0'));
  return text;
}

}  // namespace

// The chart itself: the band before the series, the route labels and the cursor line after
// it, and the mouse handed to the frame.
class TChartView : public QChartView {
 public:
  // Mouse tracking is needed so that moves without a pressed button still reach MouseMove and
  // drive the cursor readout.
  TChartView(QChart* chart, TElevationChartFrame& frame) : QChartView(chart), fFrame(frame) {
    setObjectName(QStringLiteral("ElevationChart"));
    setRenderHint(QPainter::Antialiasing, false);
    setMouseTracking(true);
  }

  // The strip the cursor line of point i covers, in viewport coordinates.
  QRect CursorStrip(int i) const {
    // -1 means no cursor; the empty rect makes the viewport update for it do nothing.
    if (i < 0) return {};
    const QRectF plot = chart()->plotArea();
    const double x = fFrame.PointPosition(i).x();
    // The strip is five pixels wide around the line and one pixel beyond the plot at top and
    // bottom. Invalidating only the old and new strips erases and redraws the one-pixel line
    // without repainting the whole chart.
    return QRect(int(std::floor(x)) - 2, int(plot.top()) - 1, 5, int(plot.height()) + 3);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // position() is in viewport coordinates, which the frame's mouse methods expect.
    if (event->button() == Qt::LeftButton) fFrame.MouseDown(event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The button state travels with each move so the frame can end a drag whose release happened
    // outside the view.
    fFrame.MouseMove(event->position(), event->buttons() & Qt::LeftButton);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) fFrame.MouseUp();
  }
  void wheelEvent(QWheelEvent* event) override {
    // Horizontal panning.
    const int steps = event->angleDelta().y() + event->angleDelta().x();
    // One wheel notch (120) pans an eighth of the plot width; the sign is flipped before
    // scrolling. The scroll changes the axis range, so the rangeChanged connection re-thins the
    // series and relabels the axis.
    if (steps != 0) chart()->scroll(-steps / 120.0 * chart()->plotArea().width() / 8, 0);
    event->accept();
  }
  void resizeEvent(QResizeEvent* event) override {
    // The base handler runs first so that Thin and UpdateTimeAxis, which size the point count and
    // the tick spacing by the plot width, work after the view has taken its new size.
    QChartView::resizeEvent(event);
    fFrame.Thin();
    fFrame.UpdateTimeAxis();
  }

  void drawBackground(QPainter* painter, const QRectF& rect) override {
    // The chart's own background is hidden, so this fill is the only background and the band
    // painted next lies under the series.
    painter->fillRect(rect, Qt::white);
    const TElevationMarking& m = fFrame.fMarking;
    if (!m.Track() || !m.Marked()) return;
    const QRectF plot = chart()->plotArea();
    double x0 = fFrame.PointPosition(m.StartPoint()).x();
    double x1 = fFrame.PointPosition(m.EndPoint()).x();
    // A stretch dragged leftwards has its end before its start, so the edges are ordered before
    // clamping.
    if (x0 > x1) std::swap(x0, x1);
    // When zoomed in, the stretch ends may lie beyond the plot, so the band is cut to the plot's
    // edges.
    x0 = std::max(x0, plot.left());
    x1 = std::min(x1, plot.right());
    // Nothing is painted when the band lies wholly outside the zoomed span.
    if (x1 <= x0) return;
    painter->fillRect(QRectF(x0, plot.top() + 2, x1 - x0, plot.height() - 2),
                      palette().color(QPalette::Button));
  }

  void drawForeground(QPainter* painter, const QRectF& rect) override {
    QChartView::drawForeground(painter, rect);
    TGpsTrack* track = fFrame.fMarking.Track();
    if (!track) return;
    const QRectF plot = chart()->plotArea();
    painter->save();
    // Route labels.
    const std::vector<TRouteLabel> labels = RouteLabels(*track);
    if (!labels.empty()) {
      QFont font = painter->font();
      font.setPointSize(6);
      painter->setFont(font);
      const QFontMetricsF fm(font);
      std::vector<double> xs, widths;
      for (const TRouteLabel& l : labels) {
        xs.push_back(fFrame.PointPosition(l.point).x());
        widths.push_back(fm.horizontalAdvance(l.text));
      }
      // LabelsBelowAxis decides, from the positions and widths, which labels go under the axis
      // line. The box, the connector and the text below all follow that choice.
      const std::vector<bool> below = LabelsBelowAxis(xs, widths);
      const double h = fm.height();
      for (std::size_t i = 0; i < labels.size(); ++i) {
        // One pixel of slack keeps labels at the plot's edges; points outside the zoomed span get
        // no label.
        if (xs[i] < plot.left() - 1 || xs[i] > plot.right() + 1) continue;
        // A box below the axis starts 5 px under it; a box above ends 5 px over it. The connector
        // joins box and axis either way.
        const double top = below[i] ? plot.bottom() + 5 : plot.bottom() - (h + 5);
        const QRectF box(xs[i] - widths[i] / 2, top, widths[i], h);
        painter->setPen(kLabelColor);
        if (below[i])
          painter->drawLine(QPointF(xs[i], plot.bottom()), QPointF(xs[i], top));
        else
          painter->drawLine(QPointF(xs[i], box.bottom()), QPointF(xs[i], plot.bottom()));
        painter->fillRect(box, kLabelColor);
        painter->setPen(Qt::white);
        painter->drawText(box, Qt::AlignCenter, labels[i].text);
      }
    }
    // The cursor line.
    const int p = fFrame.fCursorPoint;
    if (p >= 0) {
      const double x = fFrame.PointPosition(p).x();
      // Like the band, the line is drawn only inside the plot, so a point scrolled out of view
      // leaves no line on the axes.
      if (x >= plot.left() && x <= plot.right()) {
        painter->setPen(QPen(Qt::gray, 1));
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
      }
    }
    // save/restore keeps the small font and the pens from leaking into later painting.
    painter->restore();
    (void)rect;
  }

 private:
  TElevationChartFrame& fFrame;
};

TElevationChartFrame::TElevationChartFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ElevationChartFrame"));
  fCombo = new QComboBox(this);
  fCombo->setObjectName(QStringLiteral("ElevationComboBox"));
  // Each item's data holds its code, so Code and SetCode work by data and not by row.
  for (const TElevationChoice& c : ElevationChoices())
    fCombo->addItem(QLatin1String(c.text), int(c.code));
  fCombo->setCurrentIndex(DefaultElevationChoice);
  auto newButton = [this](const char* name, const char* text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    b->setAutoRaise(true);
    return b;
  };
  fZoomIn = newButton("ElevationZoomIn", "+");
  fZoomOut = newButton("ElevationZoomOut", "-");
  auto newField = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFixedWidth(80);
    return e;
  };
  fTime = newField("ElevationTime");
  fSpeed = newField("ElevationSpeed");
  fAltitude = newField("ElevationAltitude");
  fVario = newField("ElevationVario");

  fChart = new QChart;
  fChart->legend()->hide();
  fChart->setBackgroundVisible(false);
  fChart->setMargins(QMargins(4, 4, 4, 4));
  fSeries = new QLineSeries;
  fSeries->setPen(QPen(QColor(30, 90, 200), 1));
  fChart->addSeries(fSeries);
  fAxisX = new QCategoryAxis;
  // Labels sit on their values, so each category label marks one tick time instead of naming an
  // interval.
  fAxisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  fAxisY = new QValueAxis;
  fChart->addAxis(fAxisX, Qt::AlignBottom);
  fChart->addAxis(fAxisY, Qt::AlignLeft);
  // The series was added to the chart above, as Qt Charts requires before axes can be attached to
  // it.
  fSeries->attachAxis(fAxisX);
  fSeries->attachAxis(fAxisY);
  // The view keeps a reference to this frame and calls back into it from its paint and mouse
  // handlers.
  fView = new TChartView(fChart, *this);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(fCombo);
  top->addWidget(fZoomIn);
  top->addWidget(fZoomOut);
  top->addStretch(1);
  // These object names match kFieldCaptions, so the caption loop below and Translate find the
  // labels by name; setBuddy ties each label to its field.
  const std::pair<const char*, QLineEdit*> fields[] = {{"ElevationTimeLabel", fTime},
                                                       {"ElevationSpeedLabel", fSpeed},
                                                       {"ElevationAltitudeLabel", fAltitude},
                                                       {"ElevationVarioLabel", fVario}};
  for (const auto& [name, field] : fields) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(field);
    top->addWidget(label);
    top->addWidget(field);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(fView, 1);

  connect(fCombo, &QComboBox::currentIndexChanged, this, [this] { Reload(false); });
  connect(fZoomIn, &QToolButton::clicked, this, &TElevationChartFrame::ZoomIn);
  connect(fZoomOut, &QToolButton::clicked, this, &TElevationChartFrame::ZoomOut);
  // Zoom, scroll and Reload change the range and so re-thin and relabel. fUpdatingAxis makes
  // changes made while UpdateTimeAxis runs return at once.
  connect(fAxisX, &QValueAxis::rangeChanged, this, [this] {
    if (fUpdatingAxis) return;
    Thin();
    UpdateTimeAxis();
  });
  // English until the window's translation (Translate) comes.
  for (const auto& [name, text] : kFieldCaptions)
    findChild<QLabel*>(QLatin1String(name))->setText(QLatin1String(text));
}

TElevationChartFrame::~TElevationChartFrame() {
  // The chart goes with the children, after this frame: nothing of it may call back.
  fAxisX->disconnect(this);
  fCombo->disconnect(this);
}

QChartView* TElevationChartFrame::View() const {
  return fView;
}

void TElevationChartFrame::Translate() {
  const auto& choices = ElevationChoices();
  // Bounding by both counts means that, when the list and the combo differ in length, only the
  // rows they share are translated.
  for (int i = 0; i < fCombo->count() && i < int(choices.size()); ++i)
    fCombo->setItemText(i, T(choices[std::size_t(i)].item, choices[std::size_t(i)].text));
  for (const auto& [name, text] : kFieldCaptions)
    if (auto* label = findChild<QLabel*>(QLatin1String(name))) label->setText(T(name, text));
  fZoomIn->setToolTip(T("ElevationZoomIn", "Zoom in"));
  fZoomOut->setToolTip(T("ElevationZoomOut", "Zoom out"));
}

TElevationCode TElevationChartFrame::Code() const {
  return TElevationCode(fCombo->currentData().toInt());
}

void TElevationChartFrame::SetCode(TElevationCode code) {
  // findData gives -1 for a code not in the list, and the current choice then stays.
  const int i = fCombo->findData(int(code));
  if (i >= 0) fCombo->setCurrentIndex(i);
}

void TElevationChartFrame::ShowTrack(TGpsTrack* track) {
  // The stretch handed out through PropsWanted belongs to the previous track and is dropped before
  // the new one is shown.
  fStretch.reset();
  fMarking.ShowTrack(track);
  Reload(false);
}

void TElevationChartFrame::ForgetTrack() {
  fStretch.reset();
  fMarking.Forget();
  Reload(false);
}

void TElevationChartFrame::Refresh() {
  TGpsTrack* track = fMarking.Track();
  // The stretch is read again from the track: points may be gone.
  fMarking.ShowTrack(nullptr);
  fMarking.ShowTrack(track);
  Reload(true);
}

void TElevationChartFrame::Reload(bool keepZoom) {
  // Read before fData is replaced: the old range may be restored, and the old first and last times
  // decide whether the span is the same.
  const double keepMin = AxisMin(), keepMax = AxisMax();
  const double oldFirst = fData.x.empty() ? 0 : fData.x.front();
  const double oldLast = fData.x.empty() ? 0 : fData.x.back();
  TGpsTrack* track = fMarking.Track();
  fData = track ? BuildElevationSeries(*track, Code(), Options()) : TElevationSeries();
  // Indexes into the old data mean nothing now, so the readout and cursor are cleared. The signal
  // is sent only if a point was highlighted before.
  ShowReadout(-1);
  if (std::exchange(fCursorPoint, -1) >= 0) Q_EMIT PointHighlighted(-1);
  // Placeholder unit ranges keep both axes valid, and the repaint clears the band, the labels and
  // the line.
  if (fData.x.empty()) {
    fSeries->clear();
    fAxisX->setRange(0, 1);
    fAxisY->setRange(0, 1);
    fView->viewport()->update();
    return;
  }
  const auto [lo, hi] = std::minmax_element(fData.y.begin(), fData.y.end());
  double ymin = *lo, ymax = *hi;
  // A flat series gets a span of 2, so the step below is never derived from log10(0).
  if (ymax - ymin < 1e-9) {
    ymin -= 1;
    ymax += 1;
  }
  // About four intervals of a round size (1, 2 or 5 times a power of ten).
  const double raw = (ymax - ymin) / 4;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // This is the fallback when even five times the magnitude is below raw. Example: raw 60 gives
  // magnitude 10, 50 < 60, so the step is 100.
  double step = 10 * magnitude;
  for (double f : {1.0, 2.0, 5.0})
    if (f * magnitude >= raw) {
      step = f * magnitude;
      break;
    }
  // Example: y from 0 to 137 gives raw 34.25, magnitude 10, step 50; the axis runs 0..150 with 4
  // tick count + 1 = 4 ticks.
  const double bottom = std::floor(ymin / step) * step, top = std::ceil(ymax / step) * step;
  fAxisY->setRange(bottom, top);
  fAxisY->setTickCount(int(std::lround((top - bottom) / step)) + 1);
  // One decimal appears only when the step is below 1.
  fAxisY->setLabelFormat(step < 1 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
  const bool sameSpan =
      !fData.x.empty() && oldFirst == fData.x.front() && oldLast == fData.x.back();
  // The zoom is kept only when asked (Refresh) and only if the track still starts and ends at the
  // same times; otherwise the whole track is shown.
  if (keepZoom && sameSpan && keepMax > keepMin)
    fAxisX->setRange(keepMin, keepMax);
  else
    ResetZoom();
  // Called directly in case setRange left the range as it was and so sent no rangeChanged.
  Thin();
  UpdateTimeAxis();
  fView->viewport()->update();
}

void TElevationChartFrame::ResetZoom() {
  if (fData.x.empty()) return;
  // The left edge is the smallest x anywhere, since the times need not ascend; the right edge is
  // the last entry of xReach.
  double x0 = fData.x.front(), x1 = fData.xReach.back();
  for (double x : fData.x)
    x0 = std::min(x0, x);
  // Example: a single point at 1000 gives the range 970..1030.
  if (x1 - x0 < 1) {
    x0 -= 30;
    x1 += 30;
  }
  fAxisX->setRange(x0, x1);
}

double TElevationChartFrame::AxisMin() const {
  return fAxisX->min();
}
double TElevationChartFrame::AxisMax() const {
  return fAxisX->max();
}
int TElevationChartFrame::SeriesPointCount() const {
  return int(fSeries->count());
}

void TElevationChartFrame::Thin() {
  // The flag makes a call that arrives while the series is being replaced return at once.
  if (fThinning) return;
  fThinning = true;
  // There is one column per pixel, and at least 1 before the plot has a width.
  const int columns = std::max(1, int(fChart->plotArea().width()));
  // VisiblePoints returns indexes into fData. The series gets only those points, while the
  // readout, marking and labels index fData itself.
  const std::vector<int> shown = VisiblePoints(fData, fAxisX->min(), fAxisX->max(), columns);
  QList<QPointF> points;
  points.reserve(qsizetype(shown.size()));
  for (int i : shown)
    points.append(QPointF(fData.x[std::size_t(i)], fData.y[std::size_t(i)]));
  // replace swaps in the whole list in one call.
  fSeries->replace(points);
  fThinning = false;
}

void TElevationChartFrame::UpdateTimeAxis() {
  if (fUpdatingAxis) return;
  fUpdatingAxis = true;
  const double x0 = fAxisX->min(), x1 = fAxisX->max();
  // Every old label goes first; the loop walks a copy of the list, so removing entries does not
  // disturb it.
  for (const QString& label : fAxisX->categoriesLabels())
    fAxisX->remove(label);
  // The negated test also catches NaN bounds.
  if (!(x1 > x0)) {
    fUpdatingAxis = false;
    return;
  }
  // A tick about every 80 pixels, at a round time.
  static const int steps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                              600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  const double width = std::max(1.0, fChart->plotArea().width());
  // Example: 3600 s on 600 px wants a tick every 480 s, so the step is 600 s.
  const double wanted = (x1 - x0) * 80 / width;
  // If even the largest step is below what is wanted, the largest is used.
  int step = steps[std::size(steps) - 1];
  for (int s : steps)
    if (s >= wanted) {
      step = s;
      break;
    }
  // Seconds are shown only when ticks are less than a minute apart.
  const bool seconds = step < 60;
  fAxisX->setStartValue(x0);
  // Ticks fall on multiples of the step, so with step 600 they read :00, :10, :20 and so on.
  for (double t = std::ceil(x0 / step) * step; t <= x1; t += step) {
    const QString label = TickText(t, seconds);
    // The same time of day can come round again on another day. Category labels must be unique, so
    // a repeated text is skipped.
    if (!fAxisX->categoriesLabels().contains(label)) fAxisX->append(label, t);
  }
  fUpdatingAxis = false;
}

QPointF TElevationChartFrame::PointPosition(int i) const {
  // An index outside the data yields (0, 0).
  if (i < 0 || i >= fData.Count()) return {};
  const QPointF scene =
      fChart->mapToPosition(QPointF(fData.x[std::size_t(i)], fData.y[std::size_t(i)]), fSeries);
  // Chart position to scene, then scene to the viewport, giving the coordinates the view paints
  // in.
  return fView->mapFromScene(fChart->mapToScene(scene));
}

int TElevationChartFrame::PointUnder(const QPointF& pos) const {
  const QPointF value =
      fChart->mapToValue(fChart->mapFromScene(fView->mapToScene(pos.toPoint())), fSeries);
  // Only the time of the mapped value is used; PointAtTime picks the point index for it.
  return PointAtTime(fData, value.x());
}

void TElevationChartFrame::ShowReadout(int index) {
  const TCursorReadout r =
      fMarking.Track() ? CursorReadout(*fMarking.Track(), index, Options()) : TCursorReadout();
  fTime->setText(r.time);
  fSpeed->setText(r.speed);
  fAltitude->setText(r.altitude);
  fVario->setText(r.vario);
}

void TElevationChartFrame::SetCursorPoint(int index) {
  // Indexes past the data count as no point.
  if (index >= fData.Count()) index = -1;
  if (index == fCursorPoint) return;
  // The old strip must be taken before fCursorPoint changes, because CursorStrip reads the old
  // point's position.
  const QRect old = fView->CursorStrip(fCursorPoint);
  fCursorPoint = index;
  ShowReadout(index);
  fView->viewport()->update(old);
  fView->viewport()->update(fView->CursorStrip(index));
  Q_EMIT PointHighlighted(index);
}

void TElevationChartFrame::MouseDown(const QPointF& pos) {
  // Presses without a track or outside the plot area are ignored.
  if (!fMarking.Track() || !fChart->plotArea().contains(fView->mapToScene(pos.toPoint()))) return;
  // A new press drops the stretch object of the previous drag.
  fStretch.reset();
  const bool wasMarked = fMarking.Marked();
  const bool changed = fMarking.MouseDown(PointUnder(pos));
  // The band is repainted when the marks changed, or when a band was shown before and may have to
  // vanish.
  if (changed || wasMarked) fView->viewport()->update();
  if (changed) Q_EMIT StretchChanged(fMarking.StartPoint(), fMarking.EndPoint());
}

void TElevationChartFrame::MouseMove(const QPointF& pos, bool leftHeld) {
  if (!fMarking.Track()) return;
  const QPointF scene = fView->mapToScene(pos.toPoint());
  // -1: right of the last point; left of the plot the first point is under the cursor, but
  // the readout shows none.
  const int p = PointUnder(pos);
  SetCursorPoint(scene.x() > fChart->plotArea().left() ? p : -1);
  if (!fMarking.Dragging()) return;
  if (!leftHeld) {
    // The button went up outside the chart.
    EndDrag(false);
    return;
  }
  // DragTo reports whether the marks changed; the map is told only then.
  if (fMarking.DragTo(p)) {
    fView->viewport()->update();
    Q_EMIT StretchChanged(fMarking.StartPoint(), fMarking.EndPoint());
  }
}

void TElevationChartFrame::MouseUp() {
  // A release that ends no drag does nothing.
  if (fMarking.Track() && fMarking.Dragging()) EndDrag(true);
}

void TElevationChartFrame::EndDrag(bool showProps) {
  if (fMarking.MouseUp()) {
    fView->viewport()->update();
    Q_EMIT StretchChanged(fMarking.StartPoint(), fMarking.EndPoint());
  }
  if (!showProps) return;
  // The marked stretch is a new track owned here. It is kept until the next press, drag end or
  // track change, so the pointer sent with PropsWanted stays valid until then.
  fStretch = fMarking.MarkedStretch();
  Q_EMIT PropsWanted(fStretch ? fStretch.get() : fMarking.Track());
}

void TElevationChartFrame::ZoomIn() {
  const QRectF plot = fChart->plotArea();
  // ZoomInSpan picks the pixel span to fill the plot; a span narrower than 2 px stops further
  // zooming.
  const TPlotSpan s = ZoomInSpan({int(plot.left()), int(plot.right())});
  if (s.right - s.left < 2) return;
  fChart->zoomIn(QRectF(s.left, plot.top(), s.right - s.left, plot.height()));
}

void TElevationChartFrame::ZoomOut() {
  if (fData.x.empty()) return;
  const QRectF plot = fChart->plotArea();
  const TPlotSpan s = ZoomOutSpan({int(plot.left()), int(plot.right())});
  // A rectangle wider than the plot makes zoomIn zoom out.
  fChart->zoomIn(QRectF(s.left, plot.top(), s.right - s.left, plot.height()));
  // Further out than the whole track shows nothing more.
  double first = fData.x.front();
  for (double x : fData.x)
    first = std::min(first, x);
  // Once the view covers the whole track, the range snaps back to exactly the whole track.
  if (AxisMin() <= first && AxisMax() >= fData.xReach.back()) ResetZoom();
}
