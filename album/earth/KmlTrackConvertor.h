#pragma once
// Tracks, their measured routes, picture positions and waypoint lists as KML 2.0 documents for
// Google Earth. A track becomes a series of line pieces coloured by a legend value; consecutive
// steps of similar colour share one piece.

#include "album/earth/ColorGradient.h"

#include <QString>

class TGpsTrack;
class TGpsTrackList;
class TGPSWayPointList;

// A piece is written when it would grow beyond this many characters of coordinates.
constexpr int KmlPieceMaxChars = 10000;
// ... or when it holds this many steps.
constexpr int KmlPieceMaxSteps = 100000;

class TKmlTrackConvertor {
 public:
  QString ProjectName;
  TLegendType LegendType = ltGpsAlt;
  bool CommonScale = true;  // colour every track on the list's common range
  int LineWidth = 2;
  bool IncludeTime = false;               // time spans on the pieces
  bool AltitudeZero = false;              // clamp to the ground instead of absolute altitudes
  bool Extrude = false;                   // connect the track to the ground
  const TGpsTrackList* tracks = nullptr;  // not owned
  const TGPSWayPointList* picturePoints = nullptr;  // not owned; used when there are no tracks

  // The whole document, with its XML declaration.
  QString convertToKml() const;
  // Writes convertToKml as UTF-8; false with error set when the file cannot be written.
  bool ConvertToKML(const QString& fileName, QString* error = nullptr) const;
};

class TWaypointsConvertor {
 public:
  static QString ConvertToKml(const TGPSWayPointList& waypoints);
  static bool ConvertToKML(const TGPSWayPointList& waypoints, const QString& fileName,
                           QString* error = nullptr);
};

// The "file:" address of a picture, percent-encoded so that no character of the path can end
// the text it is written into.
QString PictureUrl(const QString& path);

// Writes text to a file as UTF-8 (replacing it); false with error set when it cannot.
bool WriteKmlFile(const QString& fileName, const QString& text, QString* error);
