#pragma once
// A track (the points of one trip or flight in time order) or a route attached to a track.

#include "album/common/DateTime.h"
#include "album/common/RouteType.h"
#include "album/track/GpsPoint.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class TGPSWayPointList;

// Standing speeds [m/s] of the phase detection: below them a point counts as not moving.
constexpr double AirStandingSpeed = 3;
constexpr double GroundStandingSpeed = 1;

namespace pugi {
class xml_node;
}
class IProgress;

class TGpsTrack {
 public:
  TGpsTrack();
  ~TGpsTrack();
  TGpsTrack(const TGpsTrack&) = delete;
  TGpsTrack& operator=(const TGpsTrack&) = delete;

  // Appends copies (TGpsPoint::Assign) of all points of track.
  void addTrack(const TGpsTrack& track);
  // CalcXY on every point.
  void CalculatePointsXY();
  // Name := the first point's datetime as "yyyy_mm_dd__hh_nn"; a track without points keeps it.
  void GenerateNameFromDate();

  // heading and distanceToPrev of every point, ProjectedDistance and AvgDistanceToPrev (the
  // typical spacing: the mean middle of the 10 m bins the spacings fall into, 1000 m and more
  // counting as one bin).
  void CalculateDistToPrev();
  // Every per-point value: map coordinates and CalculateDistToPrev first, then calcAltitude,
  // startDistance, gliderBank, linGlideAngle, linDist, calcVertSpeed, calcHorizSpeed and
  // calcDistToPrev. A time that runs backwards counts as no time passed.
  void CalculateValues();
  // The track-wide values from the per-point ones (CalculateValues has run). Without points
  // only the times, extremes, sums, averages and the box are reset to 0.
  void CalculateProperties();
  // Phases of the points (ptType) and RouteStartIdx, RouteEndIdx, from the per-point values.
  // airProject chooses the standing speed (AirStandingSpeed or GroundStandingSpeed).
  void DetectPointTypes(bool airProject);

  // GPX (GpxFile.cpp). LoadFromXML reads a "trk" element: its name and the points of its first
  // "trkseg", reporting progress every 200 points as the share read [%] of a run of 100 steps
  // the caller started; a coordinate, altitude or time that is no
  // number throws EConvertError naming the point. SaveToXML fills a "trk" element; SaveToFile
  // writes a whole GPX 1.0 file (UTF-8), giving false with error set when it cannot.
  void LoadFromXML(pugi::xml_node trk, IProgress& progress);
  void LoadFromXML(pugi::xml_node trk);
  void SaveToXML(pugi::xml_node trk) const;
  bool SaveToFile(const QString& fileName, QString* error = nullptr) const;
  // SaveToFile into trackFolder (made when missing) as Name + ".gpx".
  bool SaveToFileEx(const QString& trackFolder, QString* error = nullptr) const;

  QString Name;  // the GPX file name without extension for a project track
  QString Lbl;   // label shown with the track
  int IconID = 0;
  TColor IconColor = 0;
  TGpsPointList Points;                                              // owned, in time order
  TDateTime StartTime = 0;                                           // first point's datetime
  TDateTime Duration = 0;                                            // last minus first datetime
  double MinVario = 0, MaxVario = 0, AvgVario = 0;                   // [m/s]
  double MinSpeed = 0, MaxSpeed = 0, AvgSpeed = 0, LinearSpeed = 0;  // [m/s]
  double StartHeight = 0, AboveStart = 0, Accumulated = 0;           // [m]
  double MinHeight = 0, MaxHeight = 0, HeightDiff = 0;               // [m]
  double ProjectedDistance = 0;                           // [m] sum of the point spacings
  double LinearDistance = 0;                              // [m] first to last point
  double ProjectedGlide = 0, LinearGlide = 0;             // distance per height difference
  double MinLon = 0, MaxLon = 0, MinLat = 0, MaxLat = 0;  // bounding box [deg]
  int MarkedStartPoint = 0, MarkedEndPoint = 0;  // point indices of a stretch the user marked
  TGPSWayPointList* PicPoints = nullptr;         // picture positions; not owned
  double AvgDistanceToPrev = 0;                  // [m] typical point spacing
  int FirstPreBackIdx = -1;                      // cached result of the first-return search
  double FirstPreBackRadius = 0;                 // [m] radius FirstPreBackIdx was found for
  qint64 RouteStartTime = 0;         // `time` [s] at which the flown route starts; below 1: none
  std::unique_ptr<TGpsTrack> Route;  // owned measured route, or none
  TRouteInfo RouteInfo;
  int RouteStartIdx = -1, RouteEndIdx = -1;  // first and last point of the flown part
  bool visible = false;
};
