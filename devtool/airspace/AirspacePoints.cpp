/*
 * Turns an airspace's segments into an ordered ring of points in degrees, and then into waypoint
 * records or a track log. Each curve is computed in the UTM plane of its centre's zone (Plane) and
 * converted back to degrees. Every point passes through Boundary, which filters, wraps and thins
 * the points. AirspaceToPoints then closes the ring and gives each point its identifier.
 */
#include "devtool/airspace/AirspacePoints.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/Semicircles.h"
#include "devtool/waypoints/Utm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

struct Degrees {
  double latitude = 0, longitude = 0;
};

// The plane of a centre's UTM zone.
struct Plane {
  explicit Plane(double latitude, double longitude)
      : zone(UtmZoneNumber(latitude, longitude)),
        centre(ToUtm(latitude * kDegree, longitude * kDegree, zone)) {}
  UtmPosition At(double latitude, double longitude) const {
    return ToUtm(latitude * kDegree, longitude * kDegree, zone);
  }
  // The position at radius [m] and math angle [rad, counter-clockwise from east] of the centre.
  Degrees Polar(double radius, double angle) const {
    UtmPosition p = centre;
    p.easting += radius * std::cos(angle);
    p.northing += radius * std::sin(angle);
    const LatLon l = FromUtm(p);
    return {l.latitude / kDegree, l.longitude / kDegree};
  }
  int zone;
  UtmPosition centre;
};

class Boundary {
 public:
  void Add(const Degrees& d) {
    // Non-finite values and latitudes beyond ±90 are dropped. Longitudes are wrapped into [-180,
    // 180], so 190 becomes -170.
    if (!std::isfinite(d.latitude) || !std::isfinite(d.longitude) || std::fabs(d.latitude) > 90)
      return;
    Degrees p = d;
    while (p.longitude > 180) p.longitude -= 360;
    while (p.longitude < -180) p.longitude += 360;
    if (!fPoints.empty() && Distance(fPoints.back(), p) < kAirspacePointSpacing) return;
    // Capacity grows by doubling, starting at 100 points.
    if (fPoints.size() == fPoints.capacity()) fPoints.reserve(std::max<std::size_t>(100, fPoints.size() * 2));
    fPoints.push_back(p);
  }
  void Close() {
    // A ring whose last point is already within the spacing of its first is not closed again.
    if (fPoints.size() >= 2 && Distance(fPoints.back(), fPoints.front()) > kAirspacePointSpacing)
      fPoints.push_back(fPoints.front());
  }
  const std::vector<Degrees>& Points() const { return fPoints; }

 private:
  static double Distance(const Degrees& a, const Degrees& b) {
    // Identical points give 0 without calling EllipsoidDistance.
    if (a.latitude == b.latitude && a.longitude == b.longitude) return 0;
    return EllipsoidDistance(a.latitude * kDegree, a.longitude * kDegree, b.latitude * kDegree,
                             b.longitude * kDegree);
  }
  std::vector<Degrees> fPoints;
};

bool FullCircle(const AirspaceSegment& s) {
  return s.type == SegmentType::Circle ||
         (s.type == SegmentType::ArcBearings && std::fabs(s.endBearing - s.startBearing) >= 360);
}

void Ring(const AirspaceSegment& s, int accuracy, Boundary& boundary) {
  const Plane plane(s.latitude, s.longitude);
  // Worked example: radius 5000 m at accuracy 50 gives sqrt(100) x 2.22 + 0.5 = 22.7, so 22 steps
  // and 23 points. The last point, at bearing 360, repeats the first, so Close adds nothing.
  const int n = std::max(1, static_cast<int>(std::sqrt(s.radius / accuracy) * 2.22 + 0.5));
  for (int i = 0; i <= n; ++i) {
    // Clockwise from north, as the bearings go.
    const double bearing = i * 360.0 / n;
    boundary.Add(plane.Polar(s.radius, (90 - bearing) * kDegree));
  }
}

// A bearing [deg] as a math angle [deg]: 90 - bearing, from 450 for bearings of 270 and more.
double BearingAngle(double bearing) {
  // The 450 keeps results in (-180, 180]. Bearing 300 gives 150 instead of -210, bearing 0 gives
  // 90, and bearing 269 gives -179.
  return bearing >= 270 ? 450 - bearing : 90 - bearing;
}

