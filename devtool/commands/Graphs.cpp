#include "devtool/commands/Graphs.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* pattern, auto... values) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

std::string Clock(GpsTime time) {
  const CalendarTime t = GpsTimeToCalendar(time);
  return Format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

double Altitude(const TrackPointRecord& p, bool pressure) {
  return pressure ? p.pressureAltitude : p.gpsAltitude / 10.0;
}

bool HasPressure(std::span<const TrackPointRecord> points) {
  return std::any_of(points.begin(), points.end(),
                     [](const TrackPointRecord& p) { return p.pressureAltitude != 0; });
}

// The range a series is drawn over.
void DrawRange(const GraphSeries& s, double& maximum, double& minimum) {
  maximum = s.maximum;
  minimum = s.minimum;
  if (maximum - minimum <= 0) {
    maximum += 0.05;
    minimum -= 0.05;
  }
}

}  // namespace

int RoundGraph(double x) {
  return static_cast<int>(x + 0.5);
}

std::string BuildGraphSeries(std::span<const TrackPointRecord> points, GraphKind kind,
                             const GraphIntervals& intervals, GraphSeries& series) {
  const int interval = kind == GraphKind::Vario ? intervals.vario : intervals.glide;
  GraphSeries s;
  s.t0 = points.empty() ? 0 : points.front().time;
  const std::int64_t span =
      points.empty() ? 0 : static_cast<std::int64_t>(points.back().time) - s.t0;
  if (span <= interval)
    return Format(kind == GraphKind::Vario ? "Flight time less than the climb rate interval (%d s)"
                                           : "Flight time less than the glide rate interval (%d s)",
                  interval);
  s.duration = static_cast<int>(span);
  const bool pressure = HasPressure(points);
  std::vector<double> altitude(static_cast<std::size_t>(s.duration) + 1);
  std::vector<double> distance(altitude.size());
  altitude[0] = Altitude(points[0], pressure);
  std::size_t at = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const std::uint32_t dt = points[k].time - points[k - 1].time;  // unsigned, as stored
    if (dt == 0 || dt > static_cast<std::uint32_t>(s.duration) ||
        at + dt > static_cast<std::size_t>(s.duration))
      return "Time error";
    const double a0 = Altitude(points[k - 1], pressure), a1 = Altitude(points[k], pressure);
    const double d0 = distance[at];
    const double leg = EllipsoidDistance(points[k - 1], points[k]);
    for (std::uint32_t i = 1; i <= dt; ++i) {
      const double f = static_cast<double>(i) / dt;
      altitude[at + i] = a0 + (a1 - a0) * f;
      distance[at + i] = d0 + leg * f;
    }
    at += dt;
  }
  s.values.assign(altitude.size(), 0);
  for (std::size_t i = static_cast<std::size_t>(interval); i < altitude.size(); ++i) {
    if (kind == GraphKind::Vario) {
      s.values[i] = (altitude[i] - altitude[i - interval]) / interval;
    } else {
      const double flown = distance[i] - distance[i - interval];
      s.values[i] = flown == 0 ? 0 : (altitude[i] - altitude[i - interval]) / flown;
    }
  }
  s.maximumTime = s.minimumTime = s.t0;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (s.values[i] > s.maximum) {
      s.maximum = s.values[i];
      s.maximumTime = s.t0 + static_cast<GpsTime>(i);
    }
    if (s.values[i] < s.minimum) {
      s.minimum = s.values[i];
      s.minimumTime = s.t0 + static_cast<GpsTime>(i);
    }
  }
  if (kind == GraphKind::Vario && s.maximum - s.minimum < 0.1) {
    s.maximum += 0.05;
    s.minimum -= 0.05;
  }
  series = std::move(s);
  return {};
}

