#pragma once
// The generic waypoint reader, which recognises a file's format by its start, and the waypoint
// formats of the device tool's file format table.

#include "devtool/files/TrackFileFormats.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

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

// A reader's failure: the caption of its error box and the text.
struct WaypointFileError {
  std::string caption;
  std::string text;
};

// Decides the format by the start of the text (after a UTF-8 byte order mark) and reads it:
// "MsRc" MapSource; "OziExplorer Waypoint File", "$FormatGEO", "$FormatUTM" those readers;
// "Title" or "name" SeeYou; a text that does not start with "<" (after blanks) the CompeGPS
// reader and, when that finds no waypoint, the WinPilot reader; an XML text must start with the
// "?xml" declaration and have the root gpx (GPX reader) or kml (KML reader), anything else gives
// no waypoints. Gives the number of waypoints (0: none), or -1 with error; kind (when given) gets
// the format recognised. Memory running out gives "Waypoint memory allocation".
int ParseWaypointFile(std::string_view text, const WaypointReadContext& context,
                      Waypoints& waypoints, WaypointFileError& error,
                      WaypointFileKind* kind = nullptr);

// ParseWaypointFile with the boxes: the reader's error box, or "No waypoints found" (caption
// "Decoding waypoint file") when there is none. question: the "Modify waypoint ID" question of
// an interactive read, null for an unattended one. Gives the number of waypoints, 0 for none,
// -1 after an error box; waypoints is unchanged unless some are given.
int ReadWaypointFile(std::string_view text, IWaypointIdQuestion* question, Waypoints& waypoints);

// The waypoint formats, each with its writer and (for every format: the generic reader decides
// by content) ReadWaypointFile with the installed question. Extensions are the endings the
// waypoint conversion picks a writer by: "mps" (with the MapSource track reader and writer),
// "cup", "gpx", "kml", "dat", "geo.wpt", "utm.wpt", "ozi.wpt", "com.wpt".
std::span<const FileFormat> WaypointFileFormats();

// The waypoint format a file name ends in: the extensions above compared exactly (lower case),
// the ".wpt" ones with their inner extension. Null when none fits.
const FileFormat* FindWaypointFormatOfPath(std::string_view path);
