#include "album/project/TrackCommands.h"

#include "album/common/NumberText.h"
#include "album/common/Progress.h"
#include "album/devicelink/GpsBabel.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/ProjectTrack.h"
#include "album/measure/DetectRoute.h"
#include "album/project/ImportFormats.h"
#include "album/track/GpsTrack.h"
#include "album/track/GpsTrackList.h"
#include "album/track/GpxFile.h"
#include "album/track/WayPoints.h"
#include "platform/AppFolders.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tracks {

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

QString TrackFile(const QString& trackFolder, const QString& name) {
  return QDir(trackFolder).filePath(name + QStringLiteral(".gpx"));
}

QString TrackNameOf(const QString& fileName) {
  return fileName.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive) ? fileName.chopped(4)
                                                                       : fileName;
}

bool SameTrackName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

void SetLength(TLogBookDef& logBook, int row, double km) {
  if (logBook.tables.Count() == 0 || row < 0) return;
  TTableDef& records = logBook.tables[0];
  const int field = records.GetFieldIndex(QStringLiteral("length"));
  if (field < 0 || row >= records.Data.RowCount()) return;
  TTableDataRow& values = records.Data.Row(row);
  if (std::size_t(field) < values.size()) values[std::size_t(field)] = km;
}

// Registers a loaded track: a known entry gets the track's length, a new one is added.
void Register(TLogBookDef& logBook, const TGpsTrack& track) {
  const QString fileName = track.Name + QStringLiteral(".gpx");
  const int length = int(logBook.ProjectTrackDistance(track));
  const int entry = logBook.Tracks.FindTrack(fileName);
  if (entry >= 0)
    logBook.Tracks[entry].Length = length;
  else
    logBook.Tracks.AddTrack(fileName, length, QString(), QString(), 0, 0, -1000, -1000, rtNone, 0);
}

}  // namespace

void RecordUpdated(TLogBookDef& logBook, int row, bool deleted) {
  TTrackFiles& registry = logBook.Tracks;
  if (deleted) {
    for (TTrackFilesData& e : registry)
      if (e.RecordID == row) {
        e.RecordID = -1;
        break;
      }
    return;
  }
  QString name;
  if (logBook.tables.Count() > 0) {
    const TTableDef& records = logBook.tables[0];
    const int field = records.GetFieldIndex(QStringLiteral("trackname"));
    if (field >= 0 && row >= 0 && row < records.Data.RowCount()) {
      const TTableDataRow& values = records.Data.Row(row);
      if (std::size_t(field) < values.size()) name = CellText(values[std::size_t(field)]);
    }
  }
  for (TTrackFilesData& e : registry)
    if (e.RecordID == row) e.RecordID = -1;
  if (name.isEmpty()) return;
  for (TTrackFilesData& e : registry)
    if (SameTrackName(TrackNameOf(e.FileName), name)) {
      e.RecordID = row;
      break;
    }
}

void DeleteRecord(TLogBookDef& logBook, int row) {
  if (logBook.tables.Count() == 0) return;
  TTableDef& records = logBook.tables[0];
  if (row < 0 || row >= records.Data.RowCount()) return;
  RecordUpdated(logBook, row, true);
  records.Data.DeleteRow(row);
  for (TTrackFilesData& e : logBook.Tracks)
    if (e.RecordID > row) --e.RecordID;
  logBook.SetModified(true);
}

bool IsValidTrackName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

TTrackFileResult DeleteTrack(TLogBookDef& logBook, const QString& trackFolder,
                             const QString& name) {
  // The name comes from the logbook, which may have been edited by hand: it must not reach
  // outside the track folder.
  if (!IsValidTrackName(name)) return TTrackFileResult::InvalidName;
  const QString file = TrackFile(trackFolder, name);
  if (QFileInfo::exists(file) && !QFile::remove(file)) return TTrackFileResult::Failed;
  const int entry = logBook.Tracks.FindTrack(name + QStringLiteral(".gpx"));
  if (entry >= 0) logBook.Tracks.Delete(entry);
  logBook.SetModified(true);
  return TTrackFileResult::Ok;
}

