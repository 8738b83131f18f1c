/*
 * Runs each device command in two halves on the session. A Start function checks the busy flag
 * (and, where needed, the view and the selection). It then hands StartGpsAccess an access
 * function, protocol type, parameter, completion and payload. It sets busy only when that start
 * succeeds. The matching Finish function, called from the completion, clears busy first. It then
 * takes the payload out of result.data by type and replaces the current track log, the waypoints
 * or the airspaces. AbortTransfer is the only other way busy is cleared.
 */
#include "devtool/commands/DriverSession.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/HandOver.h"
#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/airspace/AirspaceNames.h"
#include "devtool/airspace/AirspacePoints.h"
#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/commands/TrackLogSteps.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/garmin/TrackUpload.h"
#include "devtool/tracklog/IgcFile.h"

#include <utility>

namespace fn = access_function;

bool CheckNotBusy(const DriverSession& session, std::string_view caption) {
  // An idle session passes without any box.
  if (!session.busy) return true;
  ShowErrorBox(caption, kBusyText);
  return false;
}

bool RequireViewMode(const DriverSession& session, std::string_view caption, ViewMode mode) {
  // The busy check comes first, so a busy session shows the busy box rather than the view-mode
  // box.
  if (!CheckNotBusy(session, caption)) return false;
  if (session.view == mode) return true;
  ShowErrorBox(caption, "Incorrect view mode");
  return false;
}

TrackLogSettings CurrentTrackLogSettings() {
  TrackLogSettings settings;
  // Flags become true for any nonzero stored number; the vario filter stays a number, because it
  // is passed on as a threshold.
  settings.trackGapTime = SettingNumber(Setting::TrackGapTime);
  settings.downloadFilter = SettingNumber(Setting::DownloadFilter) != 0;
  settings.timestampFilter = SettingNumber(Setting::TimestampFilter) != 0;
  settings.varioFilter = static_cast<int>(SettingNumber(Setting::VarioFilter));
  settings.speedFilter = SettingNumber(Setting::LogFilter) != 0;
  return settings;
}

int StartTrackLogRead(DriverSession& session, ITransferContext* lines, int type, int parameter,
                      CompletionCallback completion) {
  if (!CheckNotBusy(session, "Read track log")) return -1;
  const TrackLog& log = CurrentTrackLog();
  // Reading all tracks of a Brauniger/Flytec goes into a KML file and leaves the log alone.
  const bool replacesLog = type != protocol_type::kBraunigerAllTracks;
  // The question is skipped for an empty or saved log and while a batch command runs. Any answer
  // but OK leaves the busy flag and the transfer untouched.
  if (replacesLog && !log.points.empty() && !log.saved && !CurrentBatchCommand() &&
      ShowQuestionBox("Unsaved track log", "Continue without saving current track log ?") !=
          platform::mbOK)
    return -1;
  session.view = ViewMode::TrackLog;
  if (StartGpsAccess(lines, fn::kReadTrackLog, type, parameter, std::move(completion), {}) != 0)
    return -1;
  // Busy is set only after StartGpsAccess returns 0, so a failed start leaves the session free for
  // another command.
  session.busy = true;
  return 0;
}

