#pragma once
// The map view's geometry without widgets: the centre (base) and zoom, the transforms between
// screen pixels, normalised map coordinates and degrees, the zoom table and its steps, fitting
// a box, panning with its limits, the map rectangle to request from the tile manager and the
// scale sign.

#include <QPoint>

namespace maps {

// Zoom [px per unit of normalised coordinate, the world's width in pixels]: 256 * 2^z.
constexpr double kMinViewZoom = 256;       // z = 0
constexpr double kMaxViewZoom = 67108864;  // z = 18
double LimitZoom(double zoom);
// The first table value above zoom / the last one below it, limited to the view's range.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

// Scale sign values [m].
constexpr double kScaleValues[] = {10,    20,    50,    100,    200,    500,    1000,   2000,
                                   3000,  4000,  5000,  10000,  20000,  30000,  40000,  50000,
                                   60000, 80000, 100000, 200000, 500000, 1000000};

// A rectangle of the map in degrees and the pixel size it is wanted in.
struct TMapRequestRect {
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;  // north-west and south-east corners
  int width = 0, height = 0;
  bool valid = false;  // false for an empty panel
};

struct TScaleSign {
  bool visible = false;
  double value = 0;  // [m] shown
  int left = 0;      // X of the bracket's left end
  int pixels = 0;    // the bracket's width
  int y = 0;         // its top
};

class TMapView {
 public:
  // Panel size [px].
  int W = 0, H = 0;
  double Zoom = kMinViewZoom;
  double BaseX = 0.5, BaseY = 0.5;  // normalised coordinates of the panel's centre
  double ZoomXY = 1.0;              // vertical scale factor

  int x2scrX(double x) const;
  int y2scrY(double y) const;
  double scrX2x(double X) const;
  double scrY2y(double Y) const;
  QPoint LonLat2ScrXY(double lon, double lat) const;
  // False when the point lies outside the world ([0, 1] in either axis).
  bool ScrXY2LonLat(double X, double Y, double& lon, double& lat) const;

  double BaseLon() const;
  double BaseLat() const;
  // Moves the centre to the position, longitude limited to [-180, 180], latitude to [-85, 85].
  void SetBase(double lon, double lat);
  // Centre and zoom that show the box [deg] with a margin: 0.9 * min((W - 20) / dx,
  // (H - 20) / dy) over its extent in normalised coordinates; a box without extent in one axis
  // is fitted by the other, a point keeps the zoom. The zoom stays inside the table.
  void Fit(double minLon, double minLat, double maxLon, double maxLat);
  // Pan: the centre of the press moved by the mouse's way from (pressX, pressY) to (X, Y).
  void Pan(double pressBaseLon, double pressBaseLat, double pressZoom, int pressX, int pressY,
           int X, int Y);
  // Right-button drag zoom from the press zoom, by the vertical way dy [px].
  void DragZoom(double pressZoom, int dy);

  // The panel's rectangle clamped to the world and its size on screen.
  TMapRequestRect MapRequest() const;
  // The scale bracket over 200 pixels at the bottom of the panel.
  TScaleSign ScaleSign() const;
};

}  // namespace maps
