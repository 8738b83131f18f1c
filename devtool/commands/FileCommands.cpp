/*
 * Carries out the file-menu commands for track logs and waypoints. Each command checks busy or the
 * view, builds a filter list from the format tables, and asks the dialogs for a path. It then
 * reads or writes through the chosen format's callbacks. Success replaces the current track log or
 * the session's waypoints, stores the folder in the settings and reports the file name and count
 * on the optional status. The format lists are built fresh for each call, and their order also
 * gives the filter indices the save dialogs return.
 */
#include "devtool/commands/FileCommands.h"

#include "devtool/commands/TrackLogSteps.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/FileFormats.h"
#include "devtool/files/TrackFileFormats.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFile.h"
#include "devtool/tracklog/DownloadFilters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Paths of this many characters or more are refused by WithExtension.
constexpr std::size_t kPathMax = 260;

// snprintf truncates anything longer than the buffer, so texts stay within 159 characters.
std::string Format(const char* pattern, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

// Separators go only between entries: {"A", "B"} gives "A;;B", and an empty list gives "".
std::string Join(const std::vector<std::string>& filters) {
  std::string joined;
  for (const std::string& f : filters)
    joined += (joined.empty() ? "" : ";;") + f;
  return joined;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The comparison is exact and case-sensitive.
bool IsIgc(const FileFormat& format) {
  return std::string_view(format.extension) == "igc";
}

std::vector<const FileFormat*> TrackFormats(bool writing) {
  std::vector<const FileFormat*> formats;
  for (const FileFormat& f : FileFormats()) {
    if (!(f.content & kContentTrackLog)) continue;
    // For writing, IGC formats are left out along with those without a writer; for reading, only a
    // reader is needed.
    if (writing ? (f.writeTrack && !IsIgc(f)) : f.readTrack != nullptr) formats.push_back(&f);
  }
  return formats;
}

std::vector<const FileFormat*> WaypointFormats(bool writing) {
  std::vector<const FileFormat*> formats;
  for (const FileFormat& f : WaypointFileFormats())
    if (writing ? f.writeWaypoints != nullptr : f.readWaypoints != nullptr) formats.push_back(&f);
  return formats;
}

std::vector<std::string> Filters(const std::vector<const FileFormat*>& formats) {
  std::vector<std::string> filters;
  for (const FileFormat* f : formats)
    filters.push_back(f->filter);
  return filters;
}

// The chosen name with the extension of the chosen filter when it has none; empty after "Too
// long file name".
std::string WithExtension(const std::string& path, const FileFormat& format, const char* caption) {
  std::string out = path;
  // The extension is appended only when the name has none: "flight" with "kml" becomes
  // "flight.kml", while "flight.v2" is kept. The length limit is checked after appending.
  if (std::filesystem::path(path).extension().empty()) out += std::string(".") + format.extension;
  if (out.size() >= kPathMax) {
    ShowErrorBox(caption, "Too long file name");
    return {};
  }
  return out;
}

const FileFormat* ChosenFormat(const std::string& path, const std::vector<const FileFormat*>& all,
                               int filter, FileContent content) {
  // The extension typed in the name wins, but only if that format is among the offered ones. For
  // example, "a.igc" is not offered for writing, so the filter index decides.
  if (const FileFormat* byName = FindFileFormatOfPath(path, content))
    for (const FileFormat* f : all)
      if (f == byName) return f;
  // An out-of-range filter index gives null, which the caller reports as an unknown type.
  return filter >= 0 && filter < static_cast<int>(all.size()) ? all[filter] : nullptr;
}

// Reads the file of a track format; gives the points (none after the reader's box or a
// cancelled choice) and what the log is known to be.
int ReadTrackFile(const FileFormat& format, const std::string& text, ITrackListChooser* chooser,
                  TrackLog& log, int& hashState) {
  // Reset first so every early return reports no hash.
  hashState = kHashNone;
  // IGC files fill the log directly; other readers fill a TrackFileResult that is copied over only
  // when they give a positive count.
  if (IsIgc(format)) return ReadIgcFile(text, log);
  TrackFileResult result;
  const int count = format.readTrack(text, chooser, result);
  if (count <= 0) return count;
  log.points = std::move(result.points);
  log.description.utc = result.utc;
  hashState = result.hashState;
  return count;
}

}  // namespace

TrackLogSpan TrackLogSpanOf(std::span<const TrackPointRecord> points) {
  if (points.empty()) return {};
  // The first and last points are taken as the start and end, without searching for the earliest
  // or latest time.
  const GpsTime first = points.front().time, last = points.back().time;
  auto text = [](GpsTime time) {
    const CalendarTime t = GpsTimeToCalendar(time);
    return Format("%d-%02d-%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
  };
  // A last time not after the first gives a zero span. For example, 3725 seconds prints as
  // "01:02:05".
  const std::uint32_t span = last > first ? last - first : 0;
  return {text(first), text(last),
          Format("%02u:%02u:%02u", span / 3600, span / 60 % 60, span % 60)};
}

std::vector<std::string> TrackFileFilters(bool writing) {
  return Filters(TrackFormats(writing));
}
std::vector<std::string> WaypointFileFilters(bool writing) {
  return Filters(WaypointFormats(writing));
}

TrackPoints SelectedPoints(std::span<const TrackPointRecord> points, std::span<const int> rows) {
  TrackPoints selected;
  selected.reserve(rows.size());
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(points.size())) selected.push_back(points[row]);
  return selected;
}

int OpenTrackLogFile(DriverSession& session, IDriverDialogs& dialogs, ITrackListChooser* chooser,
                     ITransferContext* status) {
  constexpr const char* kCaption = "Read track log file";
  // Every failure or cancellation in this command returns 0, never -1.
  if (!CheckNotBusy(session, kCaption)) return 0;
  const std::vector<const FileFormat*> formats = TrackFormats(false);
  std::vector<std::string> filters = Filters(formats);
  filters.push_back("All files (*.*)");
  const std::optional<std::string> path =
      dialogs.AskOpenFile(kCaption, Join(filters), SettingText(Setting::TrackLogDir));
  if (!path) return 0;
  // The format comes from the path alone; the filter chosen in the dialog is not used.
  const FileFormat* format = FindFileFormatOfPath(*path, kContentTrackLog);
  if (!format || !format->readTrack) {
    ShowErrorBox(kCaption, "Unknown track log file type");
    return 0;
  }
  std::string text;
  if (const int error = ReadWholeFile(*path, text); error != 0) {
    ShowSystemError(kCaption, error);
    return 0;
  }
  // The folder is stored as soon as the file is read, even if parsing then fails.
  SetSettingText(Setting::TrackLogDir, FolderOf(*path));

  TrackLog incoming;
  int hashState = kHashNone;
  if (ReadTrackFile(*format, text, chooser, incoming, hashState) <= 0 || incoming.points.empty()) {
    if (status) status->SetStatus(TrackFileReadStatus(0, kHashNone));
    return 0;
  }
  int first = -1;
  // first is 0-based, so the message adds 1. Yes removes the reversals, No keeps them, and Cancel
  // leaves the current log unchanged.
  if (CountTimeReversals(incoming.points, &first) > 0) {
    const platform::MsgButton answer = ShowYesNoCancelBox(
        "Read track log",
        Format("One or more positions (the first at pos. %d) go backwards in time. Remove ?",
               first + 1));
    if (answer == platform::mbCancel) {
      if (status) status->SetStatus("Operation aborted");
      return 0;
    }
    if (answer == platform::mbYes)
      incoming.points.resize(static_cast<std::size_t>(RemoveTimeReversals(incoming.points)));
  }

  TrackLog& current = CurrentTrackLog();
  if (!current.points.empty()) {
    // The loop repeats only after an overlap refusal, so the user can pick Overwrite or Cancel
    // instead.
    for (;;) {
      const IDriverDialogs::NewLog choice =
          dialogs.AskNewTrackLog(TrackLogSpanOf(current.points), TrackLogSpanOf(incoming.points));
      if (choice == IDriverDialogs::NewLog::Cancel) return 0;
      if (choice == IDriverDialogs::NewLog::Overwrite) break;
      // An append needs the new first time strictly after the current last time; equal times are
      // refused too.
      if (incoming.points.front().time <= current.points.back().time) {
        ShowErrorBox("Append track", "New track overlaps current one");
        continue;
      }
      TrackPoints joined = current.points;
      // The first appended point is marked as a segment start so the join is not treated as one
      // continuous track.
      incoming.points.front().flags |= kPointNewSegment;
      joined.insert(joined.end(), incoming.points.begin(), incoming.points.end());
      incoming.points = std::move(joined);
      // The joined log counts as UTC only if both parts were.
      incoming.description.utc = incoming.description.utc && current.description.utc;
      break;
    }
  }
  // Readers fill the pressure altitudes of the points; the log says whether it has any.
  incoming.description.pressureAltitude =
      incoming.description.pressureAltitude ||
      std::any_of(incoming.points.begin(), incoming.points.end(),
                  [](const TrackPointRecord& p) { return p.pressureAltitude != 0; });
  incoming.description.origin = kOriginFile;
  incoming.downloadTime = CalendarNowUtc();
  incoming.pilotName.clear();
  incoming.competitionId = -1;
  incoming.civlId = -1;
  // A log read from a file counts as saved, and the pilot name and ids are reset to empty and -1.
  incoming.saved = true;
  const int count = static_cast<int>(incoming.points.size());
  ReplaceCurrentTrackLog(std::move(incoming));
  session.view = ViewMode::TrackLog;
  if (status) {
    status->SetProduct(NameOf(*path));
    status->SetStatus(TrackFileReadStatus(count, hashState));
  }
  return count;
}

int SaveTrackLogAs(DriverSession& session, IDriverDialogs& dialogs, std::span<const int> rows,
                   ISplitLogChooser& splitChooser, ITransferContext* status) {
  constexpr const char* kCaption = "Save track log";
  // Errors give -1, while a declined question or a cancelled dialog gives 0.
  if (!RequireViewMode(session, kCaption, ViewMode::TrackLog)) return -1;
  const TrackLog& log = CurrentTrackLog();
  TrackPoints points = SelectedPoints(log.points, rows);
  if (points.empty()) {
    ShowErrorBox(kCaption, "No position(s) selected");
    return -1;
  }
  if (points.size() == 1 &&
      ShowQuestionBox(kCaption, "Only one position selected, continue ?") != platform::mbOK)
    return 0;

  const std::vector<const FileFormat*> formats = TrackFormats(true);
  const auto choice = dialogs.AskSaveFile(kCaption, Filters(formats),
                                          SettingText(Setting::TrackLogDir), std::string());
  if (!choice) return 0;
  const FileFormat* format = ChosenFormat(choice->path, formats, choice->filter, kContentTrackLog);
  if (!format) {
    ShowErrorBox(kCaption, "Unknown track log file type");
    return -1;
  }
  const std::string path = WithExtension(choice->path, *format, kCaption);
  if (path.empty()) return -1;
  // Stored as a 1-based position in the offered formats: the third format stores 3.
  SetSettingNumber(Setting::LogExportExt,
                   static_cast<std::uint32_t>(std::find(formats.begin(), formats.end(), format) -
                                              formats.begin() + 1));

  const TrackLogSettings settings = CurrentTrackLogSettings();
  // The vario filter works on the selected copy only; the current log keeps its points.
  if (settings.varioFilter > 0) {
    const std::size_t before = points.size();
    points.resize(static_cast<std::size_t>(RemoveClimbOutliers(points, settings.varioFilter)));
    if (points.size() != before)
      ShowNoticeBox(kCaption, Format("%d positions have been removed due to vario filtering",
                                     static_cast<int>(before - points.size())));
  }
  // A result of 0 or less ends the command with 0 before anything is written.
  if (SplitTrackLogForRun(points, settings, SettingText(Setting::PortName),
                          log.description.makerName, splitChooser, status) <= 0)
    return 0;

  TrackFileWrite in;
  in.points = points;
  in.description = log.description;
  in.optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  in.progress = status;
  // The folder and the saved flag change only after the writer returns 0.
  if (format->writeTrack(path, FileCreation::Replace, in) != 0) return -1;
  SetSettingText(Setting::TrackLogDir, FolderOf(path));
  CurrentTrackLog().saved = true;
  const int count = static_cast<int>(points.size());
  if (status) {
    status->SetProduct(NameOf(path));
    status->SetStatus(FormatPercent("% positions written", count));
  }
  return count;
}

int OpenWaypointFile(DriverSession& session, IDriverDialogs& dialogs, ITransferContext* status) {
  constexpr const char* kCaption = "Read waypoint file";
  if (!CheckNotBusy(session, kCaption)) return 0;
  std::vector<std::string> filters = WaypointFileFilters(false);
  filters.push_back("All files (*.*)");
  const std::optional<std::string> path =
      dialogs.AskOpenFile(kCaption, Join(filters), SettingText(Setting::WaypointDir));
  if (!path) return 0;
  std::string text;
  if (const int error = ReadWholeFile(*path, text); error != 0) {
    ShowSystemError(kCaption, error);
    return 0;
  }
  SetSettingText(Setting::WaypointDir, FolderOf(*path));
  Waypoints waypoints;
  const FileFormat* format = FindWaypointFormatOfPath(*path);
  // A path of unknown type is read as a table instead of being refused.
  const int count =
      format ? format->readWaypoints(text, waypoints) : ReadWaypointsForTable(text, waypoints);
  if (count <= 0 || waypoints.empty()) {
    // Only a count of exactly 0 shows a box here; a negative count returns without one.
    if (count == 0) ShowErrorBox(kCaption, "No waypoints found");
    return 0;
  }
  session.waypoints = std::move(waypoints);
  session.view = ViewMode::Waypoints;
  if (status) {
    status->SetProduct(NameOf(*path));
    status->SetStatus(FormatPercent("% waypoints read", count));
  }
  return count;
}

int SaveWaypointFileAs(DriverSession& session, IDriverDialogs& dialogs, ITransferContext* status) {
  constexpr const char* kCaption = "Save waypoint file";
  if (!CheckNotBusy(session, kCaption)) return -1;
  if (session.waypoints.empty()) {
    ShowErrorBox(kCaption, "No waypoints in list");
    return -1;
  }
  const std::vector<const FileFormat*> formats = WaypointFormats(true);
  const auto choice = dialogs.AskSaveFile(kCaption, Filters(formats),
                                          SettingText(Setting::WaypointDir), std::string());
  if (!choice) return 0;
  const FileFormat* format = FindWaypointFormatOfPath(choice->path);
  // A format taken from the typed extension is used only if it can write; otherwise the filter
  // index decides.
  if (!format || !format->writeWaypoints)
    format = choice->filter >= 0 && choice->filter < static_cast<int>(formats.size())
                 ? formats[choice->filter]
                 : nullptr;
  if (!format) {
    ShowErrorBox(kCaption, "Unknown waypoint file type");
    return -1;
  }
  // The extension is added only when the typed name does not already point to the chosen format.
  const std::string path = FindWaypointFormatOfPath(choice->path) == format
                               ? choice->path
                               : WithExtension(choice->path, *format, kCaption);
  if (path.empty()) return -1;
  if (format->writeWaypoints(path, FileCreation::Replace, session.waypoints) != 0) return -1;
  SetSettingText(Setting::WaypointDir, FolderOf(path));
  const int count = static_cast<int>(session.waypoints.size());
  if (status) {
    status->SetProduct(NameOf(path));
    status->SetStatus(FormatPercent("% waypoints written", count));
  }
  return count;
}

IgcSaveSettings CurrentIgcSaveSettings() {
  IgcSaveSettings s;
  s.folder = SettingText(Setting::IgcDir);
  // The five texts are set in the order pilot, glider type, glider id, site, class.
  s.values.texts = {SettingText(Setting::IgcPilotName), SettingText(Setting::IgcGliderType),
                    SettingText(Setting::IgcGliderId), SettingText(Setting::IgcSite),
                    SettingText(Setting::IgcClass)};
  s.values.addEnl = SettingNumber(Setting::IgcAddEnl) != 0;
  s.competitionId = SettingText(Setting::IgcContestId);
  s.varioFilter = static_cast<int>(SettingNumber(Setting::VarioFilter));
  return s;
}

void StoreIgcSaveSettings(const IgcSaveSettings& s) {
  // Writes back only the folder, the five texts and the ENL flag; the competition id and the vario
  // filter are not stored here.
  SetSettingText(Setting::IgcDir, s.folder);
  SetSettingText(Setting::IgcPilotName, s.values.texts.pilot);
  SetSettingText(Setting::IgcGliderType, s.values.texts.gliderType);
  SetSettingText(Setting::IgcGliderId, s.values.texts.gliderId);
  SetSettingText(Setting::IgcSite, s.values.texts.site);
  SetSettingText(Setting::IgcClass, s.values.texts.competitionClass);
  SetSettingNumber(Setting::IgcAddEnl, s.values.addEnl ? 1 : 0);
}
