#include "album/project/ElevationChart.h"

#include "album/common/DateTime.h"
#include "album/locale/Options.h"
#include "album/track/GpsTrack.h"

#include <algorithm>
#include <cmath>

const std::array<TElevationChoice, 4>& ElevationChoices() {
  static const std::array<TElevationChoice, 4> choices{{
      {"TrackMap.ColorBy.TrackSpeed", "Track Speed", ecSpeed},
      {"TrackMap.ColorBy.Altitude", "GPS Altitude", ecAltitude},
      {"TrackMap.ColorBy.Vario", "Vario", ecVario},
      {"TrackMap.ColorBy.StartDistance", "Distance From Start", ecStartDistance},
  }};
  return choices;
}

namespace {

double RawValue(const TGpsPoint& p, TElevationCode code) {
  switch (code) {
    case ecAltitude:
      return p.altitude;
    case ecVario:
      return p.calcVertSpeed;
    case ecSpeed:
      return p.calcHorizSpeed;
    case ecStartDistance:
      return p.startDistance;
  }
  return 0;
}

TUnitType UnitOf(TElevationCode code) {
  switch (code) {
    case ecAltitude:
      return utAltitude;
    case ecVario:
      return utVario;
    case ecSpeed:
      return utSpeed;
    case ecStartDistance:
      return utDistance;
  }
  return utAltitude;
}

}  // namespace

double ElevationValue(const TGpsTrack& track, int i, TElevationCode code, const TOptions& options) {
  double v = RawValue(track.Points[i], code);
  if (i == 1 && std::fabs(v - RawValue(track.Points[0], code)) < 0.01) v += 0.02;
  return options.FromBase(UnitOf(code), v);
}

TElevationSeries BuildElevationSeries(const TGpsTrack& track, TElevationCode code,
                                      const TOptions& options) {
  TElevationSeries s;
  const int n = track.Points.Count();
  s.x.reserve(std::size_t(n));
  s.y.reserve(std::size_t(n));
  s.xReach.reserve(std::size_t(n));
  double reach = -INFINITY;
  for (int i = 0; i < n; ++i) {
    const double x = DateTimeToUnix(track.Points[i].datetime);
    reach = std::max(reach, x);
    s.x.push_back(x);
    s.y.push_back(ElevationValue(track, i, code, options));
    s.xReach.push_back(reach);
  }
  return s;
}

int PointAtTime(const TElevationSeries& series, double x) {
  // The running maximum first reaches x at the first point that does.
  const auto it = std::lower_bound(series.xReach.begin(), series.xReach.end(), x);
  return it == series.xReach.end() ? -1 : int(it - series.xReach.begin());
}

TCursorReadout CursorReadout(const TGpsTrack& track, int i, const TOptions& options) {
  if (i < 0 || i >= track.Points.Count()) return {};
  const TGpsPoint& p = track.Points[i];
  return {p.TimeStr(), options.FormatSpeed(p.calcHorizSpeed), options.FormatAltitude(p.altitude),
          options.FormatVario(p.calcVertSpeed)};
}

void TElevationMarking::ShowTrack(TGpsTrack* track) {
  if (fTrack) {
    fTrack->MarkedStartPoint = fStart;
    fTrack->MarkedEndPoint = fEnd;
  }
  fTrack = track;
  fDragging = false;
  fStart = fEnd = 0;
  if (!track) return;
  const int n = track->Points.Count();
  const int start = track->MarkedStartPoint, end = track->MarkedEndPoint;
  if (start >= 0 && start < n && end >= 0 && end < n) {
    fStart = start;
    fEnd = end;
  } else {
    track->MarkedStartPoint = track->MarkedEndPoint = 0;
  }
  ApplyMarks();
}

void TElevationMarking::Forget() {
  fTrack = nullptr;
  fDragging = false;
  fStart = fEnd = 0;
}

bool TElevationMarking::ApplyMarks() {
  if (!fTrack) return false;
  const int lo = std::min(fStart, fEnd), hi = std::max(fStart, fEnd);
  bool changed = false;
  for (int i = 0; i < fTrack->Points.Count(); ++i) {
    TGpsPoint& p = fTrack->Points[i];
    const bool marked = lo < i && i < hi;
    changed = changed || p.ElevationMarked != marked;
    p.ElevationMarked = marked;
  }
  return changed;
}