int FinishTrackLogRead(DriverSession& session, TransferResult& result, ITransferContext* status) {
  // Cleared before any check, so every return path leaves the session idle.
  session.busy = false;
  // Families that deliver an instrument's IGC file with the points hand over a whole log.
  TrackLog* delivered = std::any_cast<TrackLog>(&result.data);
  // The pointer form of std::any_cast gives null on a type mismatch. The points are taken from a
  // delivered TrackLog when there is one, otherwise from plain TrackPoints, otherwise there are
  // none.
  TrackPoints* points = delivered ? &delivered->points : std::any_cast<TrackPoints>(&result.data);
  // A failure, a missing payload or zero points returns before the current log is touched.
  if (result.result < 0 || !points || points->empty()) return -1;
  TrackLog log;
  if (delivered) {
    log.signedIgc = std::move(delivered->signedIgc);
    log.signedIgcDate = delivered->signedIgcDate;
    log.signedIgcSerial = delivered->signedIgcSerial;
  }
  // The filters edit the points in place, so they must run before the points move into the new
  // log.
  FilterDownloadedTrackLog(*points, CurrentTrackLogSettings(), RemoveSpeedSpikes, status);
  log.points = std::move(*points);
  log.description = result.description;
  log.protocolType = result.type;
  log.downloadTime = CalendarNowUtc();
  // selection[0] and selection[1] become the log's competition and CIVL ids.
  log.competitionId = result.selection[0];
  log.civlId = result.selection[1];
  log.saved = false;
  if (!result.signedIgc.empty()) {
    // The instrument's own file travels with the points; its A record names the logger.
    IgcParseResult parsed;
    // A separately delivered IGC text replaces the one copied from a delivered log only when
    // ParseIgcText reports a positive result; otherwise the earlier values stay.
    if (ParseIgcText(result.signedIgc, parsed) > 0) {
      log.signedIgc = std::move(result.signedIgc);
      log.signedIgcDate = parsed.date;
      log.signedIgcSerial = parsed.serial;
    }
  }
  // Counted before the move, since log is empty afterwards.
  const int count = static_cast<int>(log.points.size());
  ReplaceCurrentTrackLog(std::move(log));
  session.view = ViewMode::TrackLog;
  return count;
}

int StartWaypointRead(DriverSession& session, ITransferContext* lines, int type, int parameter,
                      CompletionCallback completion) {
  if (!CheckNotBusy(session, "Read waypoints")) return -1;
  if (StartGpsAccess(lines, fn::kReadWaypoints, type, parameter, std::move(completion), {}) != 0)
    return -1;
  session.busy = true;
  return 0;
}

int FinishWaypointRead(DriverSession& session, TransferResult& result) {
  session.busy = false;
  Waypoints* waypoints = std::any_cast<Waypoints>(&result.data);
  // On failure the existing waypoint list and view stay.
  if (result.result < 0 || !waypoints) return -1;
  session.waypoints = std::move(*waypoints);
  session.view = ViewMode::Waypoints;
  return static_cast<int>(session.waypoints.size());
}

namespace {

// The selected waypoints of the waypoint view; false after the box.
bool SelectedWaypoints(const DriverSession& session, std::span<const int> rows, const char* caption,
                       Waypoints& selected) {
  // Rows outside the list are skipped; the copies follow the order of rows, and a repeated row is
  // copied twice.
  if (!RequireViewMode(session, caption, ViewMode::Waypoints)) return false;
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(session.waypoints.size()))
      selected.push_back(session.waypoints[static_cast<std::size_t>(row)]);
  if (selected.empty()) {
    ShowErrorBox(caption, "No waypoints selected");
    return false;
  }
  return true;
}

}  // namespace

int StartWaypointWrite(DriverSession& session, ITransferContext* lines,
                       const WaypointCommand& command, std::span<const int> selectedRows,
                       CompletionCallback completion, const AppendedWaypoints& appended) {
  Waypoints selected;
  if (!SelectedWaypoints(session, selectedRows, "Write waypoints", selected)) return -1;
  // The callback runs only after the selection check passes. An empty callback means nothing is
  // appended. A callback returning nullopt ends the command with -1 before any transfer starts.
  std::optional<Waypoints> more = appended ? appended() : Waypoints{};
  if (!more) return -1;
  // Type 17 takes its list choice as the sub-parameter; the others name the waypoints here.
  const bool naming = command.type != protocol_type::kDigifly;
  // The parameter becomes the naming mode: an ID+Name row with 2 gives IdAndName.
  Waypoints sent = naming ? ApplyNamingMode(selected, static_cast<NamingMode>(command.parameter))
                          : std::move(selected);
  // The appended waypoints are added after naming, so they are sent with their names unchanged.
  sent.insert(sent.end(), more->begin(), more->end());
  if (StartGpsAccess(lines, fn::kWriteWaypoints, command.type, command.parameter,
                     std::move(completion), std::move(sent)) != 0)
    return -1;
  session.busy = true;
  return 0;
}

