#pragma once
// Where a project keeps its files, and the well-known folders of the album.
//
// A project is a folder; its name is the folder's name. Inside: the logbook <name>.tra with its
// backups, "GPS Tracks/" (one GPX file per track), "Pictures/" and "Waypoints/".

#include <QString>

namespace project {

// The last component of a folder path, with or without a trailing separator ("/a/b/" -> "b").
QString GetDataFileName(const QString& projectFolder);
// The folder without trailing separators (the root stays "/").
QString WithoutTrailingSeparator(const QString& folder);
// <folder>/<folder name>.tra
QString LogBookFile(const QString& projectFolder);
// <folder>/GPS Tracks/, <folder>/Waypoints/, <folder>/Pictures/; empty for an empty folder.
QString TrackPath(const QString& projectFolder);
QString WaypointsPath(const QString& projectFolder);
QString PicturesPath(const QString& projectFolder);

// The language files: LNG/ in the data folder.
QString GetLngPath();
// The user's application data and the temporary folder.
QString GetAppDataPath();
QString GetTempPath();
// The user's documents folder; throws std::runtime_error("Could not determine MyDocuments
// path") when there is none.
QString GetMyDocuments();
// Its last component.
QString GetMyDocumentsWithoutFullPath();
// Where new projects go unless the user picks a folder: "My Odyssas" in the documents.
QString DefaultProjectsFolder();

// Whether a name typed for a project or a folder can be used as one path component: not empty,
// not "." or "..", without "/", "\" or control characters. Leading and trailing blanks are not
// allowed either (they would make a second project that looks like the first).
bool IsValidProjectName(const QString& name);

}  // namespace project
