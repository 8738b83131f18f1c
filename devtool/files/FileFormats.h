#pragma once
// The one table of the device tool's file formats: track, waypoint and IGC files, one row each
// with its extension, file-dialog filter, what it holds, the content probe by which the generic
// waypoint reader recognises it, and its readers and writers (null where it cannot). The command
// line and the main window pick a format here by the ending of a file name; a new format is a
// file of its own in this folder and a row here.

#include "devtool/tracklog/SafeFileWrite.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class ITrackListChooser;
struct TrackFileResult;
struct TrackFileWrite;
struct WaypointReadContext;
struct WaypointRecord;

// Reads a whole file's text; gives the number of points, 0 after an error box or a cancelled
// choice. chooser: the dialog "Track List" for files with several tracks (null: the first).
using TrackFileReader = int (*)(std::string_view text, ITrackListChooser* chooser,
                                TrackFileResult& result);
// Writes the file path; gives 0, or -1 after an error box.
using TrackFileWriter = int (*)(const std::string& path, FileCreation creation,
                                const TrackFileWrite& in);
// The same for waypoint lists.
using WaypointFileReader = int (*)(std::string_view text, std::vector<WaypointRecord>& waypoints);
using WaypointFileWriter = int (*)(const std::string& path, FileCreation creation,
                                   std::span<const WaypointRecord> waypoints);

// The generic waypoint reader's side of a row (devtool/files/WaypointFile.h): whether a text is
// of this format, and its parser. text is the whole file, start the text after a UTF-8 byte
// order mark. The parser gives the number of waypoints (0: none) or -1 with error.
struct WaypointText {
  std::string_view text;
  std::string_view start;
};
using WaypointProbe = bool (*)(const WaypointText& in);
using WaypointParser = int (*)(const WaypointText& in, const WaypointReadContext& context,
                               std::vector<WaypointRecord>& waypoints, std::string& error);

// The waypoint format a text was recognised as.
enum class WaypointFileKind {
  None,  // nothing recognised (an XML text of another kind)
  MapSource,
  Ozi,
  Geo,
  Utm,
  SeeYou,
  CompeGps,
  WinPilot,
  Gpx,
  Kml,
};

enum FileContent : unsigned {
  kContentTrackLog = 1,
  kContentWaypoints = 2,
};

struct FileFormat {
  const char* name;       // "OziExplorer track"
  const char* extension;  // lower case, without the dot: "plt"
  const char* filter;     // file-dialog filter: "OziExplorer track files (*.plt)"
  unsigned content;       // FileContent bits
  TrackFileReader readTrack = nullptr;
  TrackFileWriter writeTrack = nullptr;
  WaypointFileReader readWaypoints = nullptr;
  WaypointFileWriter writeWaypoints = nullptr;
  // Recognition by content, tried in row order by the generic waypoint reader.
  WaypointProbe probe = nullptr;
  WaypointParser parse = nullptr;
  WaypointFileKind kind = WaypointFileKind::None;
  const char* errorCaption = nullptr;  // caption of the parser's error box
  bool nextWhenEmpty = false;          // no waypoint found: the next row that fits tries
};

// Every format: the track formats (in the order the file dialogs list them), the waypoint
// formats (in the order the generic reader tries them), IGC.
std::span<const FileFormat> FileFormats();

// The first format with this extension (without the leading dot, any case) that holds content;
// null when none.
const FileFormat* FindFileFormat(std::string_view extension, FileContent content);
// The format whose extension the file name of path ends with after a dot, any case, the
// longest such extension first ("x.GEO.wpt" is a CompeGPS GEO file, "track.plt" an OziExplorer
// track); null when none holds content.
const FileFormat* FindFileFormatOfPath(std::string_view path, FileContent content);

// The rows of the track file formats (plt, gpx, kml, csv, dat, log) and of the waypoint formats.
std::span<const FileFormat> TrackFileFormats();
std::span<const FileFormat> WaypointFileFormats();

// The waypoint format a file name ends in: the extensions of WaypointFileFormats() compared
// exactly (lower case), the ".wpt" ones with their inner extension. Null when none fits.
const FileFormat* FindWaypointFormatOfPath(std::string_view path);
