#pragma once
// The project's registries of track files and planned routes, kept in the logbook file.

#include "album/common/RouteType.h"
#include "album/logbook/TableDef.h"
#include "album/track/GpsPoint.h"

#include <QString>
#include <QStringList>
#include <pugixml.hpp>

#include <memory>

class TXmlLineWriter;

// One registered track file or planned route.
class TTrackFilesData {
 public:
  QString FileName;   // GPX file name without folder; empty for planned routes
  int Length = 0;     // [m]
  TRouteType RouteType = rtNone;
  int RecordID = -1;  // linked row of the record table, -1 when none
  QString TrackLabel;
  QString TrackModel;  // 3-D model of the track player; empty: the project's default
  int Year = 0, Month = 0;
  double StartLon = -1000, StartLat = -1000;  // [deg] first point; -1000 when unknown
  std::unique_ptr<TGpsPointList> routePoints;  // the stored route; none when there is none
  int RouteStartTime = 0;
  bool visible = true;

  // Stores a route: its type, its distance rounded to whole metres, and copies of points
  // (none when points is null or empty).
  void SetRoute(const TRouteInfo& ri, const TGpsPointList* points);
};

// The route type's name in the file ("OpenDistance", ...; empty for rtNone) and back
// (unknown names give rtNone).
QString RouteTypeFileName(TRouteType rt);
TRouteType RouteTypeFromFileName(QStringView name);

class TTrackFiles : public TObjectList<TTrackFilesData> {
 public:
  int AddTrack(const QString& fileName, int length, const QString& trackLabel,
               const QString& trackModel, int year, int month, double startLon, double startLat,
               TRouteType rt, int routeStartTime);
  // Appends an entry read from a "file" element; gives its index.
  int AddTrack(pugi::xml_node node);
  // First entry whose FileName equals fileName without regard to letter case; -1 when none.
  int FindTrack(const QString& fileName) const;
  // Gives the entry of fileName (letter case ignored) the label and 3-D model a replay shows it
  // with; false when there is no such entry.
  bool SetLook(const QString& fileName, const QString& trackLabel, const QString& trackModel);
  // Adds each entry's file name without folder and without its last four characters.
  void FillTrackNames(QStringList& list) const;
  // Replaces the entries with those of a "tracks" or "routes" element.
  void LoadFromXML(pugi::xml_node node);
  void ToXML(const char* nodeName, int indent, TXmlLineWriter& out) const;
};
