#pragma once
// The elevation chart of one track, without widgets: the values of its four series in the
// user's units, the point under the cursor with its readout, the stretch the user marks by
// dragging (kept per track while another one is shown), the route labels along the time axis,
// the zoom by eighths of the plot, and the thinning of a series to what a plot can show.

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TGpsTrack;
class TOptions;

// The quantity shown; the numbers are the codes of the choices.
enum TElevationCode : int {
  ecAltitude = 1,       // raw altitude [altitude unit]
  ecVario = 2,          // calcVertSpeed [vario unit]
  ecSpeed = 3,          // calcHorizSpeed [speed unit]
  ecStartDistance = 4,  // startDistance [distance unit]
};

// The entries of the quantity list in their order, translated in module "Main" under item;
// "GPS Altitude" is chosen at start.
struct TElevationChoice {
  const char* item;
  const char* text;
  TElevationCode code;
};
const std::array<TElevationChoice, 4>& ElevationChoices();
constexpr int DefaultElevationChoice = 1;

// The value the chart shows for point i. The second point is lifted by 0.02 (base unit, before
// the conversion) when its raw value differs from the first one's by less than 0.01, so that a
// track starting flat does not begin with a level segment the axis hides.
double ElevationValue(const TGpsTrack& track, int i, TElevationCode code, const TOptions& options);

// One series: per point its time and value, and for the search under the cursor the running
// maximum of the times (a track whose time runs back stays searchable).
struct TElevationSeries {
  std::vector<double> x;       // [s] since 1970-01-01 of each point's datetime
  std::vector<double> y;       // ElevationValue
  std::vector<double> xReach;  // xReach[i] = max(x[0..i])
  int Count() const { return int(x.size()); }
};
TElevationSeries BuildElevationSeries(const TGpsTrack& track, TElevationCode code,
                                      const TOptions& options);

// The point under the cursor at time x [s]: the first point whose time is at least x; -1 when
// there is none (the cursor is right of the last point).
int PointAtTime(const TElevationSeries& series, double x);

// The four fields beside the chart for point i: its TimeStr, speed, raw altitude and climb
// rate in the user's units; all empty for an index outside the track.
struct TCursorReadout {
  QString time, speed, altitude, vario;
};
TCursorReadout CursorReadout(const TGpsTrack& track, int i, const TOptions& options);

// The stretch marked on the shown track. Indices are point indices; the stretch is empty when
// start and end are equal. The points strictly between the two ends carry ElevationMarked.
class TElevationMarking {
 public:
  // Shows track (none: nothing shown): the stretch of the track shown before is kept in its
  // MarkedStartPoint and MarkedEndPoint, the new track's stretch is taken from them (a stretch
  // that no longer fits its track, after points were deleted, is dropped).
  void ShowTrack(TGpsTrack* track);
  // Forgets the shown track without storing anything into it (it is about to be freed).
  void Forget();
  TGpsTrack* Track() const { return fTrack; }
  int StartPoint() const { return fStart; }
  int EndPoint() const { return fEnd; }
  bool Marked() const { return fStart != fEnd; }
  bool Dragging() const { return fDragging; }

  // A press at point p (-1: right of the last point): a valid p starts a drag there with an
  // empty stretch; otherwise the stretch is cleared. Gives whether the marks changed.
  bool MouseDown(int p);
  // The cursor at point p during a drag (-1: right of the last point, which ends the stretch
  // at the last point): the end follows. Gives whether the marks changed.
  bool DragTo(int p);
  // The drag ends; an empty stretch clears every mark. Gives whether the marks changed.
  bool MouseUp();
  // A copy of the marked points from the lower to the upper end, inclusive, with its values
  // and properties computed; none when the stretch is empty.
  std::unique_ptr<TGpsTrack> MarkedStretch() const;

 private:
  // ElevationMarked of every point from the stretch; gives whether any flag changed.
  bool ApplyMarks();

  TGpsTrack* fTrack = nullptr;
  int fStart = 0, fEnd = 0;
  bool fDragging = false;
};

// The labels of the track's measured route along the time axis: for every route point whose
// idx lies within the track, in route order, its name between blanks and the track point it
// stands at. None without a route.
struct TRouteLabel {
  QString text;
  int point = 0;
};
std::vector<TRouteLabel> RouteLabels(const TGpsTrack& track);
// Where the labels stand, given their centres x [px] and widths [px] in route order: a label
// whose centre lies closer to the previous label's centre than its own width drops below the
// time axis (true); the others stand above it.
std::vector<bool> LabelsBelowAxis(const std::vector<double>& x, const std::vector<double>& widths);

// Zoom by eighths of the plot's horizontal span [px]: in, the left end moves right by
// (right - left) div 8 and then the right end left by (right - new left) div 8; out, the
// left end moves left and then the right end right by the same rules.
struct TPlotSpan {
  int left = 0, right = 0;
};
TPlotSpan ZoomInSpan(TPlotSpan span);
TPlotSpan ZoomOutSpan(TPlotSpan span);

// The points a plot `columns` pixels wide can show of the series between times x0 and x1: per
// column the first, lowest, highest and last point, plus the nearest point outside each end so
// the line runs to the plot's edges; ascending indices. Every point when there are not more
// than four per column. The values themselves are never changed.
std::vector<int> VisiblePoints(const TElevationSeries& series, double x0, double x1, int columns);
