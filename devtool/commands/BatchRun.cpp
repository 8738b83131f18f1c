/*
 * Carries out the command-line batch actions: the file conversions that run before any window, and
 * the transfers that start an instrument access and write out what it brings back. RunBatchAction
 * reads the current batch command, sets port and timeout, starts the matching read or write with a
 * completion routed through HandOverTo to receiver, and tells the host "Transfer started".
 * FinishBatchAction runs on that completion. It writes the files through the track, IGC, waypoint
 * or flight-list writers and reports "Transfer completed" or its error form. It then returns 1
 * when the run should exit, else it clears the batch command so the window goes on interactively.
 * Both halves read the shared current batch command and current track log.
 */
#include "devtool/commands/BatchRun.h"

#include "devtool/access/AccessTypes.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/HandOver.h"
#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/commands/CommandLine.h"
#include "devtool/commands/CompetitionSteps.h"
#include "devtool/commands/TrackLogFileSteps.h"
#include "devtool/commands/TrackLogSteps.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/FileFormats.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/files/TrackFileFormats.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFile.h"
#include "devtool/protocols/flymaster/PilotData.h"
#include "devtool/services/CompetitionIds.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/IgcSteps.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

namespace {

// Any path that stat can examine counts as existing, a directory included.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// These four downloads end in WriteTrackLog, or in WriteIgcLog for IgcLog, once the read
// completes.
bool IsTrackDownload(BatchAction a) {
  return a == BatchAction::OziLog || a == BatchAction::KmlLog || a == BatchAction::MpsLog ||
         a == BatchAction::IgcLog;
}
bool IsWaypointDownload(BatchAction a) {
  return a == BatchAction::ReadWaypoints || a == BatchAction::ReadGeoWaypoints;
}
bool IsWaypointUpload(BatchAction a) {
  return a == BatchAction::WriteWaypoints || a == BatchAction::WriteWaypoints2;
}

// The output file rule: with OVERWRITE the file is created or replaced; otherwise it must be
// new, unless the user, asked, lets it be replaced (a hidden run asks nobody and keeps it).
// False when nothing is to be written.
bool OutputCreation(const BatchCommand& command, const std::string& path, FileCreation& creation) {
  creation = command.overwrite ? FileCreation::Replace : FileCreation::New;
  if (command.overwrite || !Exists(path)) return true;
  if (MessageBoxesSuppressed()) {
    ShowErrorBox("File creation", "File already exists");
    return false;
  }
  // Any answer other than OK keeps the file and writes nothing.
  if (ShowQuestionBox("File creation", "File already exists, overwrite ?") != platform::mbOK)
    return false;
  creation = FileCreation::Replace;
  return true;
}

// The working copy of the current log for a writer (split and filters of the run); false after
// "No positions" (caption caption) or a cancelled or failed copy.
bool CopyLogForWriting(const BatchCommand& command, ISplitLogChooser& chooser,
                       ITransferContext* lines, const char* caption, TrackPoints& copy) {
  // An empty log gets its own message here, before any copy is tried.
  if (CurrentTrackLog().points.empty()) {
    ShowErrorBox(caption, "No positions");
    return false;
  }
  // A positive copy result alone is not enough: the copy must hold points too, because
  // WriteTrackLog takes copy.front() next.
  return CopyCurrentTrackLogForSaving(copy, CurrentTrackLogSettings(), command.portName, chooser,
                                      lines) > 0 &&
         !copy.empty();
}

// Writes the current track log as command asks; gives the positions written, -1 when none.
int WriteTrackLog(const BatchCommand& command, ISplitLogChooser& chooser, ITransferContext* lines) {
  const TrackLog& log = CurrentTrackLog();
  TrackPoints copy;
  if (!CopyLogForWriting(command, chooser, lines, "Download track log", copy)) return -1;
  // $date and $time come from the first point of the working copy, not of the whole log.
  const std::string path = SubstituteDateTime(command.fileName, copy.front().time);
  // IgcLog never comes here, since FinishBatchAction sends it to WriteIgcLog; any other track
  // action falls to "plt".
  const char* extension = command.action == BatchAction::KmlLog   ? "kml"
                          : command.action == BatchAction::MpsLog ? "mps"
                                                                  : "plt";
  const FileFormat* format = FindFileFormat(extension, kContentTrackLog);
  FileCreation creation;
  // The format is checked first, so a missing format or writer never leads to the overwrite
  // question.
  if (!format || !format->writeTrack || !OutputCreation(command, path, creation)) return -1;
  TrackFileWrite in;
  in.points = copy;
  in.description = log.description;
  in.optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  in.progress = lines;
  if (format->writeTrack(path, creation, in) != 0) return -1;
  // The current log counts as saved only after the writer reported success.
  CurrentTrackLog().saved = true;
  const int count = static_cast<int>(copy.size());
  if (lines) {
    lines->SetProduct(path);
    lines->SetStatus(FormatPercent("% positions written", count));
  }
  return count;
}

// The highest flight number a generated IGC name tries.
constexpr int kMaxFlightNumber = 35;

// Writes the current track log as IGC by the IGC naming rule; gives the positions written (the
// bytes for an instrument's own file), -1 after the error.
int WriteIgcLog(const BatchCommand& command, ISplitLogChooser& chooser, ITransferContext* lines) {
  static constexpr char kCaption[] = "Save IGC log";
  const TrackLog& log = CurrentTrackLog();
  std::string text, serial;
  GpsTime date = 0;
  int count = 0;
  // A stored signed file is written unchanged, so the run's split and filters do not apply, and
  // the count is all points of the log.
  const bool instrumentFile = !log.signedIgc.empty();
  if (instrumentFile) {
    // The instrument's signed file goes out unchanged.
    text = log.signedIgc;
    date = log.signedIgcDate;
    serial = log.signedIgcSerial;
    count = static_cast<int>(log.points.size());
  } else {
    TrackPoints copy;
    if (!CopyLogForWriting(command, chooser, lines, kCaption, copy)) return -1;
    IgcWriteInput in;
    in.points = copy;
    in.origin = log.description.origin;
    // Only a downloaded log is signed.
    in.sign = log.description.origin == kOriginDownload;
    in.pilot = command.pilot;
    in.gliderId = command.gliderId;
    in.productDescription = log.description.productDescription;
    in.downloadTime = log.downloadTime;
    if (WriteIgcText(in, text) < 0) {
      ShowErrorBox(kCaption, "Memory allocation error");
      return -1;
    }
    serial = "000";
    date = copy.front().time;
    count = static_cast<int>(copy.size());
  }
  const std::string value = SubstituteDateTime(command.fileName, date);
  // A name ending in '/' is a directory: names are generated in it from the date, "xxx" for the
  // instrument's file or "xqv", the serial and a flight number 01 to 35.
  const bool generated = value.back() == '/';
  const FileCreation creation = command.overwrite ? FileCreation::Replace : FileCreation::New;
  const CalendarTime day = GpsTimeToCalendar(date);
  // Each pass either returns or, for a generated name that already exists, tries the next flight
  // number.
  for (int number = 1;; ++number) {
    std::string path = value;
    if (generated) {
      if (number > kMaxFlightNumber) {
        ShowErrorBox(kCaption, "No free flight number available");
        return -1;
      }
      char name[96];
      std::snprintf(name, sizeof name, "%d-%02d-%02d-%s-%s-%02d.igc", day.year, day.month, day.day,
                    instrumentFile ? "xxx" : "xqv", serial.c_str(), number);
      path += name;
    }
    if (path.size() >= 4096) {
      ShowErrorBox(kCaption, "Too long file name");
      return -1;
    }
    std::string why;
    const FileWriteResult written = WriteFileSafely(path, text, creation, &why);
    if (written == FileWriteResult::Written) {
      if (lines) {
        lines->SetProduct(path);
        lines->SetStatus(FormatPercent("% positions written", count));
      }
      return count;
    }
    // For a name given in full, Exists is not retried: it ends in the "possibly already existing"
    // error unless OVERWRITE was set.
    if (written == FileWriteResult::Exists && generated) continue;  // the next flight number
    if (written == FileWriteResult::WriteFailed)
      ShowErrorBox(kCaption, "File write error: " + why);
    else if (command.overwrite)
      ShowErrorBox(kCaption, "File open error");
    else
      ShowErrorBox(kCaption, "File open error, possibly already existing");
    return -1;
  }
}

int WriteWaypointList(const BatchCommand& command, const Waypoints& waypoints,
                      ITransferContext* lines) {
  if (waypoints.empty()) {
    ShowErrorBox("Download waypoints", "No waypoints");
    return -1;
  }
  // A sample file name selects the format by its ending: .geo.wpt for ReadGeoWaypoints, else
  // .ozi.wpt.
  const char* kind = command.action == BatchAction::ReadGeoWaypoints ? "x.geo.wpt" : "x.ozi.wpt";
  const FileFormat* format = FindWaypointFormatOfPath(kind);
  FileCreation creation;
  if (!format || !format->writeWaypoints || !OutputCreation(command, command.fileName, creation))
    return -1;
  if (format->writeWaypoints(command.fileName, creation, waypoints) != 0) return -1;
  const int count = static_cast<int>(waypoints.size());
  if (lines) {
    lines->SetProduct(command.fileName);
    lines->SetStatus(FormatPercent("% waypoints written", count));
  }
  return count;
}

// Reads the waypoints to upload; false after the error.
// The flight list of a FLIGHTLIST run: sent to the host window as one notification followed by
// "Transfer completed", or written to the NOTIFY path (replaced with OVERWRITE, else a new
// file). A failed read reaches the host as "Transfer completed (error)". Gives whether the list
// was delivered.
bool DeliverFlightList(const BatchCommand& command, const TransferResult& result) {
  // A missing list, or data of another type, gives null and counts as a failed read.
  const auto* entries = std::any_cast<std::vector<FlightListEntry>>(&result.data);
  const bool toHost = command.host != nullptr;
  std::string text;
  // The text is built for a file when there is no host window, else for the notification.
  if (result.result < 0 || !entries || BuildFlightListText(*entries, !toHost, text) < 0) {
    if (toHost) NotifyHost("Transfer completed (error)");
    return false;
  }
  if (toHost) {
    NotifyHost(text);
    NotifyHost("Transfer completed");
    return true;
  }
  // Without a host and without a NOTIFY path the list is built but goes nowhere, so the call gives
  // false.
  if (command.notifyPath.empty()) return false;
  const FileCreation creation = command.overwrite ? FileCreation::Replace : FileCreation::New;
  std::string why;
  switch (WriteFileSafely(command.notifyPath, text, creation, &why)) {
    case FileWriteResult::Written:
      return true;
    case FileWriteResult::Exists:
      ShowErrorBox("Save flight list", "File open error, possibly already existing");
      return false;
    case FileWriteResult::CreateFailed:
      ShowErrorBox("Save flight list", "File open error");
      return false;
    // Every other outcome is reported as a write error, with the reason when WriteFileSafely gave
    // one.
    default:
      ShowErrorBox("Save flight list",
                   why.empty() ? "File write error" : "File write error: " + why);
      return false;
  }
}

bool ReadUploadFile(const BatchCommand& command, Waypoints& waypoints) {
  std::string bytes;
  // A nonzero code from the read is shown as a system error.
  if (const int code = ReadWholeFile(command.fileName, bytes); code != 0) {
    ShowSystemError("Error opening waypoint file", code);
    return false;
  }
  if (bytes.empty()) {
    ShowErrorBox("Reading waypoint file", "File is empty");
    return false;
  }
  // A file that holds no waypoints counts as a failure, like an unreadable one.
  return ReadWaypointFile(bytes, nullptr, waypoints) > 0;
}

int ConvertWaypointFile(const BatchCommand& command) {
  Waypoints waypoints;
  const FileFormat* format = FindWaypointFormatOfPath(command.destination);
  FileCreation creation = FileCreation::New;
  // An existing destination follows the output file rule: a hidden run cannot be asked.
  const bool ok = format && format->writeWaypoints && ReadUploadFile(command, waypoints) &&
                  OutputCreation(command, command.destination, creation) &&
                  format->writeWaypoints(command.destination, creation, waypoints) == 0;
  // Whichever step failed, the user and the host get the same single message, and the exit status
  // is 1.
  if (!ok) {
    ShowErrorBox(kCommandLineCaption, "Waypoint file conversion failed");
    NotifyHost("Waypoint file conversion failed");
    return 1;
  }
  NotifyHost("Waypoint file converted");
  return 0;
}

// The longest file name the conversions take.
constexpr std::size_t kMaxConversionName = 4095;

// KML2IGC: the exit status and one line on standard error for each failure.
int KmlToIgc(const std::string& source) {
  // Each failure has its own status: -1 name too long, -2 open, -4 empty, -7 no track, -8 IGC
  // text, -9 create, -10 write.
  const auto fail = [](int status, const char* text) {
    std::fprintf(stderr, "Kml2igc: %s\n", text);
    return status;
  };
  if (source.size() > kMaxConversionName) return fail(-1, "Too long file name");
  std::string bytes;
  if (ReadWholeFile(source, bytes) != 0) return fail(-2, "Failed to open source file");
  if (bytes.empty()) return fail(-4, "Source file is empty");
  TrackFileResult read;
  if (ReadKmlTrack(bytes, true, nullptr, read) <= 0)
    return fail(-7, "No tracklog found in source file");
  IgcWriteInput in;
  in.points = read.points;
  in.serial.clear();
  in.downloadTime = CalendarNowUtc();
  std::string text;
  if (WriteIgcText(in, text) < 0) return fail(-8, "Failed to generate igc file contents");
  const std::size_t slash = source.rfind('/');
  const std::size_t dot = source.rfind('.');
  // A dot counts as the extension only after the last slash: "a.b/track" gives "a.b/track.igc",
  // "dir/track.kml" gives "dir/track.igc".
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string target = (hasDot ? source.substr(0, dot) : source) + ".igc";
  // The IGC file is always created or replaced, whatever OVERWRITE says.
  switch (WriteFileSafely(target, text, FileCreation::Replace)) {
    case FileWriteResult::Written:
      return 0;
    case FileWriteResult::WriteFailed:
      return fail(-10, "Failed to write to the igc file");
    default:
      return fail(-9, "Failed to create igc file");
  }
}

// IGC2KML: name.igc read, name.kml written. Gives the exit status.
int IgcToKml(const BatchCommand& command) {
  static constexpr char kCaption[] = "Reading IGC log file";
  // The file name is a base name: ".igc" is appended to read and ".kml" to write.
  if (command.fileName.size() > kMaxConversionName) {
    ShowErrorBox(kCaption, "File name too long");
    return 1;
  }
  std::string bytes;
  if (const int code = ReadWholeFile(command.fileName + ".igc", bytes); code != 0) {
    ShowErrorBox("Error opening file", SystemErrorText(code));
    return 1;
  }
  if (bytes.empty()) {
    ShowErrorBox(kCaption, "File is empty");
    return 1;
  }
  TrackLog log;
  // A file that yields no points ends with status 1.
  if (ReadIgcFile(bytes, log) <= 0) return 1;
  KmlTrackFileInput in;
  in.points = log.points;
  in.utc = true;
  in.pressure = log.description.pressureAltitude;
  in.optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
  const FileCreation creation = command.overwrite ? FileCreation::Replace : FileCreation::New;
  return WriteKmlTrackFile(command.fileName + ".kml", creation, in) == 0 ? 0 : 1;
}

// CHKKML: 1 when the file's track hash is valid, else 0.
int CheckKmlHash(const BatchCommand& command) {
  std::string bytes;
  if (const int code = ReadWholeFile(command.fileName, bytes); code != 0) {
    ShowErrorBox("Error opening file", SystemErrorText(code));
    return 0;
  }
  if (bytes.empty()) {
    ShowErrorBox("Reading track log file", "File is empty");
    return 0;
  }
  TrackFileResult read;
  // The reader's message boxes follow the hidden-run setting; a read that fails gives 0, as an
  // unverified hash does.
  if (ReadKmlTrack(bytes, MessageBoxesSuppressed(), nullptr, read) <= 0) return 0;
  return read.hashState == kHashVerified ? 1 : 0;
}

}  // namespace

