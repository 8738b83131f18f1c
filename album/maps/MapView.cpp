/*
 * Converts between screen pixels, normalised map coordinates and longitude/latitude for a view
 * centred on BaseX, BaseY, with Zoom pixels per normalised unit, a vertical factor ZoomXY, and
 * size W by H. It also derives power-of-two zoom steps, fitting a box, panning, drag-zooming, the
 * map area to request and a scale bar. Fit and DragZoom pass their new zoom through LimitZoom.
 */
#include "album/maps/MapView.h"

#include "album/track/Geodesy.h"
#include "album/track/MapProjection.h"

#include <algorithm>
#include <cmath>

namespace maps {

double LimitZoom(double zoom) {
  // NaN and infinities fall back to the minimum zoom.
  if (!std::isfinite(zoom)) return kMinViewZoom;
  return std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
}

double ZoomInStep(double zoom) {
  // Steps are kMinViewZoom times powers of two; this gives the first step strictly above zoom,
  // e.g. 3 times the minimum gives 4 times.
  for (double z = kMinViewZoom; z <= kMaxViewZoom; z *= 2)
    if (z > zoom) return z;
  return kMaxViewZoom;
}

double ZoomOutStep(double zoom) {
  for (double z = kMaxViewZoom; z >= kMinViewZoom; z /= 2)
    if (z < zoom) return z;
  return kMinViewZoom;
}

int TMapView::x2scrX(double x) const {
  // x equal to BaseX lands on the screen's centre, W / 2.
  return int(std::lround((x - BaseX) * Zoom + W / 2.0));
}

int TMapView::y2scrY(double y) const {
  return int(std::lround((y - BaseY) * Zoom * ZoomXY + H / 2.0));
}

double TMapView::scrX2x(double X) const { return (X - W / 2.0) / Zoom + BaseX; }

double TMapView::scrY2y(double Y) const { return (Y - H / 2.0) / (Zoom * ZoomXY) + BaseY; }

QPoint TMapView::LonLat2ScrXY(double lon, double lat) const {
  return {x2scrX(LonToX(lon)), y2scrY(LatToY(lat))};
}

bool TMapView::ScrXY2LonLat(double X, double Y, double& lon, double& lat) const {
  const double x = scrX2x(X), y = scrY2y(Y);
  // The negated test also rejects NaN; on failure lon and lat are left untouched.
  if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) return false;
  lon = XToLon(x);
  lat = YToLat(y);
  return true;
}

double TMapView::BaseLon() const { return XToLon(BaseX); }
double TMapView::BaseLat() const { return YToLat(BaseY); }

void TMapView::SetBase(double lon, double lat) {
  if (!std::isfinite(lon) || !std::isfinite(lat)) return;
  BaseX = LonToX(std::clamp(lon, -180.0, 180.0));
  // Longitude is clamped to ±180° and latitude to ±85°.
  BaseY = LatToY(std::clamp(lat, -85.0, 85.0));
}

void TMapView::Fit(double minLon, double minLat, double maxLon, double maxLat) {
  const double dx = std::fabs(LonToX(maxLon) - LonToX(minLon));
  const double dy = std::fabs(LatToY(maxLat) - LatToY(minLat));
  // A 10-pixel margin per side, never under 1 pixel, and the factor 0.9 add room; when both
  // extents are below 1e-9 the zoom stays and only the centre moves.
  const double w = std::max(1, W - 20), h = std::max(1, H - 20);
  if (dx > 1e-9 && dy > 1e-9)
    Zoom = 0.9 * std::min(w / dx, h / dy);
  else if (dx > 1e-9)
    Zoom = 0.9 * w / dx;
  else if (dy > 1e-9)
    Zoom = 0.9 * h / dy;
  Zoom = LimitZoom(Zoom);
  SetBase((minLon + maxLon) / 2, (minLat + maxLat) / 2);
}

void TMapView::Pan(double pressBaseLon, double pressBaseLat, double pressZoom, int pressX,
                   int pressY, int X, int Y) {
  // The press's centre moved by the mouse's way in normalised coordinates, back to degrees.
  const double x = LonToX(pressBaseLon) - (X - pressX) / pressZoom;
  const double y = LatToY(pressBaseLat) - (Y - pressY) / (pressZoom * ZoomXY);
  SetBase(XToLon(x), YToLat(std::clamp(y, -1.0, 2.0)));
}

void TMapView::DragZoom(double pressZoom, int dy) {
  // Dragging down by dy = 200 with H = 380 gives a = 0.5 and doubles the zoom; -200 halves it. The
  // clamp keeps 1 - a above zero.
  const double a = std::clamp(double(dy) / (H + 20), -0.99999, 0.99999);
  Zoom = LimitZoom(a > 0 ? pressZoom / (1 - a) : (1 + a) * pressZoom);
}

TMapRequestRect TMapView::MapRequest() const {
  TMapRequestRect r;
  if (W <= 0 || H <= 0) return r;
  double x0 = scrX2x(0), y0 = scrY2y(0), x1 = scrX2x(W), y1 = scrY2y(H);
  const double cx0 = std::clamp(x0, 0.0, 1.0), cy0 = std::clamp(y0, 0.0, 1.0);
  const double cx1 = std::clamp(x1, 0.0, 1.0), cy1 = std::clamp(y1, 0.0, 1.0);
  // When the view reaches past the map, only the part inside it is requested, with its pixel size;
  // otherwise the whole view is.
  if (cx0 != x0 || cy0 != y0 || cx1 != x1 || cy1 != y1) {
    r.width = x2scrX(cx1) - x2scrX(cx0);
    r.height = y2scrY(cy1) - y2scrY(cy0);
  } else {
    r.width = W;
    r.height = H;
  }
  r.lon0 = XToLon(cx0);
  r.lat0 = YToLat(cy0);
  r.lon1 = XToLon(cx1);
  r.lat1 = YToLat(cy1);
  r.valid = r.width > 0 && r.height > 0;
  return r;
}

TScaleSign TMapView::ScaleSign() const {
  TScaleSign s;
  double lon0, lat0, lon1, lat1;
  // A 200-pixel test span centred horizontally, 20 pixels above the bottom edge.
  const int left = W / 2 - 100, right = W / 2 + 100, y = H - 20;
  if (!ScrXY2LonLat(left, y, lon0, lat0) || !ScrXY2LonLat(right, y, lon1, lat1)) return s;
  const double d = CalcDistanceLL(DefaultDatum(), lat1, lon1, lat0, lon0).Distance;
  if (!(d > 0)) return s;
  double best = kScaleValues[0];
  for (double v : kScaleValues)
    if (std::fabs(std::trunc(v - d)) < std::fabs(std::trunc(best - d))) best = v;
  s.visible = true;
  s.value = best;
  s.left = left;
  // If 200 pixels span 1800 distance units and best is 2000, the bar is 2000 * 200 / 1800 ≈ 222
  // pixels long.
  s.pixels = int(std::lround(best * 200 / d));
  s.y = y;
  return s;
}

}  // namespace maps
