#pragma once
// Reading a track log file as the command line's LOGFILE action does, and its DAT2KML action:
// the file chosen by its extension from the file table, read whole, and the status text.

#include "devtool/analysis/FlightOptimiser.h"
#include "devtool/files/TrackFileText.h"

#include <string>

class ITrackListChooser;

// LOGFILE: the extension is the text after the last "." of path, compared exactly (lower case)
// with the track rows of the file table that can be read: "Missing track log file extension",
// "Unsupported track log file extension" (caption "Parsing command line"). The file is read
// whole ("Error opening file" with the system's text, "File is empty", "Track log file read
// error", "File buffer memory allocation", caption "Reading track log file") and decoded by the
// row's reader (which shows its own box). status gets "%d positions read (Signature ignored)"
// or "No positions found". Gives the number of points, 0 when none, -1 after an error box.
int ReadTrackLogFile(const std::string& path, ITrackListChooser* chooser, TrackFileResult& result,
                     std::string& status);

// DAT2KML: name with ".dat" appended is read with the .dat reader ("File name too long" above
// 256 characters, "Error opening .dat Log File" with the system's text, ".dat track log file
// read error", "File is empty", caption "Reading .dat log file"; the reader's own box) and the
// points are written as a KML track file of name with ".kml" appended (a new file). Gives 0, or
// -1 after an error box.
int ConvertDatToKml(const std::string& name, const OptimiseSettings& optimise);