std::string BuildPolarPoints(std::span<const TrackPointRecord> points,
                             const GraphIntervals& intervals, std::vector<PolarPoint>& polar) {
  const int k = intervals.polar;
  if (static_cast<int>(points.size()) <= k)
    return Format("Position count less than the polar interval (%d)", k);
  const bool pressure = HasPressure(points);
  polar.clear();
  for (std::size_t g = static_cast<std::size_t>(k); g < points.size(); ++g) {
    const TrackPointRecord& a = points[g - k];
    const TrackPointRecord& b = points[g];
    const double dt = static_cast<double>(b.time) - a.time;
    if (dt == 0) continue;
    polar.push_back(
        {EllipsoidDistance(a, b) / dt * 3.6, (Altitude(b, pressure) - Altitude(a, pressure)) / dt});
  }
  return {};
}

namespace {

GraphFrame BaseFrame(int width, int height) {
  GraphFrame f;
  f.width = width;
  f.height = height;
  const int w1 = width - 1, h1 = height - 1;
  f.plotWidth = w1 >= 200 && h1 >= 200 ? RoundGraph(0.9 * w1) : 0;
  f.plotHeight = RoundGraph(0.9 * h1);
  f.x0 = RoundGraph(0.05 * w1);
  return f;
}

}  // namespace

GraphFrame SeriesFrame(int width, int height, const GraphSeries& series) {
  GraphFrame f = BaseFrame(width, height);
  double maximum = 0, minimum = 0;
  DrawRange(series, maximum, minimum);
  f.scale = f.plotHeight / (maximum - minimum);
  f.y0 = RoundGraph((0.9 * maximum / (maximum - minimum) + 0.05) * (height - 1));
  return f;
}

GraphFrame PolarFrame(int width, int height) {
  GraphFrame f = BaseFrame(width, height);
  f.y0 = height / 2;
  f.scale = f.plotHeight / 8.0;
  return f;
}

GraphPicture DrawSeries(const GraphFrame& f, const GraphSeries& s, GraphKind kind) {
  GraphPicture pic;
  const int bottom = f.height - 1;
  pic.axes.push_back({{f.x0, f.y0}, {f.x0 + f.plotWidth, f.y0}});
  pic.axes.push_back({{f.x0, 0}, {f.x0, bottom}});
  for (int k = 1; k <= 99; ++k) {
    const int y = f.y0 - RoundGraph(k * f.scale);
    if (y < 0) break;
    pic.axes.push_back({{f.x0 - 10, y}, {f.x0, y}});
  }
  for (int k = -1; k >= -99; --k) {
    const int y = f.y0 - RoundGraph(k * f.scale);
    if (y > bottom) break;
    pic.axes.push_back({{f.x0 - 10, y}, {f.x0, y}});
  }
  pic.labels.push_back(Format("%s:  %.2f (max)", Clock(s.maximumTime).c_str(), s.maximum));
  pic.labels.push_back(Format("%s:  %.2f (min)", Clock(s.minimumTime).c_str(), s.minimum));
  (void)kind;
  if (f.plotWidth <= 0 || s.values.empty()) return pic;
  GraphPixel last{f.x0, f.y0};
  const int d = s.duration;
  int previous = 0;
  for (int j = 1; j <= f.plotWidth; ++j) {
    const int o = std::min(d, RoundGraph(static_cast<double>(j) * d / f.plotWidth));
    double value = s.values[o];
    if (f.plotWidth < d) {
      value = s.values[std::min(o, previous + 1)];
      for (int i = previous + 1; i <= o; ++i)
        value = std::max(value, s.values[i]);
    } else if (o == previous && j != f.plotWidth) {
      continue;
    }
    const GraphPixel next{f.x0 + j, f.y0 - RoundGraph(value * f.scale)};
    pic.curve.push_back({last, next});
    last = next;
    previous = o;
  }
  return pic;
}

