#pragma once
// The open project's logbook: its tables, the registries of track files and routes, the
// project type, units, comments and default 3-D model.
//
// The definition is layered: the base definition shipped with the album (base.xml for ground
// projects, base-air.xml for air projects) is loaded first and the project's file is laid over
// it; what came from the base definition is never written into the project's file.

#include "album/locale/Options.h"
#include "album/logbook/TableDef.h"
#include "album/logbook/TrackFiles.h"
#include "album/track/GpsTrack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TLocalizationItems;
class TXmlDocument;

enum TLogBookProjectType : int { projectGround, projectAir };

class TTableDefList : public TObjectList<TTableDef> {
 public:
  // Exact name; -1 when absent.
  int FindTable(const QString& name) const;
};

class TLogBookDef {
 public:
  TLogBookDef();
  TLogBookDef(TLogBookDef&&) noexcept;
  TLogBookDef& operator=(TLogBookDef&&) noexcept;
  ~TLogBookDef();

  bool Modified() const { return fModified; }
  void SetModified(bool modified) { fModified = modified; }
  TLogBookProjectType ProjectType() const { return fProjectType; }
  // Also gives an empty DefaultModel the project type's model.
  void SetProjectType(TLogBookProjectType type);
  // The base definition file last loaded (key of the caption translations).
  const QString& FileNameUsed() const { return fFileNameUsed; }

  TTableDefList tables;
  TTrackFiles Tracks;
  TTrackFiles Routes;
  QString Flags;  // opaque, kept as read
  QString ProjectComments;
  TDistanceUnits DistanceUnits = duKM;
  TSpeedUnits SpeedUnits = suMpS;
  TAltitudeUnits AltitudeUnits = auM;
  TVarioUnits VarioUnits = vuMpS;
  QString DefaultModel;  // .dae model (without extension) of the track player

  // Loads a base definition: empties the tables, merges the file with base semantics, then
  // translates the captions under module "FILE.<file name>". Throws ParseException.
  void LoadFromFile(const QString& fileName, TLocalizationItems& translations);
  // Merges one "logbook" element. Throws ParseException.
  void LoadFromNode(pugi::xml_node node, bool baseFile, const TXmlDocument& doc);

  // The logbook file's bytes: UTF-8 with byte-order mark, CR LF.
  QByteArray DefToXML() const;
  // Writes the logbook file atomically (a temporary file in the same folder, flushed, then
  // renamed over the old one) and clears Modified. On failure the old file is untouched,
  // Modified stays, and error (when given) says why, naming the file.
  bool SaveToFile(const QString& fileName, QString* error = nullptr);

  // The registered track names that no record uses, in registry order.
  void FillWithFreeTracks(QStringList& list) const;
  // Links every registered track to the first record naming it (RecordID, -1 when none).
  void LinkTracksToRecords();
  // The distance the registry records for a track [m]: for an air project the distance of its
  // measured route when it has one, else its first-to-last distance; for a ground project the
  // distance along the track.
  double ProjectTrackDistance(const TGpsTrack& track) const;
  // Re-translates the captions after a change of language.
  void RefreshLocalization(TLocalizationItems& translations);
  // Empties tables and registries (closing a project).
  void Clear();

 private:
  friend void LoadProjectLogBook(TLogBookDef&, const QString&, const QString&, TOptions&,
                                 TLocalizationItems&);
  void Translate(TLocalizationItems& translations);

  bool fModified = false;
  TLogBookProjectType fProjectType = projectGround;
  QString fFileNameUsed;
};

// The base definition file of a project type in the data folder: DATA/base.xml or
// DATA/base-air.xml.
QString BaseDefinitionFile(const QString& dataFolder, TLogBookProjectType type);

// Loads a project's logbook into def: the base definition of its project type first, then the
// project file over it, then the units into options and the track links. When the file does
// not exist only the base definition of def's current project type is loaded. An empty file
// changes nothing. On any error def stays exactly as it was and ParseException is thrown
// ("Corrupted data file" for a file that is not XML).
void LoadProjectLogBook(TLogBookDef& def, const QString& projectFile, const QString& dataFolder,
                        TOptions& options, TLocalizationItems& translations);