TTrackFileResult RenameTrack(TLogBookDef& logBook, const QString& trackFolder,
                             const QString& oldName, const QString& newName) {
  if (!IsValidTrackName(oldName) || !IsValidTrackName(newName))
    return TTrackFileResult::InvalidName;
  const QString from = TrackFile(trackFolder, oldName);
  const QString to = TrackFile(trackFolder, newName);
  // Never over another track: the rename of the system would replace it. A new letter case of
  // the same name names the same track.
  if (!SameTrackName(oldName, newName) &&
      (QFileInfo::exists(to) || logBook.Tracks.FindTrack(newName + QStringLiteral(".gpx")) >= 0))
    return TTrackFileResult::Exists;
  if (!QFile::rename(from, to)) return TTrackFileResult::Failed;
  if (logBook.tables.Count() > 0) {
    TTableDef& records = logBook.tables[0];
    const int field = records.GetTrackFieldIndex();
    if (field >= 0)
      for (int row = 0; row < records.Data.RowCount(); ++row) {
        TTableDataRow& values = records.Data.Row(row);
        if (std::size_t(field) < values.size() &&
            SameTrackName(CellText(values[std::size_t(field)]), oldName))
          values[std::size_t(field)] = newName;
      }
  }
  const int entry = logBook.Tracks.FindTrack(oldName + QStringLiteral(".gpx"));
  if (entry >= 0) logBook.Tracks[entry].FileName = newName + QStringLiteral(".gpx");
  logBook.SetModified(true);
  return TTrackFileResult::Ok;
}

QString RegisteredTrackName(const TLogBookDef& logBook, const QString& trackFolder,
                            const QString& name) {
  const int entry = logBook.Tracks.FindTrack(name + QStringLiteral(".gpx"));
  if (entry >= 0) return TrackNameOf(logBook.Tracks[entry].FileName);
  const QStringList files = QDir(trackFolder).entryList({QStringLiteral("*.gpx")}, QDir::Files);
  for (const QString& file : files)
    if (SameTrackName(file, name + QStringLiteral(".gpx"))) return TrackNameOf(file);
  return name;
}

void ForgetLoadedTrack(TGpsTrackList& loaded, const QString& name) {
  for (int i = loaded.Count() - 1; i >= 0; --i)
    if (SameTrackName(loaded[i].Name, name)) loaded.Delete(i);
}

QString ExportFileName(const QString& chosen, const QString& extension) {
  const QString suffix = '.' + extension;
  return chosen.endsWith(suffix, Qt::CaseInsensitive) ? chosen : chosen + suffix;
}

