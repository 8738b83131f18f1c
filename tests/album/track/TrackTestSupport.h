#pragma once
// Building tracks for the tests: fixes one second apart, placed with GeographicLib so that the
// distances between them are known.

#include "album/common/DateTime.h"
#include "album/track/GpsTrack.h"

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <memory>

namespace tracktest {

inline TGpsPoint& AddFix(TGpsTrack& track, double lat, double lon, double alt, quint32 time) {
  auto point = std::make_unique<TGpsPoint>();
  point->latitude = lat;
  point->longitude = lon;
  point->altitude = static_cast<float>(alt);
  point->time = time;
  point->datetime = UnixToDateTime(time);
  TGpsPoint& added = *point;
  track.Points.Add(std::move(point));
  return added;
}

// Appends fixes, one a second, to the end of a track: seconds of steady movement at speed
// [m/s] along heading [deg] with climb [m/s]; altitudes are whole metres as GPS units give them.
class TPath {
 public:
  TPath(TGpsTrack& track, double lat, double lon, double alt, quint32 time)
      : fTrack(track), fLat(lat), fLon(lon), fAlt(alt), fTime(time) {
    AddFix(fTrack, fLat, fLon, std::floor(fAlt), fTime);
  }
  TPath& Move(int seconds, double speed, double heading, double climb = 0) {
    for (int s = 0; s < seconds; ++s) {
      GeographicLib::Geodesic::WGS84().Direct(fLat, fLon, heading, speed, fLat, fLon);
      fAlt += climb;
      ++fTime;
      AddFix(fTrack, fLat, fLon, std::floor(fAlt), fTime);
    }
    return *this;
  }
  TPath& Stand(int seconds) { return Move(seconds, 0, 0); }
  // A steady turn: heading changes by turnRate [deg/s].
  TPath& Turn(int seconds, double speed, double heading, double turnRate, double climb = 0) {
    for (int s = 0; s < seconds; ++s)
      Move(1, speed, heading + s * turnRate, climb);
    return *this;
  }
  quint32 Time() const { return fTime; }

 private:
  TGpsTrack& fTrack;
  double fLat, fLon, fAlt;
  quint32 fTime;
};

// Every value the album shows of the points and the track is a finite number.
inline void ExpectAllFinite(const TGpsTrack& track) {
  for (int k = 0; k < track.Points.Count(); ++k) {
    const TGpsPoint& p = track.Points[k];
    SCOPED_TRACE(testing::Message() << "point " << k);
    for (double v : {p.calcAltitude, p.calcVertSpeed, p.calcHorizSpeed, p.calcDistToPrev, p.heading,
                     p.distanceToPrev, p.gliderBank, p.calcX, p.calcY, p.startDistance})
      EXPECT_TRUE(std::isfinite(v)) << v;
    for (int i = 1; i <= LinPoints; ++i) {
      EXPECT_TRUE(std::isfinite(p.linGlideAngle[static_cast<std::size_t>(i)]));
      EXPECT_TRUE(std::isfinite(p.linDist[static_cast<std::size_t>(i)]));
    }
  }
  for (double v :
       {track.StartTime,      track.Duration,       track.MinVario,    track.MaxVario,
        track.AvgVario,       track.MinSpeed,       track.MaxSpeed,    track.AvgSpeed,
        track.LinearSpeed,    track.StartHeight,    track.AboveStart,  track.Accumulated,
        track.MinHeight,      track.MaxHeight,      track.HeightDiff,  track.ProjectedDistance,
        track.LinearDistance, track.ProjectedGlide, track.LinearGlide, track.MinLon,
        track.MaxLon,         track.MinLat,         track.MaxLat,      track.AvgDistanceToPrev})
    EXPECT_TRUE(std::isfinite(v)) << v;
}

// The calling order of every loader.
inline void Compute(TGpsTrack& track, bool airProject = true) {
  track.CalculateValues();
  track.CalculateProperties();
  track.DetectPointTypes(airProject);
}

}  // namespace tracktest
