#pragma once
// Waypoints and the project's waypoint folders: each folder is one GPX file of waypoints.

#include "album/common/ObjectList.h"
#include "album/track/GpsPoint.h"

#include <QString>

namespace pugi {
class xml_node;
}

class TGpsWayPoint : public TGpsPoint {
 public:
  void Assign(const TGpsPoint& source) override;  // also the texts when source is a waypoint

  QString Comment;
  QString Description;
  QString sym;  // kept in memory only
};

class TGPSWayPointList : public TObjectList<TGpsWayPoint> {
 public:
  const QString& FileName() const { return fFileName; }
  void SetFileName(const QString& fileName) { fFileName = fileName; }
  // The file name without folder and without its last four characters (".gpx").
  QString Name() const;

  // Reads the waypoints of a GPX file and remembers its name. A file without an encoding
  // declaration is read as UTF-8, or as Windows-1252 when it is no valid UTF-8. Gives false,
  // with error set, when the file cannot be read, is no XML or holds a number that is none;
  // the list is then unchanged.
  bool LoadFromFile(const QString& fileName, QString* error = nullptr);
  // Appends one waypoint per "wpt" element anywhere below node (the "name" element wins over
  // a "name" attribute). Throws EConvertError for a coordinate or altitude that is no number.
  void LoadFromXML(pugi::xml_node node);
  // Writes one "wpt" per waypoint into parent: lon, lat, ele and name always, cmt and desc
  // when not empty.
  void SaveToXML(pugi::xml_node parent) const;
  bool SaveToFile(const QString& fileName, QString* error = nullptr) const;
  // Moves the waypoint at index, not freeing it, to the end of another list.
  void MovePoint(int index, TGPSWayPointList& newList);

 private:
  QString fFileName;
};

class TGpsWayPointFiles : public TObjectList<TGPSWayPointList> {
 public:
  // Makes the waypoints folder when missing and loads every "*.gpx" in it, by name, as one
  // list each. Files that cannot be read are skipped and named in errors.
  void LoadWaypoints(const QString& waypointsFolder, QStringList* errors = nullptr);
  // Writes a list back to its own file.
  bool UpdateFile(int index, QString* error = nullptr) const;
  // Whether some list holds a waypoint within 1e-7 of wp in longitude, latitude and altitude.
  bool ContainsWaypoint(const TGpsPoint& wp) const;
  // The list whose Name is the file name part of name (exact letter case), or -1.
  int FindFile(const QString& name) const;
};