bool TElevationMarking::MouseDown(int p) {
  if (!fTrack) return false;
  const bool valid = p >= 0 && p < fTrack->Points.Count();
  fDragging = valid;
  fStart = fEnd = valid ? p : 0;
  return ApplyMarks();
}

bool TElevationMarking::DragTo(int p) {
  if (!fTrack || !fDragging) return false;
  const int n = fTrack->Points.Count();
  const int end = p < 0 || p >= n ? n - 1 : p;
  if (end == fEnd) return false;
  fEnd = end;
  return ApplyMarks();
}

bool TElevationMarking::MouseUp() {
  fDragging = false;
  if (Marked()) return false;
  fStart = fEnd = 0;
  return ApplyMarks();
}

std::unique_ptr<TGpsTrack> TElevationMarking::MarkedStretch() const {
  if (!fTrack || !Marked()) return nullptr;
  auto stretch = std::make_unique<TGpsTrack>();
  stretch->Name = fTrack->Name;
  const int lo = std::min(fStart, fEnd), hi = std::max(fStart, fEnd);
  stretch->Points.Reserve(hi - lo + 1);
  for (int i = lo; i <= hi; ++i)
    stretch->Points.AddNew().Assign(fTrack->Points[i]);
  stretch->CalculateValues();
  stretch->CalculateProperties();
  return stretch;
}

std::vector<TRouteLabel> RouteLabels(const TGpsTrack& track) {
  std::vector<TRouteLabel> labels;
  if (!track.Route) return labels;
  const int n = track.Points.Count();
  for (const TGpsPoint& p : track.Route->Points)
    if (p.idx >= 0 && p.idx < n)
      labels.push_back({QString(QLatin1Char(' ') + p.name + QLatin1Char(' ')), p.idx});
  return labels;
}

std::vector<bool> LabelsBelowAxis(const std::vector<double>& x, const std::vector<double>& widths) {
  std::vector<bool> below(x.size(), false);
  for (std::size_t i = 1; i < x.size() && i < widths.size(); ++i)
    below[i] = std::fabs(x[i] - x[i - 1]) < widths[i];
  return below;
}

TPlotSpan ZoomInSpan(TPlotSpan s) {
  s.left += (s.right - s.left) / 8;
  s.right -= (s.right - s.left) / 8;
  return s;
}

TPlotSpan ZoomOutSpan(TPlotSpan s) {
  s.left -= (s.right - s.left) / 8;
  s.right += (s.right - s.left) / 8;
  return s;
}

std::vector<int> VisiblePoints(const TElevationSeries& series, double x0, double x1, int columns) {
  std::vector<int> out;
  const int n = series.Count();
  if (n == 0 || columns < 1 || !(x1 > x0)) return out;
  auto inside = [&](int i) {
    return series.x[std::size_t(i)] >= x0 && series.x[std::size_t(i)] <= x1;
  };
  int insideCount = 0;
  for (int i = 0; i < n; ++i)
    insideCount += inside(i);
  const bool all = insideCount <= 4 * columns;
  struct TColumn {
    int first = -1, low = -1, high = -1, last = -1;
  };
  std::vector<TColumn> cols(all ? 0 : std::size_t(columns));
  out.reserve(std::size_t(all ? insideCount + 2 : 4 * columns + 2));
  const double scale = columns / (x1 - x0);
  for (int i = 0; i < n; ++i) {
    const bool in = inside(i);
    // The neighbours just outside the range carry the line to the plot's edges.
    if (i > 0 && in != inside(i - 1)) out.push_back(in ? i - 1 : i);
    if (!in) continue;
    if (all) {
      out.push_back(i);
      continue;
    }
    const int c = std::clamp(int((series.x[std::size_t(i)] - x0) * scale), 0, columns - 1);
    TColumn& col = cols[std::size_t(c)];
    const double y = series.y[std::size_t(i)];
    if (col.first < 0) col.first = col.low = col.high = i;
    if (y < series.y[std::size_t(col.low)]) col.low = i;
    if (y > series.y[std::size_t(col.high)]) col.high = i;
    col.last = i;
  }
  for (const TColumn& col : cols)
    if (col.first >= 0) out.insert(out.end(), {col.first, col.low, col.high, col.last});
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}
