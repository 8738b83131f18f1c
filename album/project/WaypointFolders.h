#pragma once
// The project's waypoint folders as the Waypoints tab changes them: the "Unsorted" folder that
// always exists, new folders, folders imported from waypoint files (GPX as it is, other formats
// through GPSBabel), and waypoints added, moved and deleted. Every change is written to the
// folder's file at once.

#include <QList>
#include <QString>

class IProgress;
class TGpsWayPoint;
class TGpsWayPointFiles;

namespace platform {
class IMessageBox;
}

namespace waypoints {

// A name typed for a folder made into one file name: surrounding blanks removed, the
// characters Windows does not allow in file names (: * ? " < > | and control characters)
// replaced by "_". Empty, ".", ".." and names with "/" or "\" are refused: empty result.
QString CleanFolderName(const QString& name);

// The index of the folder named by the translation of "Unsorted"; when there is none it is
// made in memory (<waypointsFolder>/<name>.gpx, not written yet) and appended.
int EnsureUnsorted(TGpsWayPointFiles& files, const QString& waypointsFolder);

// A new empty folder of a cleaned name, written at once. Gives its index; -1 after telling why
// in box: the name is refused ("Invalid folder name."), a folder of that name exists already
// ("Waypoints folder "%s" already exists.", nothing overwritten) or the file cannot be written.
int NewFolder(TGpsWayPointFiles& files, const QString& waypointsFolder, const QString& name,
              platform::IMessageBox& box);

// Imports a waypoint file as the folder <its name>: a ".gpx" file is checked and copied, the
// other formats of WaypointImportFormats are converted by GPSBabel; any other extension shows
// "Unknown waypoints file format". A folder of that name is replaced only when the user says
// Yes to "Waypoints folder "%s" already exists. Would you like to replace it?". The new file
// is made beside and moved into place only once it reads as waypoints, so a failed import
// leaves the folder as it was. Gives the folder's name, empty when nothing was imported (the
// reason shown in box). The caller reloads the folders.
QString ImportWaypointFile(const QString& source, const QString& waypointsFolder,
                           platform::IMessageBox& box, IProgress& progress);

// Appends a copy of wp to folder index and writes it; false (error set) when it cannot.
bool AddWaypoint(TGpsWayPointFiles& files, int index, const TGpsWayPoint& wp, QString* error);
// Moves the waypoints at indices of folder from (any order, repeats ignored) to the end of
// folder to, in their order, and writes both files. Moving to the same folder does nothing.
bool MoveWaypoints(TGpsWayPointFiles& files, int from, QList<int> indices, int to, QString* error);
// Deletes the waypoints at indices of folder index and writes it.
bool DeleteWaypoints(TGpsWayPointFiles& files, int index, QList<int> indices, QString* error);
// Deletes folder index: its file and its list.
bool DeleteFolder(TGpsWayPointFiles& files, int index, QString* error);

}  // namespace waypoints