// Replaces each "$date" with year, month and day (YYYYMMDD) and each "$time" with HHMMSS of the
// first point; every other character is copied as it is.
std::string SubstituteDateTime(const std::string& name, GpsTime first) {
  const CalendarTime t = GpsTimeToCalendar(first);
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%d%02d%02d", t.year, t.month, t.day);
  std::snprintf(time, sizeof time, "%02d%02d%02d", t.hour, t.minute, t.second);
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    // Near the end the compared part is shorter than five characters, so a trailing "$dat" stays
    // as it is.
    if (name.compare(i, 5, "$date") == 0) {
      out += date;
      i += 5;
    } else if (name.compare(i, 5, "$time") == 0) {
      out += time;
      i += 5;
    } else {
      out += name[i++];
    }
  }
  return out;
}

// These actions need no instrument and finish before the window is created.
bool RunsBeforeWindow(BatchAction action) {
  return action == BatchAction::ConvertWaypoints || action == BatchAction::Dat2Kml ||
         action == BatchAction::Kml2Igc || action == BatchAction::Igc2Kml ||
         action == BatchAction::CheckKml;
}

// Any other action is not a conversion and gives 0.
int ConvertBeforeWindow(const BatchCommand& command) {
  switch (command.action) {
    case BatchAction::ConvertWaypoints:
      return ConvertWaypointFile(command);
    case BatchAction::Kml2Igc:
      return KmlToIgc(command.fileName);
    case BatchAction::Igc2Kml:
      return IgcToKml(command);
    case BatchAction::CheckKml:
      return CheckKmlHash(command);
    case BatchAction::Dat2Kml: {
      OptimiseSettings optimise;
      optimise.gapDistance = static_cast<std::int32_t>(SettingNumber(Setting::LoopFlightGap));
      // The converter's own result is reduced to 0 on success and 1 otherwise.
      return ConvertDatToKml(command.fileName, optimise) == 0 ? 0 : 1;
    }
    default:
      return 0;
  }
}