int StartWaypointsAsTrack(DriverSession& session, ITransferContext* lines, int type,
                          std::span<const int> selectedRows, CompletionCallback completion) {
  Waypoints selected;
  if (!SelectedWaypoints(session, selectedRows, "Send waypoints as track log", selected)) return -1;
  // Waypoints-as-track always passes 0 as the sub-parameter.
  if (StartGpsAccess(lines, fn::kSendWaypointsAsTrack, type, 0, std::move(completion),
                     std::move(selected)) != 0)
    return -1;
  session.busy = true;
  return 0;
}

int StartAirspaceUpload(DriverSession& session, ITransferContext* lines, int type,
                        CompletionCallback completion) {
  static constexpr char kCaption[] = "Upload CTR";
  if (!CheckNotBusy(session, kCaption)) return -1;
  if (!RequireSelectedAirspaces(session.airspaces, kCaption)) return -1;
  std::any data;
  // Garmin types get the points built here; other types get the selected Airspace records
  // themselves.
  if (type == protocol_type::kGarminSerial || type == protocol_type::kGarminUsb) {
    garmin::AirspaceTracks tracks;
    const int accuracy = AirspaceAccuracy();
    // Read once, so every track of one upload is built with the same time.
    const GpsTime now = GpsTimeNow();
    for (std::size_t n = 0; n < session.airspaces.size(); ++n) {
      const Airspace& a = session.airspaces[n];
      if (!a.selected) continue;
      garmin::AirspaceTrack track;
      track.name = a.name;
      // n is the index in the whole list, not in the selection, so an airspace keeps the same
      // index whichever others are selected.
      AirspaceToPoints(a, static_cast<int>(n), accuracy, now, track.points);
      tracks.push_back(std::move(track));
    }
    data = std::move(tracks);
  } else {
    // The names are checked over the whole list, and any clash ends the command before a transfer
    // starts.
    if (CheckInstrumentNames(session.airspaces) != NameClash::None) return -1;
    Airspaces selected;
    for (const Airspace& a : session.airspaces)
      if (a.selected) selected.push_back(a);
    data = std::move(selected);
  }
  if (StartGpsAccess(lines, fn::kUploadAirspaces, type, 0, std::move(completion),
                     std::move(data)) != 0)
    return -1;
  session.busy = true;
  return 0;
}

int StartAirspaceListRead(DriverSession& session, ITransferContext* lines, int type,
                          CompletionCallback completion) {
  if (!CheckNotBusy(session, "Read CTR list")) return -1;
  if (StartGpsAccess(lines, fn::kReadAirspaceList, type, 0, std::move(completion), {}) != 0)
    return -1;
  session.busy = true;
  return 0;
}

int FinishAirspaceListRead(DriverSession& session, TransferResult& result) {
  session.busy = false;
  Airspaces* airspaces = std::any_cast<Airspaces>(&result.data);
  if (result.result < 0 || !airspaces) return -1;
  session.airspaces = std::move(*airspaces);
  session.view = ViewMode::Airspaces;
  return static_cast<int>(session.airspaces.size());
}

int FinishTransfer(DriverSession& session, const TransferResult& result) {
  // Only clears busy; the result value passes through unchanged.
  session.busy = false;
  return result.result;
}

void AbortTransfer(DriverSession& session) {
  // Without a running transfer this does nothing. The worker is asked to stop only when
  // GpsAccessRunning reports it running.
  if (!session.busy) return;
  session.busy = false;
  if (GpsAccessRunning()) AbortGpsAccess();
}
