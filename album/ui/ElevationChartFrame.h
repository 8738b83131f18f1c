#pragma once
// The elevation chart below the map: one track's altitude, speed, climb rate or distance from
// the start over time, with the point under the cursor read out and drawn as a line, the
// stretch marked by dragging drawn as a band, the measured route's points labelled along the
// time axis, and zoom by eighths of the plot. The series holds only what the plot's width can
// show; the readouts, the marking and the labels always use every point.

#include "album/project/ElevationChart.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QToolButton;
class TChartView;
class TGpsTrack;

class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class TElevationChartFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TElevationChartFrame(QWidget* parent = nullptr);
  ~TElevationChartFrame() override;

  // The quantity list and the field captions in the current language.
  void Translate();

  // Shows track (none: an empty chart); the stretch of the track shown before is kept in it.
  void ShowTrack(TGpsTrack* track);
  // Forgets the track shown without touching it (it is about to be freed).
  void ForgetTrack();
  TGpsTrack* Track() const { return fMarking.Track(); }
  // Reads the shown track again (points, values or route changed), keeping the zoom when the
  // track still has the same time span.
  void Refresh();

  TElevationCode Code() const;
  void SetCode(TElevationCode code);

  // The cursor line, the readout and the map highlight at point index (-1: none), as when the
  // mouse is there; the points dialog marks its selection so.
  void SetCursorPoint(int index);
  // The point under the cursor, -1 for none.
  int CursorPoint() const { return fCursorPoint; }
  const TElevationMarking& Marking() const { return fMarking; }

  void ZoomIn();
  void ZoomOut();
  // The whole track.
  void ResetZoom();
  // The time span shown [s since 1970].
  double AxisMin() const;
  double AxisMax() const;
  // Points the series holds now (after thinning).
  int SeriesPointCount() const;

  // Where point i stands in the view's viewport [px].
  QPointF PointPosition(int i) const;
  // The chart's view (its viewport takes the mouse).
  QChartView* View() const;

 Q_SIGNALS:
  // The point the cursor is on (-1: none): the map highlights it.
  void PointHighlighted(int index);
  // The marks of the shown track's points changed: the map redraws.
  void StretchChanged(int first, int last);
  // A drag ended: the property view shows track (the marked stretch, or the whole track).
  void PropsWanted(TGpsTrack* track);

 private:
  friend class TChartView;
  void Reload(bool keepZoom);
  void Thin();
  void UpdateTimeAxis();
  // Mouse on the chart (viewport coordinates).
  void MouseDown(const QPointF& pos);
  void MouseMove(const QPointF& pos, bool leftHeld);
  void MouseUp();
  void EndDrag(bool showProps);
  int PointUnder(const QPointF& pos) const;
  void ShowReadout(int index);

  QComboBox* fCombo;
  QToolButton* fZoomIn;
  QToolButton* fZoomOut;
  QLineEdit* fTime;
  QLineEdit* fSpeed;
  QLineEdit* fAltitude;
  QLineEdit* fVario;
  QChart* fChart;
  QLineSeries* fSeries;
  QCategoryAxis* fAxisX;
  QValueAxis* fAxisY;
  TChartView* fView;

  TElevationMarking fMarking;
  TElevationSeries fData;
  std::unique_ptr<TGpsTrack> fStretch;  // the marked stretch the property view shows
  int fCursorPoint = -1;
  bool fThinning = false;
  bool fUpdatingAxis = false;
};
