#pragma once
// The record and track commands of an open project, without windows: links between records and
// tracks, deleting records and tracks, importing, renaming, exporting and measuring tracks, and
// the enablement of the commands as a function of what the window shows.

#include "album/common/RouteType.h"
#include "album/measure/MeasureOptions.h"

#include <QString>
#include <QStringList>

#include <functional>

class IProgress;
class TGpsTrack;
class TGpsTrackList;
class TGPSWayPointList;
class TLogBookDef;
class TTrackFiles;

namespace platform {
class IMessageBox;
}

namespace tracks {

// Keeps the track links in step with a record's "trackname" (exact names). deleted: the first
// entry linked to the row loses its link. Otherwise every entry linked to the row is unlinked,
// then the entry named like the record's track is linked to it.
void RecordUpdated(TLogBookDef& logBook, int row, bool deleted);
// Deletes row of the records table: links to later rows move up with them.
void DeleteRecord(TLogBookDef& logBook, int row);

// Whether a track name typed by the user or found in the registry names a file of the track
// folder: not empty, not "." or "..", without "/", "\" or control characters.
bool IsValidTrackName(const QString& name);

enum class TTrackFileResult { Ok, InvalidName, Exists, Failed };
// Deletes <trackFolder>/<name>.gpx (when it exists) and its registry entry.
TTrackFileResult DeleteTrack(TLogBookDef& logBook, const QString& trackFolder, const QString& name);
// Renames the track's file, the records naming it (first track field) and its registry entry.
// An existing target or a name that is no file name of the folder changes nothing.
TTrackFileResult RenameTrack(TLogBookDef& logBook, const QString& trackFolder,
                             const QString& oldName, const QString& newName);
// Track names that differ only in letter case name the same track (the registry compares them
// so, and so do the file systems of some platforms). The name under which name is known: the
// registered file's name, else that of a file of the folder, else name itself.
QString RegisteredTrackName(const TLogBookDef& logBook, const QString& trackFolder,
                            const QString& name);
// Removes the loaded tracks of that name (any letter case) from loaded.
void ForgetLoadedTrack(TGpsTrackList& loaded, const QString& name);

// The export target: the chosen name with "." + extension appended unless it ends with it.
QString ExportFileName(const QString& chosen, const QString& extension);

// Importing track files into the track folder. Each file ends as <name>.gpx (a GPX file with
// several trips as <name>_1.gpx, <name>_2.gpx, ...), asking before replacing a track ("Yes to
// All" stops asking), converted by GPSBabel where it is not GPX (with progress's Cancel); each
// is loaded and registered. A name known in another letter case is that track: it is replaced
// under its registered name. A track of loaded read from a replaced file is dropped first.
struct TImportContext {
  QString trackFolder;
  bool airProject = false;
  bool nmeaFilter = false;  // "NMEA Logs" chosen: unknown extensions are read as NMEA
  TGpsTrackList* loaded = nullptr;
  std::function<void(TGpsTrack&)> checkRoute;
};
struct TImportResult {
  QStringList imported;  // track names, in order
  bool ended = false;    // cancelled or stopped by an error
};
TImportResult ImportTracks(TLogBookDef& logBook, const QStringList& files,
                           const TImportContext& context, platform::IMessageBox& box,
                           IProgress& progress);

// Downloaded trips (from a GPS unit): each is named from its date ("yyyy_mm_dd__hh_nn"), with
// "(2)", "(3)", ... appended while another trip of the list or a file of trackFolder has the
// name; their values and properties are computed.
void NameDownloadedTracks(TGpsTrackList& trips, const QString& trackFolder);
// Saves the trips into trackFolder and registers them (a known entry gets the new length); the
// records naming them link to them. When one cannot be written, the files written by this call
// are removed again, nothing is registered and false is given with error set.
bool StoreDownloadedTracks(TLogBookDef& logBook, const QString& trackFolder, TGpsTrackList& trips,
                           QString* error);
// The waypoint folder downloaded waypoints go to (the translation of "Unsorted").
QString UnsortedWaypointsName();
// Adds the waypoints that no folder holds yet to <waypointsFolder>/<Unsorted>.gpx, made when
// missing. Gives the number added, -1 with error set when the file cannot be read or written.
int AddDownloadedWaypoints(const QString& waypointsFolder, const TGPSWayPointList& waypoints,
                           QString* error);

// Stores the track's measured route (or none) in its registry entry and the linked record's
// "length" [km, two decimals, half to even]; gives the linked row, -1 when none.
int UpdateTracksRouteData(TLogBookDef& logBook, const TGpsTrack& track);

// Measures track for rt (rtNone: the best of the kinds wanted for the automatic measurement).
// A route found is stored with UpdateTracksRouteData and the logbook marked modified (saved
// later). When nothing is found it shows "Route '<type>' not found." and keeps the track's
// route, its registry entry and the linked record as they were. Gives whether a route was
// found.
bool MeasureTrack(TLogBookDef& logBook, TGpsTrack& track, TRouteType rt,
                  TMeasureTrackOptions& options, platform::IMessageBox& box, IProgress& progress);

// What the window shows, as far as the enablement of the commands depends on it.
struct TViewState {
  bool projectOpen = false;
  int page = 0;           // 0 records, 1 tracks, waypoints and routes
  int waypointsPage = 0;  // on page 1: 0 tracks, 1 waypoints, 2 routes
  int waypointItemsSelected = 0;  // waypoints and folders selected in the waypoint tree
  bool recordListFocused = false;
  int recordsSelected = 0;
  bool focusedRecordHasTrackName = false;
  bool singleTableWithTrackField = false;
  bool trackListFocused = false;
  int tracksSelected = 0;
  bool selectedTrackLinked = false;  // the one selected track is linked to a record
  bool focusedIsGroup = false;
  bool mapTrackIsLoaded = false;  // the track selected on the map is a loaded track
  bool earthWindowOpen = false;   // the Google Earth player window is open
};
struct TActionStates {
  bool newRecord = false, editRecord = false, deleteSelected = false, findTrack = false;
  bool gotoRecordVisible = false, renameTrack = false, exportTrack = false;
  bool projectOptions = false, measureTrack = false, importTrack = false;
  // Show on Google Earth: tracks selected on the tracks tab while the player is not open;
  // export to KML: tracks selected on the tracks tab.
  bool showOnEarth = false, exportKml = false;
  // The track points dialog: one track selected on the tracks tab.
  bool showTrackPoints = false;
};
TActionStates ActionStates(const TViewState& s);

}  // namespace tracks
