#pragma once
// The main window's state without the window: the view mode, the busy rule, the waypoint list,
// and the device commands from their start to their completion on the main thread. The track
// log itself is CurrentTrackLog(). Only the main thread touches a session.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/airspace/Airspace.h"
#include "devtool/commands/DeviceCommands.h"
#include "devtool/tracklog/TrackLog.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TransferResult;

enum class ViewMode { Waypoints = 0, TrackLog = 1, Airspaces = 2, Pilots = 3 };

struct DriverSession {
  ViewMode view = ViewMode::TrackLog;
  bool busy = false;  // a device transfer runs; cleared by its completion or by an abort
  bool utm = false;   // positions in the list as UTM
  Waypoints waypoints;
  Airspaces airspaces;  // the CTR list, each with its selection flag
};

inline constexpr const char kBusyText[] = "Busy GPS driver";

// False after the box "Busy GPS driver" (captioned caption) while a transfer runs.
bool CheckNotBusy(const DriverSession& session, std::string_view caption);
// False after "Busy GPS driver" or "Incorrect view mode" when the window is not in mode.
bool RequireViewMode(const DriverSession& session, std::string_view caption, ViewMode mode);

// The track log settings as the settings hold them.
TrackLogSettings CurrentTrackLogSettings();

// "&Read track log": refuses while busy; asks "Continue without saving current track log ?"
// (caption "Unsaved track log") over an unsaved log; starts the transfer. The previous log stays
// until a download succeeds. Gives 0 when the transfer started (busy is set), -1 otherwise.
int StartTrackLogRead(DriverSession& session, ITransferContext* lines, int type, int parameter,
                      CompletionCallback completion);
// The completion of a track log read, on the main thread: clears busy; a download with points
// goes through the download filters and becomes the current log (unsaved, downloaded now) and
// the view shows it. Gives the number of points of the new log, or -1 (the previous log stays).
int FinishTrackLogRead(DriverSession& session, TransferResult& result, ITransferContext* status);

// "&Read Wpts": gives 0 when started.
int StartWaypointRead(DriverSession& session, ITransferContext* lines, int type, int parameter,
                      CompletionCallback completion);
// Replaces the waypoint list and shows the waypoint view; gives the count, or -1 (list kept).
int FinishWaypointRead(DriverSession& session, TransferResult& result);

// "&Write Wpts": needs the waypoint view and a selection ("No waypoints selected"); sends the
// selected rows with the naming mode, then the waypoints appended gives as they are (asked only
// once the selection is good; nothing cancels the upload). Gives 0 when started.
using AppendedWaypoints = std::function<std::optional<Waypoints>()>;
int StartWaypointWrite(DriverSession& session, ITransferContext* lines,
                       const WaypointCommand& command, std::span<const int> selectedRows,
                       CompletionCallback completion, const AppendedWaypoints& appended = {});
// "Send wpts. as Garmin log (COM)" / "(USB)": the selected waypoints go to the unit as one
// track (type 0 or 8), with the same checks as "&Write Wpts". Gives 0 when started.
int StartWaypointsAsTrack(DriverSession& session, ITransferContext* lines, int type,
                          std::span<const int> selectedRows, CompletionCallback completion);
// "Send to &Garmin as a log" / "Garmin &USB" / "Send to &Compeo/Competino" / "Flytec 50xx/60xx":
// needs airspaces ("No CTR in list") and a selection ("No CTR(s) selected", caption "Upload
// CTR"). For a Garmin unit the selected airspaces become tracks of points here, on the calling
// thread (AirspaceToPoints at the settings' accuracy; none: the upload reports it); for a
// Brauniger/Flytec instrument the names are checked on their first 17 characters first
// (CheckInstrumentNames). Gives 0 when started.
int StartAirspaceUpload(DriverSession& session, ITransferContext* lines, int type,
                        CompletionCallback completion);
// "Read from &Compeo/Competino" / "Flytec 50xx/60xx": gives 0 when started.
int StartAirspaceListRead(DriverSession& session, ITransferContext* lines, int type,
                          CompletionCallback completion);
// The airspaces read replace the list and the view shows them; gives the count, or -1 (list
// kept).
int FinishAirspaceListRead(DriverSession& session, TransferResult& result);

// The end of any other transfer: clears busy. Gives the transfer's result.
int FinishTransfer(DriverSession& session, const TransferResult& result);

// "&Abort transfer": when busy, clears the flag and asks the worker to stop.
void AbortTransfer(DriverSession& session);