void Arc(const AirspaceSegment& s, int accuracy, Boundary& boundary) {
  const Plane plane(s.latitude, s.longitude);
  double startRadius, endRadius, startAngle, endAngle;  // [m], [deg]
  if (s.type == SegmentType::ArcPoints) {
    const UtmPosition a = plane.At(s.startLatitude, s.startLongitude);
    const UtmPosition b = plane.At(s.endLatitude, s.endLongitude);
    const double ax = a.easting - plane.centre.easting, ay = a.northing - plane.centre.northing;
    const double bx = b.easting - plane.centre.easting, by = b.northing - plane.centre.northing;
    startRadius = std::hypot(ax, ay);
    endRadius = std::hypot(bx, by);
    startAngle = std::atan2(ay, ax) / kDegree;
    endAngle = std::atan2(by, bx) / kDegree;
  } else {
    startRadius = endRadius = s.radius;
    startAngle = BearingAngle(s.startBearing);
    endAngle = BearingAngle(s.endBearing);
  }
  // Any direction other than '-' counts as clockwise.
  const bool clockwise = s.direction != '-';
  double swept = clockwise ? startAngle - endAngle : endAngle - startAngle;  // [deg]
  swept = std::fmod(swept, 360);
  // swept is the turn in the arc's own direction, reduced to [0, 360). A DA from 0 to 360 reduces
  // to 0, and the next step makes it a full turn instead.
  if (swept < 0) swept += 360;
  if (s.type == SegmentType::ArcBearings && swept == 0 && s.startBearing != s.endBearing)
    swept = 360;
  const double larger = std::max(startRadius, endRadius);
  int chords = 2;
  if (larger > 0) {
    // A chord spanning angle step lies about radius x step² / 8 from the curve, so this step keeps
    // that gap at accuracy. Worked example: radius 8000 m at accuracy 10 gives 0.1 rad, and a
    // 90-degree arc (1.571 rad) gets 15 + 1 = 16 chords, 17 points.
    const double step = std::sqrt(8.0 * accuracy / larger);  // [rad]
    chords = std::max(2, static_cast<int>(std::min(swept * kDegree / step, 1e6)) + 1);
  }
  for (int i = 0; i <= chords; ++i) {
    const double f = static_cast<double>(i) / chords;
    // Clockwise arcs subtract from startAngle because math angles run counter-clockwise. The
    // radius is interpolated so that DB arcs whose end points lie at different distances still
    // meet both ends.
    const double angle = startAngle + (clockwise ? -swept : swept) * f;
    boundary.Add(plane.Polar(startRadius + (endRadius - startRadius) * f, angle * kDegree));
  }
}

char Letter(int value) {
  // Maps any non-negative value onto A..Z, so 27 gives 'B'.
  return static_cast<char>('A' + value % 26);
}

}  // namespace

int AirspaceToPoints(const Airspace& airspace, int number, int accuracy, GpsTime now,
                     Waypoints& out) {
  out.clear();
  if (airspace.segments.empty()) return -1;
  // Clamped to 1 so that Ring's radius / accuracy never divides by zero.
  accuracy = std::max(accuracy, 1);
  Boundary boundary;
  const AirspaceSegment& first = airspace.segments.front();
  // A full circle as the first segment defines the whole airspace, and any later segments are
  // ignored.
  if (FullCircle(first)) {
    Ring(first, accuracy, boundary);
  } else {
    for (const AirspaceSegment& s : airspace.segments) {
      if (s.type == SegmentType::Point)
        boundary.Add({s.latitude, s.longitude});
      else if (s.type == SegmentType::Circle)
        Ring(s, accuracy, boundary);
      else
        Arc(s, accuracy, boundary);
    }
  }
  boundary.Close();
  const std::vector<Degrees>& points = boundary.Points();
  if (points.size() < 2) return -1;
  out.reserve(points.size());
  const std::string comment = airspace.name.substr(0, kWaypointCommentMax);
  for (std::size_t i = 0; i < points.size(); ++i) {
    WaypointRecord w;
    w.latitude = DegreesToSemicircles(points[i].latitude);
    w.longitude = DegreesToSemicircles(points[i].longitude);
    const int k = static_cast<int>(i);
    // Worked example: number 27, point 30 gives 'C', 'B', 'B', 'A', 'B', 'E', i.e. "CBBABE". Each
    // letter is taken modulo 26, so identifiers repeat after 676 airspaces or 17576 points.
    w.identifier = {'C', Letter(number / 26), Letter(number), Letter(k / 676), Letter(k / 26),
                    Letter(k)};
    w.comment = comment;
    w.time = now;
    out.push_back(std::move(w));
  }
  return static_cast<int>(out.size());
}

TrackPoints AirspaceOutline(const Waypoints& points, GpsTime start) {
  TrackPoints log;
  log.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    TrackPointRecord p;
    // Only the first point starts a segment, so the outline is drawn as one connected line.
    p.flags = i == 0 ? kPointNewSegment : 0;
    p.time = start + static_cast<GpsTime>(5 * i);
    p.latitude = points[i].latitude;
    p.longitude = points[i].longitude;
    log.push_back(p);
  }
  return log;
}
