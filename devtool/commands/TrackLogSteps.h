#pragma once
// The driver's steps around the track log: the flight split before a log is written or drawn,
// with the command line's NOSPLIT and WIN 0, and the download filters with their report.

#include "devtool/tracklog/DownloadFilters.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/tracklog/TrackSplit.h"

#include <string>

class ITransferContext;

// The split options for the running command (NOSPLIT; WIN 0 means nobody can choose) and the
// settings' track gap time.
SplitOptions SplitOptionsForRun(const TrackLogSettings& settings, const std::string& portName,
                                const std::string& makerName);

// Splits points as SplitTrackLog does with SplitOptionsForRun. When a run without a window keeps
// a log of several parts whole, the status line (status, when given) says so. Gives the count
// kept, 0 when the user cancelled.
int SplitTrackLogForRun(TrackPoints& points, const TrackLogSettings& settings,
                        const std::string& portName, const std::string& makerName,
                        ISplitLogChooser& chooser, ITransferContext* status);

// The working copy of the current log for a writer (CopyTrackLogForSaving with the options of
// the run). Gives the count, 0 when cancelled, -1 when memory ran out.
int CopyCurrentTrackLogForSaving(TrackPoints& copy, const TrackLogSettings& settings,
                                 const std::string& portName, ISplitLogChooser& chooser,
                                 ITransferContext* status);

// Applies the download filters to a freshly downloaded log (ApplyDownloadFilters) and reports:
// "%d points removed by filter(s)" in an information box captioned "Analyze track" when points
// went; when the filters would have emptied the log, the log stays unfiltered and an information
// box and the status line (status, when given) say so. Gives the number of points removed.
int FilterDownloadedTrackLog(TrackPoints& points, const TrackLogSettings& settings,
                             TrackPointFilter speedFilter, ITransferContext* status);
