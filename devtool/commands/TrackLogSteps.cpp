/*
 * Adapts the track log's split and filter routines to the running command. SplitOptionsForRun
 * merges the settings with the current batch command's NOSPLIT flag and window state. The other
 * functions pass that result on and show the notes the routines give back in the status line or an
 * information box.
 */
#include "devtool/commands/TrackLogSteps.h"

#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"

#include <cstdio>

SplitOptions SplitOptionsForRun(const TrackLogSettings& settings, const std::string& portName,
                                const std::string& makerName) {
  SplitOptions options;
  options.gapSeconds = settings.trackGapTime;
  options.portName = portName;
  options.makerName = makerName;
  // Without a running batch command, noSplit and unattended keep the defaults of SplitOptions.
  if (const BatchCommand* command = CurrentBatchCommand()) {
    options.noSplit = command->noSplit;
    // A hidden window means no one can answer the split question.
    options.unattended = command->windowState == WindowState::Hidden;
  }
  return options;
}

int SplitTrackLogForRun(TrackPoints& points, const TrackLogSettings& settings,
                        const std::string& portName, const std::string& makerName,
                        ISplitLogChooser& chooser, ITransferContext* status) {
  std::string note;
  const int kept =
      SplitTrackLog(points, SplitOptionsForRun(settings, portName, makerName), chooser, &note);
  // The status line changes only when the split left a note.
  if (status && !note.empty()) status->SetStatus(note);
  return kept;
}

int CopyCurrentTrackLogForSaving(TrackPoints& copy, const TrackLogSettings& settings,
                                 const std::string& portName, ISplitLogChooser& chooser,
                                 ITransferContext* status) {
  const TrackLog& log = CurrentTrackLog();
  std::string note;
  const int kept = CopyTrackLogForSaving(
      log, SplitOptionsForRun(settings, portName, log.description.makerName), chooser, copy, &note);
  if (status && !note.empty()) status->SetStatus(note);
  return kept;
}

int FilterDownloadedTrackLog(TrackPoints& points, const TrackLogSettings& settings,
                             TrackPointFilter speedFilter, ITransferContext* status) {
  // The count is taken before filtering because the message for a log kept unfiltered reports it.
  const int before = static_cast<int>(points.size());
  const DownloadFilterResult result = ApplyDownloadFilters(points, settings, speedFilter);
  char text[100];
  if (result.keptUnfiltered) {
    std::snprintf(text, sizeof text, "Filter(s) would remove all %d points, log kept unfiltered",
                  before);
    if (status) status->SetStatus(text);
    ShowInformationBox("Analyze track", text);
  } else if (result.removed > 0) {
    std::snprintf(text, sizeof text, "%d points removed by filter(s)", result.removed);
    ShowInformationBox("Analyze track", text);
  }
  return result.removed;
}
