#pragma once
// The generic waypoint reader, which recognises a file's format by its start with the probes of
// the file table's waypoint rows, tried in row order.

#include "devtool/files/TrackFileFormats.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <string_view>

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

// The waypoint formats' readers for the file table (devtool/files/FileFormats): every waypoint
// row reads through ReadWaypointFile with the installed question (the content decides the
// format); MapSource files also hold tracks.
int ReadWaypointsForTable(std::string_view text, Waypoints& waypoints);
int ReadMapSourceTrackForTable(std::string_view text, ITrackListChooser* chooser,
                               TrackFileResult& result);
int WriteMapSourceTrackForTable(const std::string& path, FileCreation creation,
                                const TrackFileWrite& in);
