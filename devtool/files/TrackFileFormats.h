#pragma once
// The device tool's file formats: extension, file-dialog filter, and the reader and writer of
// each. A format lists what it holds (track logs, waypoints) and has a function pointer for
// each thing it can read or write (null where it cannot). The track formats are here; the
// whole table, which the command line and the main window use, is devtool/files/FileFormats.h.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/core/TrackPoint.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class ITransferContext;
struct WaypointRecord;

// What a track writer is given.
struct TrackFileWrite {
  std::span<const TrackPointRecord> points;  // the working copy of the log
  TrackLogDescription description;           // UTC flag, origin, pressure flag, product description
  OptimiseSettings optimise;                 // for the routes of a KML file
  ITransferContext* progress = nullptr;
};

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
};

// The track file formats, in the order the file dialogs list them (the whole table, with the
// waypoint files, is FileFormats() of devtool/files/FileFormats.h).
std::span<const FileFormat> TrackFileFormats();

// The status line after a track file was read: "%d positions read (Signature ok)" when its KML
// track hash verified, "%d positions read" otherwise, "No positions found" without points.
std::string TrackFileReadStatus(int count, int hashState);
