#pragma once
// The main window's file commands without their windows: "&Open log" and "Save log &As..." in
// every track format of the file table, "Open wpts." and "Save &wpts. As..." in every waypoint
// format (which together convert waypoint files), and the "New Track Log" choice. File dialogs
// and the choice go through IDriverDialogs; boxes through DriverUi.

#include "devtool/commands/DriverSession.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/TrackSplit.h"

#include <span>
#include <string>
#include <vector>

class ITrackListChooser;
class ITransferContext;

// Start, end and duration of a log as the dialog "New Track Log" shows them.
struct TrackLogSpan {
  std::string start;  // "YYYY-MM-DD  hh:mm:ss"
  std::string end;
  std::string duration;  // "hh:mm:ss"
};
TrackLogSpan TrackLogSpanOf(std::span<const TrackPointRecord> points);

class IDriverDialogs : public IIgcDialogs, public IKmlSaveDialogs {
 public:
  using IIgcDialogs::AskSaveFile;
  using IKmlSaveDialogs::AskSaveFile;
  enum class NewLog { Overwrite, Append, Cancel };
  // The dialog "New Track Log" with "Current:" and "New:".
  virtual NewLog AskNewTrackLog(const TrackLogSpan& current, const TrackLogSpan& incoming) = 0;
};

// The file-dialog filters of the track formats that can be read (or written, without IGC, which
// has its own save), "<name> files (*.<ext>)", in table order.
std::vector<std::string> TrackFileFilters(bool writing);
std::vector<std::string> WaypointFileFilters(bool writing);

// "&Open log": reads the chosen file with the reader of its type; positions that go backwards
// in time are removed on yes, kept on no ("Operation aborted" on cancel); over a loaded log the
// dialog "New Track Log" chooses to overwrite or append (only after the current log's end, else
// "New track overlaps current one"). The result becomes the current log (origin file, read now,
// no pilot). The status line shows "%d positions read" (with "(Signature ok)" for a verified KML
// file). Gives the number of points of the new log, 0 when nothing changed.
int OpenTrackLogFile(DriverSession& session, IDriverDialogs& dialogs, ITrackListChooser* chooser,
                     ITransferContext* status);

// "Save log &As...": writes the selected rows (all of them when selectedRows is empty and
// wholeLog is set) after the vario filter and the flight split, in the format of the chosen
// filter or the name's extension. The product line shows the file's name and the status line
// "%d positions written". Gives the number written, 0 when cancelled, -1 after an error box.
int SaveTrackLogAs(DriverSession& session, IDriverDialogs& dialogs, std::span<const int> rows,
                   ISplitLogChooser& splitChooser, ITransferContext* status);

// "Open wpts.": the list becomes the file's waypoints and the waypoint view shows. Gives the
// count, 0 when nothing changed.
int OpenWaypointFile(DriverSession& session, IDriverDialogs& dialogs, ITransferContext* status);
// "Save &wpts. As...": writes the whole list. Gives the count, 0 when cancelled, -1 on error.
int SaveWaypointFileAs(DriverSession& session, IDriverDialogs& dialogs, ITransferContext* status);

// The points of rows (list order, out-of-range rows left out).
TrackPoints SelectedPoints(std::span<const TrackPointRecord> points, std::span<const int> rows);

// The IGC save's settings as the settings hold them, and the values typed stored back.
IgcSaveSettings CurrentIgcSaveSettings();
void StoreIgcSaveSettings(const IgcSaveSettings& settings);