int RunBatchAction(DriverSession& session, ITransferContext* lines, QObject* receiver,
                   ISplitLogChooser& chooser, std::function<void(bool)> finished) {
  BatchCommand* command = CurrentBatchCommand();
  // Without a batch command nothing is started.
  if (!command) return 0;
  // The port given on the command line is the driver's port for this run ("/unknown" and no
  // port at all keep the configured one).
  if (!command->portName.empty()) SetSettingText(Setting::PortName, command->portName);
  SetCommandLineTimeout(command->timeout);
  const BatchAction a = command->action;
  const bool exitWhenDone = command->exitWhenDone;
  // A refused action counts as failed and tells the host. It gives -1 only when the run should
  // exit after the action; otherwise the window stays.
  const auto refused = [&] {
    SetLastTransferFailed(true);  // a transfer that never started failed
    NotifyHost("Transfer completed (error)");
    return exitWhenDone ? -1 : 0;
  };
  int type = 0, parameter = 0;
  // ActionProtocol fills type and parameter from the command for the starters below.
  ActionProtocol(*command, type, parameter);
  // Every start below takes this completion: HandOverTo routes it to receiver, and finished learns
  // whether FinishBatchAction asked to exit.
  const CompletionCallback done =
      HandOverTo(receiver, [&session, lines, &chooser, finished](TransferResult& result) {
        finished(FinishBatchAction(session, result, lines, chooser) == 1);
      });

  if (a == BatchAction::CompetitionLog) {
    // A pilot list that cannot be read ends the run, window or not.
    if (PrepareCompetitionRun(*command) != 0) {
      refused();
      return -1;
    }
    if (StartTrackLogRead(session, lines, type, parameter, done) != 0) return refused();
    NotifyHost("Transfer started");
    return 0;
  }
  if (IsTrackDownload(a)) {
    if (StartTrackLogRead(session, lines, type, parameter, done) != 0) return refused();
    NotifyHost("Transfer started");
    return 0;
  }
  if (IsWaypointDownload(a)) {
    if (StartWaypointRead(session, lines, type, parameter, done) != 0) return refused();
    NotifyHost("Transfer started");
    StartWaypointCountNotifications();
    return 0;
  }
  if (IsWaypointUpload(a)) {
    Waypoints waypoints;
    if (!ReadUploadFile(*command, waypoints)) return refused();
    if (lines) {
      lines->SetStatus(FormatPercent("% waypoints read", static_cast<int>(waypoints.size())));
      lines->SetProduct(command->fileName);
    }
    // The session keeps the file's waypoints, and rows selects every one of them in file order for
    // the upload.
    session.waypoints = waypoints;
    session.view = ViewMode::Waypoints;
    std::vector<int> rows(waypoints.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = static_cast<int>(i);
    // The instruments' families name their waypoints from identifier and comment; a Garmin
    // takes them as they are.
    const bool named = type != protocol_type::kGarminSerial && type != protocol_type::kGarminUsb &&
                       type != protocol_type::kDigifly && type != protocol_type::kMlr &&
                       type != protocol_type::kTopNavigator && type != protocol_type::kMagellan &&
                       type != protocol_type::kXcTrainer;
    // Excluded families keep names unchanged; for the rest, WriteWaypoints2 sends identifier and
    // name, and WriteWaypoints the name only.
    const NamingMode mode = !named                              ? NamingMode::Unchanged
                            : a == BatchAction::WriteWaypoints2 ? NamingMode::IdAndName
                                                                : NamingMode::OnlyName;
    // For a Digifly, the command's parameter goes as the third value in place of the naming mode.
    const WaypointCommand upload{
        "", type, type == protocol_type::kDigifly ? parameter : static_cast<int>(mode)};
    // COMPID and CIVLID go along as the pilot's ID waypoints, named as they are.
    const auto ids = [command] {
      return PilotIdWaypoints(command->competitionId, command->civlId, false);
    };
    if (StartWaypointWrite(session, lines, upload, rows, done, ids) != 0) return refused();
    NotifyHost("Transfer started");
    return 0;
  }
  if (a == BatchAction::UserName) {
    // The owner name goes to the instrument as its pilot data (the IDs command). The run ends
    // when the transfer has: leaving earlier would cut the instrument off mid-sentence.
    // A LogIt takes the name alone.
    std::any data = type == protocol_type::kLogIt
                        ? std::any(command->pilot)
                        : std::any(flymaster::UserNameData(command->pilot, command->competitionId,
                                                           command->civlId));
    // The payload is the bare pilot string for one protocol type and the combined user-name data
    // for all others.
    if (StartGpsAccess(lines, access_function::kWritePilotData, type, 0, done, std::move(data)) !=
        0)
      return refused();
    // busy marks the running access; FinishBatchAction clears it only for FLIGHTLIST.
    session.busy = true;
    NotifyHost("Transfer started");
    return 0;
  }
  if (a == BatchAction::FlightList) {
    if (StartGpsAccess(lines, access_function::kReadFlightList, type, parameter, done, {}) != 0)
      return refused();
    session.busy = true;
    NotifyHost("Transfer started");
    return 0;
  }
  if (a == BatchAction::WriteAirspaces) {
    // Every airspace of the file is sent; the list shows them when the window stays.
    session.airspaces.clear();
    // The list is cleared first, so it holds only this file's airspaces; a file with none refuses
    // the run.
    if (ReadAirspaceFile(command->fileName, session.airspaces, lines, {}, true) <= 0)
      return refused();
    if (lines) lines->SetProduct(command->fileName);
    session.view = ViewMode::Airspaces;
    if (StartAirspaceUpload(session, lines, type, done) != 0) return refused();
    NotifyHost("Transfer started");
    return 0;
  }
  if (a == BatchAction::LogFile) {
    TrackFileResult read;
    std::string status;
    // A failed read keeps the current log, but its status and the track log view are still shown.
    if (ReadTrackLogFile(command->fileName, nullptr, read, status) > 0) {
      TrackLog log;
      log.points = std::move(read.points);
      log.description.utc = read.utc;
      log.downloadTime = CalendarNowUtc();
      ReplaceCurrentTrackLog(std::move(log));
    }
    if (lines) {
      if (!status.empty()) lines->SetStatus(status);
      lines->SetProduct(command->fileName);
    }
    session.view = ViewMode::TrackLog;
    SetBatchCommand(nullptr);  // the file is open: the window goes on interactively
    return 0;
  }
  SetBatchCommand(nullptr);  // no action: the window runs as without options
  return 0;
}

int FinishBatchAction(DriverSession& session, TransferResult& result, ITransferContext* lines,
                      ISplitLogChooser& chooser) {
  BatchCommand* command = CurrentBatchCommand();
  bool ok = false;
  // Without a batch command the completion belongs to an interactive transfer and is finished in
  // the ordinary way.
  if (!command) {
    FinishTransfer(session, result);
    return 0;
  }
  const BatchAction a = command->action;
  // The flight list sends its own notifications in DeliverFlightList, so none is sent here.
  if (a == BatchAction::FlightList) {
    session.busy = false;
    const bool sent = DeliverFlightList(*command, result);
    if (!sent) SetLastTransferFailed(true);
    if (command->exitWhenDone) return 1;
    SetBatchCommand(nullptr);
    return 0;
  }
  if (IsTrackDownload(a)) {
    // The file is written only after the read succeeded, and it must hold at least one position.
    ok = FinishTrackLogRead(session, result, lines) >= 0 &&
         (a == BatchAction::IgcLog ? WriteIgcLog(*command, chooser, lines)
                                   : WriteTrackLog(*command, chooser, lines)) > 0;
  } else if (a == BatchAction::CompetitionLog) {
    ok = FinishTrackLogRead(session, result, lines) >= 0 &&
         SaveCompetitionLogOfRun(*command, chooser, lines) == 0;
  } else if (IsWaypointDownload(a)) {
    ok = FinishWaypointRead(session, result) >= 0 &&
         WriteWaypointList(*command, session.waypoints, lines) > 0;
  } else {
    ok = FinishTransfer(session, result) >= 0;
  }
  // A run that wrote nothing failed, whatever the unit answered.
  if (!ok) SetLastTransferFailed(true);
  NotifyHost(ok ? "Transfer completed" : "Transfer completed (error)");
  // 1 reaches the finished callback as true; otherwise the command is cleared and the window goes
  // on interactively.
  if (command->exitWhenDone) return 1;
  SetBatchCommand(nullptr);
  return 0;
}
