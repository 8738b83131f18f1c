#pragma once
// Saving a competition log: the current track log written into the competition folder as a
// signed IGC file (and, when asked, a KML track file) under the name
// <folder>/<pilot name>.<YYYYMMDD-hhmmss now, UTC>.<CIVL ID>.<competition ID>
// with "[pilot name]", "[CIVLID]" and "[COMPID]" for what is not known. Errors: an error box
// with caption "Save log for competition".

#include "devtool/core/GpsTime.h"
#include "devtool/tracklog/TrackSplit.h"

#include <string>
#include <string_view>
#include <vector>

class ITransferContext;
struct TrackLog;

// A pilot name as one file-name component: path separators, control characters and the
// characters Windows refuses become "_", and a name of only dots becomes "_"; empty stays empty.
std::string CompetitionNameComponent(std::string_view name);

// The base name (without extension) in folder for the log's pilot (UTF-8) and numbers at now.
std::string CompetitionBaseName(const std::string& folder, const std::string& pilot,
                                const CalendarTime& now, int civlId, int competitionId);

struct CompetitionSave {
  std::vector<int> rows;     // the points selected in the track log view; empty: all points
  bool commandLine = false;  // an existing file is then "already processed", not replaced
  bool kml = false;          // also the KML file (COMP_LOG KML, or the setting AddKmlToCompOut)
  bool speedFilter = true;   // the track log speed analysis filter (off with NOCHECK)
  int varioFilter = 0;       // [m/s] climb-rate limit, 0 = off
  GpsTime start = 0;         // the time window (CompTimeStart/CompTimeStop), 0 = not set
  GpsTime stop = 0;
  std::string folder;                   // CompDir
  SplitOptions split;                   // the split rule of the run
  ISplitLogChooser* chooser = nullptr;  // none: the points are not split
  ITransferContext* lines = nullptr;    // product line
};

// Writes log (its competition selection names the files) as a competition log:
// points of the rows (all without rows) with valid times inside the window, split as the split
// rule says; "No positions found" (with "\r\nSome removed due to bad timestamp" and/or "\r\nSome
// removed due to time filtering"), "Too few positions for statistics analysis" (< 10), the vario
// filter (notice "Position(s) have been removed due to vario filtering"), the speed filter
// ("Too few positions left after track speed analysis", notice "Position(s) have been removed
// during track speed analysis"), "No competition folder set", "Too long filename", "Error
// opening file", "File write error", "Memory allocation error". An existing file from a command
// line: the host hears File "<name>" already processed, and the save ends as done. Each file
// written: the host hears File "<name>" written; the product line says "File saved, signature
// OK" or "File saved, NO signature". Gives 1 when files were written, 0 when there was nothing
// to do or the file was already processed, -1 after an error box. log.saved is set after the
// IGC file is written.
int SaveCompetitionLog(TrackLog& log, const CompetitionSave& save, const CalendarTime& now);
