#include "devtool/commands/RotateTrack.h"

#include "devtool/core/Semicircles.h"
#include "devtool/waypoints/PositionText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Vector = std::array<double, 3>;

Vector ToVector(double latitude, double longitude) {
  return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude),
          std::sin(latitude)};
}

// About z by a (counter-clockwise seen from the north pole).
Vector TurnZ(const Vector& v, double a) {
  return {v[0] * std::cos(a) - v[1] * std::sin(a), v[0] * std::sin(a) + v[1] * std::cos(a), v[2]};
}
// About y by a: takes the x axis toward z for negative a.
Vector TurnY(const Vector& v, double a) {
  return {v[0] * std::cos(a) + v[2] * std::sin(a), v[1], -v[0] * std::sin(a) + v[2] * std::cos(a)};
}
// About x by a: takes the y axis toward z.
Vector TurnX(const Vector& v, double a) {
  return {v[0], v[1] * std::cos(a) - v[2] * std::sin(a), v[1] * std::sin(a) + v[2] * std::cos(a)};
}

}  // namespace

TrackPoints RotateTrack(std::span<const TrackPointRecord> points, double startLatitude,
                        double startLongitude, double endLatitude, double endLongitude) {
  // First the start onto (0, 0): its longitude to 0, then its latitude to 0.
  auto first = [&](const Vector& v) { return TurnY(TurnZ(v, -startLongitude), startLatitude); };
  const Vector end = first(ToVector(endLatitude, endLongitude));
  // Then the end onto the equator, east of the start.
  const double roll = std::hypot(end[1], end[2]) > 1e-15 ? -std::atan2(end[2], end[1]) : 0;
  TrackPoints rotated(points.begin(), points.end());
  for (TrackPointRecord& p : rotated) {
    const Vector v = TurnX(
        first(ToVector(SemicirclesToRadians(p.latitude), SemicirclesToRadians(p.longitude))), roll);
    p.latitude = RadiansToSemicircles(std::asin(std::max(-1.0, std::min(1.0, v[2]))));
    p.longitude = RadiansToSemicircles(std::atan2(v[1], v[0]));
  }
  return rotated;
}

std::string RotateTrackFromTexts(std::span<const TrackPointRecord> points, const RotateTexts& t,
                                 TrackPoints& rotated, std::string& caption) {
  const std::pair<const std::string*, const char*> fields[] = {
      {&t.startLatitude, "Start latitude"},
      {&t.startLongitude, "Start longitude"},
      {&t.endLatitude, "End latitude"},
      {&t.endLongitude, "End longitude"}};
  double values[4] = {};
  for (int i = 0; i < 4; ++i) {
    caption = fields[i].second;
    const std::string& text = *fields[i].first;
    if (text.find_first_not_of(" \t") == std::string::npos) return "Missing input";
    const Axis axis = i % 2 == 0 ? Axis::Latitude : Axis::Longitude;
    const auto value = ParsePositionText(text, axis);
    if (!value) return axis == Axis::Latitude ? "Bad latitude input" : "Bad longitude input";
    values[i] = *value;
  }
  caption.clear();
  rotated = RotateTrack(points, values[0], values[1], values[2], values[3]);
  return {};
}
