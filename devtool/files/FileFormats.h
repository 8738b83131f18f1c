#pragma once
// The one table of the device tool's file formats: the track files, then the waypoint files
// (MapSource holds both). The command line and the main window pick a format here by the
// ending of a file name and call its functions.

#include "devtool/files/TrackFileFormats.h"

#include <span>
#include <string_view>

// Every format, in the order the file dialogs list them.
std::span<const FileFormat> FileFormats();

// The first format with this extension (without the leading dot, any case) that holds content;
// null when none.
const FileFormat* FindFileFormat(std::string_view extension, FileContent content);
// The format whose extension the file name of path ends with after a dot, any case, the
// longest such extension first ("x.GEO.wpt" is a CompeGPS GEO file, "track.plt" an OziExplorer
// track); null when none holds content.
const FileFormat* FindFileFormatOfPath(std::string_view path, FileContent content);