TImportResult ImportTracks(TLogBookDef& logBook, const QStringList& files, const TImportContext& c,
                           platform::IMessageBox& box, IProgress& progress) {
  TImportResult result;
  bool yesToAll = false;
  QDir().mkpath(c.trackFolder);
  // Asks before a track file is replaced: true to write it, false to skip; sets ended on Cancel.
  auto mayWrite = [&](const QString& name) {
    if (yesToAll || !QFileInfo::exists(TrackFile(c.trackFolder, name))) return true;
    const platform::MsgButton answer = box.ShowMessage(
        M("TrackIsAlreadyExists",
          "Track \"%s\" is already exists. Whould you like to override it ?")
            .replace(QLatin1String("%s"), name),
        platform::MsgIcon::Confirmation,
        platform::mbYes | platform::mbNo | platform::mbCancel | platform::mbYesToAll);
    if (answer == platform::mbCancel) result.ended = true;
    if (answer == platform::mbYesToAll) yesToAll = true;
    return answer == platform::mbYes || answer == platform::mbYesToAll;
  };
  auto fail = [&](const QString& text) {
    box.ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
    result.ended = true;
    return result;
  };

  for (const QString& source : files) {
    const QFileInfo info(source);
    const QString n = info.completeBaseName();
    const QString ext = info.suffix().toLower();
    QStringList produced;  // track names written by this file

    const TImportFormat* own = FindImportFormat(ext, false);
    if (own && own->reader == irOwnGpx) {
      QFile in(source);
      pugi::xml_document doc;
      QString error;
      if (!in.open(QIODevice::ReadOnly) || !ParseGpxDocument(in.readAll(), doc, &error))
        return fail(error.isEmpty() ? in.errorString() : error);
      TGpsTrackList trips;
      SplitGPXIntoTracks(doc, trips);
      for (int k = 0; k < trips.Count(); ++k) {
        const QString name = RegisteredTrackName(
            logBook, c.trackFolder, trips.Count() == 1 ? n : n + '_' + QString::number(k + 1));
        if (!mayWrite(name)) {
          if (result.ended) return result;
          continue;
        }
        TGpsTrack& trip = trips[k];
        trip.Name = name;
        if (trip.SaveToFile(TrackFile(c.trackFolder, name), &error)) produced.append(name);
      }
      if (trips.Count() == 0) produced.append(n);  // reported as not imported below
    } else {
      const QString name = RegisteredTrackName(logBook, c.trackFolder, n);
      if (!mayWrite(name)) {
        if (result.ended) return result;
        continue;
      }
      const TImportFormat* format = FindImportFormat(ext, c.nmeaFilter);
      if (!format) return fail(M("UnknownTrackFileFormat", "Unknown track file format"));
      QString input = source, from = QLatin1String(format->gpsbabelFormat);
      if (format->reader == irIgc || format->reader == irIgcViaGpsBabel) {
        if (format->reader == irIgcViaGpsBabel) {
          const QString igc = platform::PrivateTempFolder() + QStringLiteral("/tmptrack_cetus.igc");
          if (!ConvertWithGPSBabel(source, igc, from, QStringLiteral("igc"), progress))
            return fail(M("UnableToImportTrack", "Unable to import track \"%s\".")
                            .replace(QLatin1String("%s"), source));
          input = igc;
        }
        const QString cleaned = PrepareIgcForImport(input);
        if (cleaned.isEmpty() || !QFileInfo::exists(cleaned))
          return fail(M("TempFileNotCreated", "Temporary file %s is not created")
                          .replace(QLatin1String("%s"), cleaned));
        input = cleaned;
        from = QStringLiteral("igc");
      }
      ConvertWithGPSBabel(input, TrackFile(c.trackFolder, name), from, QStringLiteral("gpx"),
                          progress);
      produced.append(name);
    }

    for (const QString& name : produced) {
      if (!QFileInfo::exists(TrackFile(c.trackFolder, name)))
        return fail(M("UnableToImportTrack", "Unable to import track \"%s\".")
                        .replace(QLatin1String("%s"), source));
      TProjectTrackSource s;
      s.TrackFolder = c.trackFolder;
      s.Registry = &logBook.Tracks;
      s.AirProject = c.airProject;
      s.CheckRoute = c.checkRoute;
      TGpsTrackList scratch;
      // The file is new: a track loaded from the old one is out of date.
      if (c.loaded) ForgetLoadedTrack(*c.loaded, name);
      TGpsTrack* track = LoadTrack(s, name, c.loaded ? *c.loaded : scratch, progress);
      if (!track) continue;
      Register(logBook, *track);
      result.imported.append(name);
    }
  }
  if (!result.imported.isEmpty()) logBook.SetModified(true);
  return result;
}

void NameDownloadedTracks(TGpsTrackList& trips, const QString& trackFolder) {
  for (int i = 0; i < trips.Count(); ++i) {
    TGpsTrack& trip = trips[i];
    trip.GenerateNameFromDate();
    const QString base = trip.Name;
    const auto taken = [&](const QString& name) {
      for (int j = 0; j < i; ++j)
        if (SameTrackName(trips[j].Name, name)) return true;
      return QFileInfo::exists(TrackFile(trackFolder, name));
    };
    for (int n = 2; taken(trip.Name); ++n) trip.Name = base + '(' + QString::number(n) + ')';
    trip.CalculateValues();
    trip.CalculateProperties();
  }
}

bool StoreDownloadedTracks(TLogBookDef& logBook, const QString& trackFolder, TGpsTrackList& trips,
                           QString* error) {
  QDir().mkpath(trackFolder);
  QStringList written;
  for (TGpsTrack& trip : trips) {
    const QString file = TrackFile(trackFolder, trip.Name);
    if (!IsValidTrackName(trip.Name) || !trip.SaveToFile(file, error)) {
      if (error && error->isEmpty()) *error = file;
      for (const QString& w : written) QFile::remove(w);
      return false;
    }
    written << file;
  }
  for (const TGpsTrack& trip : trips) Register(logBook, trip);
  logBook.LinkTracksToRecords();
  if (trips.Count() > 0) logBook.SetModified(true);
  return true;
}

QString UnsortedWaypointsName() {
  return M("Unsorted", "Unsorted");
}

