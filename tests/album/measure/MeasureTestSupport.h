#pragma once
// Flights for the measurement tests: fixes placed with GeographicLib along given legs, so the
// distances of the routes are known.

#include "album/common/DateTime.h"
#include "album/track/GpsTrack.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace measuretest {

struct TLatLon {
  double lat, lon;
};

// The point at distance [m] along azimuth [deg] from p.
inline TLatLon Move(TLatLon p, double azimuth, double distance) {
  TLatLon r{};
  GeographicLib::Geodesic::WGS84().Direct(p.lat, p.lon, azimuth, distance, r.lat, r.lon);
  return r;
}

// Ellipsoidal distance [m].
inline double Distance(TLatLon a, TLatLon b) {
  double s = 0;
  GeographicLib::Geodesic::WGS84().Inverse(a.lat, a.lon, b.lat, b.lon, s);
  return s;
}

// Builds a track one fix every `seconds`; legs run along geodesics with a fix every `step` metres
// (the corners themselves are fixes).
class TFlightBuilder {
 public:
  explicit TFlightBuilder(TLatLon start, double step = 100, quint32 seconds = 1)
      : fStep(step), fSeconds(seconds) {
    Fix(start);
  }

  TFlightBuilder& To(TLatLon target) {
    const GeographicLib::GeodesicLine line =
        GeographicLib::Geodesic::WGS84().InverseLine(fLast.lat, fLast.lon, target.lat, target.lon);
    const int count = std::max(1, int(std::ceil(line.Distance() / fStep - 1e-6)));
    for (int i = 1; i < count; ++i) {
      TLatLon p{};
      line.Position(line.Distance() * i / count, p.lat, p.lon);
      Fix(p);
    }
    Fix(target);
    return *this;
  }
  // The same position again (a fix of a standing or circling pilot).
  TFlightBuilder& Repeat(int count) {
    for (int i = 0; i < count; ++i)
      Fix(fLast);
    return *this;
  }
  int Count() const { return track->Points.Count(); }
  TLatLon Last() const { return fLast; }

  // Values computed and the whole track taken as the flown part.
  std::unique_ptr<TGpsTrack> Take() {
    track->CalculateValues();
    track->CalculateProperties();
    track->RouteStartIdx = 0;
    track->RouteEndIdx = track->Points.Count() - 1;
    return std::move(track);
  }

  std::unique_ptr<TGpsTrack> track = std::make_unique<TGpsTrack>();

 private:
  void Fix(TLatLon p) {
    auto point = std::make_unique<TGpsPoint>();
    point->latitude = p.lat;
    point->longitude = p.lon;
    point->altitude = 1000;
    point->time = fTime;
    point->datetime = UnixToDateTime(fTime);
    fTime += fSeconds;
    track->Points.Add(std::move(point));
    fLast = p;
  }

  double fStep;
  quint32 fSeconds;
  quint32 fTime = 1560000000;
  TLatLon fLast{};
};

// A route of copies of the given positions (idx -1: not taken from a track).
inline std::unique_ptr<TGpsTrack> MakeRoute(const std::vector<TLatLon>& points) {
  auto route = std::make_unique<TGpsTrack>();
  for (const TLatLon& p : points) {
    auto point = std::make_unique<TGpsPoint>();
    point->latitude = p.lat;
    point->longitude = p.lon;
    point->idx = -1;
    route->Points.Add(std::move(point));
  }
  route->CalculatePointsXY();
  route->CalculateDistToPrev();
  return route;
}

// The corners of an equilateral-ish triangle: from a, side ab along azimuth [deg], then the
// third corner from the two side lengths bc and ca (to the right of a->b).
inline std::vector<TLatLon> Triangle(TLatLon a, double azimuth, double ab, double bc, double ca) {
  const TLatLon b = Move(a, azimuth, ab);
  // Angle at a from the law of cosines.
  const double angle =
      std::acos((ab * ab + ca * ca - bc * bc) / (2 * ab * ca)) * 180 / std::numbers::pi;
  const TLatLon c = Move(a, azimuth + angle, ca);
  return {a, b, c};
}

}  // namespace measuretest
