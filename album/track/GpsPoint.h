#pragma once
// One point of a track or a route (waypoints derive from it).

#include "album/common/DateTime.h"
#include "album/common/ObjectList.h"

#include <QString>
#include <QtGlobal>

#include <array>

// A drawing colour, 32-bit RGB value.
using TColor = quint32;

// Phase of a trip or flight a point belongs to (set by TGpsTrack::DetectPointTypes).
enum TPointType : int {
  ptNone,
  ptStopped,
  ptTowing,
  ptStart,
  ptThermal,
  ptTransition,
  ptLanding,
};

// Number of earlier points linGlideAngle and linDist look back to.
constexpr int LinPoints = 10;

class TGpsPoint {
 public:
  TGpsPoint() = default;
  virtual ~TGpsPoint() = default;
  // Points are copied field by field with Assign, which leaves some fields out.
  TGpsPoint(const TGpsPoint&) = delete;
  TGpsPoint& operator=(const TGpsPoint&) = delete;

  // Copies name, position, altitudes, times, dpth, distance, ptType, calcAltitude, calcVertSpeed,
  // calcHorizSpeed, heading, gliderBank, calcX, calcY, NewTrackPoint, ElevationMarked, color,
  // impossible and idx; not linGlideAngle, linDist, startDistance, calcDistToPrev,
  // distanceToPrev or tilt.
  virtual void Assign(const TGpsPoint& source);

  // calcX, calcY from the position.
  void CalcXY();
  // Time of day of `time` as "hh:mm:ss".
  QString TimeStr() const;
  // `datetime` as "yyyy-mm-ddThh:nn:ssZ", milliseconds dropped.
  QString GetGPXTime() const;

  QString name;              // route points: "S", "F" or their ordinal; waypoints: their name
  double longitude = 0;      // [deg]
  double latitude = 0;       // [deg]
  float altitude = 0;        // [m] as read from the file
  double pressAltitude = 0;  // [m]
  quint32 time = 0;          // [s] since 1970-01-01 00:00:00; 0 when the file gives none
  TDateTime datetime = 0;    // the same instant as time
  // [i] for i = 1..LinPoints (entry 0 unused): angle [rad] of the straight line from the point
  // i places earlier to this one, positive when climbing, and its length [m].
  std::array<double, LinPoints + 1> linGlideAngle{};
  std::array<double, LinPoints + 1> linDist{};
  double startDistance = 0;  // [m] from the first point of the track
  float dpth = 0;            // route points: 1 when the leg condition holds here, else 0
  float distance = 0;        // route points: a leg length [m]
  TPointType ptType = ptNone;
  double calcAltitude = 0;    // [m] de-quantised altitude
  double calcVertSpeed = 0;   // [m/s]
  double calcHorizSpeed = 0;  // [m/s] toward the next point
  double calcDistToPrev = 0;  // [m] from the previous point, computed with the values
  double heading = 0;         // [rad] azimuth of the segment from the previous point
  double distanceToPrev = 0;  // [m] from the previous point
  double gliderBank = 0;      // [rad] simulated bank of the replay
  double tilt = 0;            // [rad] tilt of the replay
  double calcX = 0;           // normalised map x
  double calcY = 0;           // normalised map y
  bool NewTrackPoint = false;
  bool ElevationMarked = false;  // inside the user-marked stretch of the track
  // A fix its neighbours prove impossible (set with the values, platform::ImpossibleFixes):
  // reaching it and leaving it needs a speed nothing that logs a track has, as a fix at 0 N 0 E
  // in the middle of a flight.
  // The track keeps it; it is never a point of a measured route nor counts in the extremes.
  bool impossible = false;
  TColor color = 0;
  int idx = 0;  // index in the list the point was taken from (areas and routes)
};

// A list of points. A track's list owns its points; lists of measurement areas only refer.
class TGpsPointList : public TObjectList<TGpsPoint> {
 public:
  using TObjectList<TGpsPoint>::TObjectList;
};