int AddDownloadedWaypoints(const QString& waypointsFolder, const TGPSWayPointList& waypoints,
                           QString* error) {
  QDir().mkpath(waypointsFolder);
  TGpsWayPointFiles files;
  files.LoadWaypoints(waypointsFolder);
  int index = files.FindFile(UnsortedWaypointsName());
  if (index < 0) {
    const QString file =
        QDir(waypointsFolder).filePath(UnsortedWaypointsName() + QStringLiteral(".gpx"));
    if (QFileInfo::exists(file)) {
      // There, but not readable: never overwrite it.
      if (error) *error = M("UnableToFindWaypointsFile", "Unable to find waypoints file");
      return -1;
    }
    files.AddNew().SetFileName(file);
    index = files.Count() - 1;
  }
  TGPSWayPointList& target = files[index];
  int added = 0;
  for (const TGpsWayPoint& wp : waypoints) {
    if (files.ContainsWaypoint(wp)) continue;
    auto copy = std::make_unique<TGpsWayPoint>();
    copy->Assign(wp);
    target.Add(std::move(copy));
    ++added;
  }
  if (!files.UpdateFile(index, error)) return -1;
  return added;
}

int UpdateTracksRouteData(TLogBookDef& logBook, const TGpsTrack& track) {
  const int entry = logBook.Tracks.FindTrack(track.Name + QStringLiteral(".gpx"));
  if (entry < 0) return -1;
  TTrackFilesData& e = logBook.Tracks[entry];
  if (track.Route) {
    e.SetRoute(track.Route->RouteInfo, &track.Route->Points);
    e.RouteStartTime = int(track.RouteStartTime);
    SetLength(logBook, e.RecordID,
              double(RoundHalfEven(track.Route->RouteInfo.Distance / 10)) / 100);
  } else {
    e.SetRoute(TRouteInfo{rtNone, 0}, nullptr);
    SetLength(logBook, e.RecordID, 0);
  }
  return e.RecordID;
}

bool MeasureTrack(TLogBookDef& logBook, TGpsTrack& track, TRouteType rt,
                  TMeasureTrackOptions& options, platform::IMessageBox& box, IProgress& progress) {
  // A search that finds nothing must not cost the route measured before.
  std::unique_ptr<TGpsTrack> previous = std::move(track.Route);
  const qint64 previousStart = track.RouteStartTime;
  DetectRoute(track, rt, options, progress);
  if (!track.Route) {
    track.Route = std::move(previous);
    track.RouteStartTime = previousStart;
    const QString type =
        Tr(QStringLiteral("RouteType"), QStringLiteral("Route"), QStringLiteral("Route"));
    box.ShowMessage(FillIn(M("NotFound", "%s%s not found."),
                           {type, QStringLiteral(" '") + Options().GetRouteTypeText(rt) + '\''}),
                    platform::MsgIcon::Information, platform::mbOK);
    return false;
  }
  UpdateTracksRouteData(logBook, track);
  logBook.SetModified(true);
  return true;
}

TActionStates ActionStates(const TViewState& s) {
  TActionStates a;
  if (!s.projectOpen) return a;
  a.projectOptions = true;
  a.importTrack = true;
  const bool tracksTab = s.page == 1 && s.waypointsPage == 0;
  const bool oneTrack = tracksTab && s.tracksSelected == 1;
  a.newRecord = s.page == 0 || (s.page == 1 && s.trackListFocused && s.tracksSelected == 1 &&
                                !s.selectedTrackLinked && !s.focusedIsGroup);
  a.editRecord = s.page == 0 && s.recordsSelected == 1;
  a.deleteSelected = (s.page == 0 && s.recordListFocused && s.recordsSelected > 0) ||
                     (s.page == 1 && s.trackListFocused && s.tracksSelected == 1) ||
                     (s.page == 1 && s.waypointsPage == 1 && s.waypointItemsSelected > 0);
  a.findTrack = s.page == 0 && s.singleTableWithTrackField && s.focusedRecordHasTrackName;
  a.gotoRecordVisible = s.page == 1 && s.tracksSelected == 1 && s.selectedTrackLinked;
  a.renameTrack = oneTrack;
  a.exportTrack = oneTrack;
  a.showTrackPoints = oneTrack;
  a.measureTrack = s.mapTrackIsLoaded;
  a.exportKml = tracksTab && s.tracksSelected > 0;
  a.showOnEarth = a.exportKml && !s.earthWindowOpen;
  return a;
}

}  // namespace tracks
