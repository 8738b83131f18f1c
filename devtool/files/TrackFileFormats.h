#pragma once
// The track file formats as the file table (devtool/files/FileFormats.h) calls them: what a
// track writer is given, the reader and writer types, the adapters of each track format.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/files/FileFormats.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"
#include "devtool/tracklog/TrackLog.h"

#include <span>
#include <string>
#include <string_view>

class ITransferContext;

// What a track writer is given.
struct TrackFileWrite {
  std::span<const TrackPointRecord> points;  // the working copy of the log
  TrackLogDescription description;           // UTC flag, origin, pressure flag, product description
  OptimiseSettings optimise;                 // for the routes of a KML file
  ITransferContext* progress = nullptr;
};

// The track formats' adapters for the file table (devtool/files/FileFormats): the table calls
// the readers and writers of each track file through these.
int ReadPltForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
int WritePltForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in);
int WriteGpxForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in);
int ReadKmlForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
int WriteKmlForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in);
// CSV: written with the optional columns of the settings.
int ReadCsvForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
int WriteCsvForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in);
// The flight-log service's .dat files and Magellan .log files are read only.
int ReadDatForTable(std::string_view data, ITrackListChooser* chooser, TrackFileResult& result);
int ReadMagellanForTable(std::string_view text, ITrackListChooser* chooser,
                         TrackFileResult& result);
// Top Navigator ".tnc" files: the raw TNCM log of a download, read only.
int ReadTopNavForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
// IGC: the points of the file (UTC), the error box "Reading IGC log file" for a refused text;
// written unsigned from the points alone (the IGC save of the main window writes the pilot
// lines, the task and the security record).
int ReadIgcForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result);
int WriteIgcForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in);

// The status line after a track file was read: "%d positions read (Signature ok)" when its KML
// track hash verified, "%d positions read" otherwise, "No positions found" without points.
std::string TrackFileReadStatus(int count, int hashState);