GraphPicture DrawPolar(const GraphFrame& f, const std::vector<PolarPoint>& polar) {
  GraphPicture pic;
  pic.axes.push_back({{f.x0, f.y0}, {f.x0 + f.plotWidth, f.y0}});
  pic.axes.push_back({{f.x0, 0}, {f.x0, f.height - 1}});
  for (int v = 10; v <= 70; v += 10) {
    const int x = f.x0 + RoundGraph(v * f.plotWidth / 70.0);
    pic.axes.push_back({{x, f.y0 - 10}, {x, f.y0 + 10}});
  }
  for (int m = -4; m <= 4; ++m) {
    const int y = f.y0 - RoundGraph(m * f.scale);
    pic.axes.push_back({{f.x0 - 10, y}, {f.x0, y}});
  }
  if (f.plotWidth <= 0) return pic;
  for (const PolarPoint& p : polar)
    if (p.speed <= 70 && p.vario >= -4 && p.vario <= 4)
      pic.points.push_back(
          {f.x0 + RoundGraph(p.speed * f.plotWidth / 70), f.y0 - RoundGraph(p.vario * f.scale)});
  return pic;
}

std::string SeriesReadout(const GraphFrame& f, const GraphSeries& s, GraphKind kind, int x, int y) {
  int second = 0;
  if (x > f.x0 && f.plotWidth > 0)
    second =
        std::min(s.duration, RoundGraph(static_cast<double>(x - f.x0) * s.duration / f.plotWidth));
  const double value = s.values.empty() ? 0 : s.values[second];
  const double atCursor = f.scale == 0 ? 0 : (f.y0 - y) / f.scale;
  return Format(kind == GraphKind::Vario ? "%s   %.2f m/s  (%.2f)" : "%s   %.2f  (%.2f)",
                Clock(s.t0 + static_cast<GpsTime>(second)).c_str(), value, atCursor);
}

std::string PolarReadout(const GraphFrame& f, int x, int y) {
  const double speed = f.plotWidth > 0 ? (x - f.x0) * 70.0 / f.plotWidth : 0;
  const double vario = f.scale == 0 ? 0 : (f.y0 - y) / f.scale;
  return Format("%.2f Km/h,  %.2f m/s", speed, vario);
}

std::vector<GraphPixel> TrackViewPixels(std::span<const TrackPointRecord> points, int width,
                                        int height) {
  std::vector<GraphPixel> pixels;
  if (points.empty() || width < 2 || height < 2) return pixels;
  auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                      [](const TrackPointRecord& a, const TrackPointRecord& b) {
                                        return a.longitude < b.longitude;
                                      });
  const double meridian =
      (SemicirclesToRadians(lo->longitude) + SemicirclesToRadians(hi->longitude)) / 2;
  std::vector<PlanePoint> plane;
  plane.reserve(points.size());
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const TrackPointRecord& p : points) {
    plane.push_back(TransverseMercator(SemicirclesToRadians(p.latitude),
                                       SemicirclesToRadians(p.longitude), meridian));
    xmin = std::min(xmin, plane.back().x);
    xmax = std::max(xmax, plane.back().x);
    ymin = std::min(ymin, plane.back().y);
    ymax = std::max(ymax, plane.back().y);
  }
  const double xr = (xmax - xmin) * 1.1, yr = (ymax - ymin) * 1.1;
  const double xm = (xmin + xmax) / 2, ym = (ymin + ymax) / 2;
  double scale = 0;
  if (xr > 0 && yr > 0)
    scale = std::min((width - 1) / xr, (height - 1) / yr);
  else if (xr > 0)
    scale = (width - 1) / xr;
  else if (yr > 0)
    scale = (height - 1) / yr;
  for (const PlanePoint& p : plane) {
    const int col = RoundGraph((width - 1) / 2.0 + (p.x - xm) * scale);
    const int rowFromBottom = RoundGraph((height - 1) / 2.0 + (p.y - ym) * scale);
    pixels.push_back({col, height - 1 - rowFromBottom});
  }
  return pixels;
}
