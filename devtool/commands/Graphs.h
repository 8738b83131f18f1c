#pragma once
// The vario, glide, polar and track drawings of the selected positions as pure geometry: the
// samples, the scales and the pixel positions of curves, ticks and labels. The windows only
// paint what these give.

#include "devtool/core/TrackPoint.h"

#include <span>
#include <string>
#include <vector>

// "Set view intervals"; they last until the program ends.
struct GraphIntervals {
  int vario = 20;  // [s] "Vario interval (s)"
  int glide = 20;  // [s] "Glide interval (s)"
  int polar = 1;   // [track points] "Polar interval"
};

enum class GraphKind { Vario, Glide, Polar };

// R(x): x + 0.5 cut toward zero.
int RoundGraph(double x);

// One value a second of the selection, from its first position's time t0 over D seconds.
struct GraphSeries {
  GpsTime t0 = 0;
  int duration = 0;            // D [s]
  std::vector<double> values;  // D + 1 values
  double maximum = 0, minimum = 0;
  GpsTime maximumTime = 0, minimumTime = 0;
};

// The vario (m/s over the vario interval) or glide (altitude change per metre flown over the
// glide interval) values of points: resampled to one sample a second by linear interpolation of
// the altitude (pressure altitude when any point has one, else GPS) and of the distance flown
// (ellipsoid). Gives an empty text, or the error: "Flight time less than the climb rate interval
// (%d s)", "Flight time less than the glide rate interval (%d s)", "Time error" (two positions
// with the same time, or times going backwards).
std::string BuildGraphSeries(std::span<const TrackPointRecord> points, GraphKind kind,
                             const GraphIntervals& intervals, GraphSeries& series);

struct PolarPoint {
  double speed = 0;  // [km/h]
  double vario = 0;  // [m/s]
};
// The polar points: each position against the one polar-interval positions before it; pairs
// with the same time are skipped. Gives an empty text or "Position count less than the polar
// interval (%d)".
std::string BuildPolarPoints(std::span<const TrackPointRecord> points,
                             const GraphIntervals& intervals, std::vector<PolarPoint>& polar);

struct GraphPixel {
  int x = 0, y = 0;
  bool operator==(const GraphPixel&) const = default;
};
struct GraphLine {
  GraphPixel from, to;
};

// Where a graph goes in a client area of width x height pixels.
struct GraphFrame {
  int width = 0, height = 0;
  int plotWidth = 0;   // PW: 0 when the area is under 201 pixels either way (no curve)
  int plotHeight = 0;  // PH
  int x0 = 0;          // left edge of the plot
  int y0 = 0;          // the zero line
  double scale = 0;    // pixels per unit (vario, glide) or per m/s (polar)
};

// The frame of a vario or glide series. A series whose values are all equal has no range; it is
// drawn as if it spanned 0.1 around its value (the vario's own widening), so nothing divides by 0.
GraphFrame SeriesFrame(int width, int height, const GraphSeries& series);
GraphFrame PolarFrame(int width, int height);

// The picture of a graph: green axes and ticks, black curve lines and points, label texts.
struct GraphPicture {
  std::vector<GraphLine> axes;
  std::vector<GraphLine> curve;
  std::vector<GraphPixel> points;
  std::vector<std::string> labels;  // shown top left, one a row
};
GraphPicture DrawSeries(const GraphFrame& frame, const GraphSeries& series, GraphKind kind);
GraphPicture DrawPolar(const GraphFrame& frame, const std::vector<PolarPoint>& polar);

// The readout under the mouse at (x, y).
std::string SeriesReadout(const GraphFrame& frame, const GraphSeries& series, GraphKind kind, int x,
                          int y);
std::string PolarReadout(const GraphFrame& frame, int x, int y);

// "Show &Track": the positions projected about the middle of their longitude range, each range
// widened by 5 % on both sides, one scale for both axes; pixel rows counted from the top.
std::vector<GraphPixel> TrackViewPixels(std::span<const TrackPointRecord> points, int width,
                                        int height);
