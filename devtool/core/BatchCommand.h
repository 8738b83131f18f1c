#pragma once
// The action the command line asked for, while it runs. The command-line parser creates it and
// fills it option by option; the driver's other code reads it: message boxes (WIN), dialog
// placement (POSX, POSY), host notifications (NOTIFY, SESSION, SENDLOG) and the flight split
// (NOSPLIT). Without one the program runs interactively.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class HostLink;

// The unit types GPS names.
enum class GpsType {
  Garmin, Mlr, TopNav, LogIt, IqCompeo, Graviter, Magellan, XcTrainer, XctMxp, Flymaster, Dsx,
  MlrC, IqBasic, Mtk, Leonardo, Ascent, DigiflyAir, Syride, FlymasterOld,
};

// The one action a command line asks for.
enum class BatchAction {
  None, KmlLog, OziLog, MpsLog, IgcLog, ReadWaypoints, ReadGeoWaypoints, WriteWaypoints,
  WriteWaypoints2, WriteAirspaces, UserName, FlightList, LogFile, CheckKml, Igc2Kml, Dat2Kml,
  Kml2Igc, ConvertWaypoints, CompetitionLog,
};

// The WIN values.
enum class WindowState { Hidden = 0, Minimised = 1, Normal = 2 };

struct BatchCommand {
  BatchAction action = BatchAction::None;  // the last action option given
  GpsType gpsType = GpsType::Garmin;
  std::string portName;  // COM: "COM3", "\\.\COM12" or a device path; empty: the configured one
  bool usb = false;      // USB
  bool unknownPort = false;  // "unknown": the configured port
  std::string fileName;      // the action's file (or folder, IGC_LOG)
  std::string destination;   // WPTDEST
  bool overwrite = false;    // OVERWRITE
  bool noCheck = false;      // NOCHECK
  bool powerOff = false;     // PWROFF
  bool noLoopOptimisation = false;  // NOLOOPOPT
  bool competitionSpecial = false;  // COMP_SPECIAL
  bool competitionIgc = false;      // COMP_LOG IGC (else KML)
  std::string pilot;     // PILOT, also the USERNAME value
  std::string gliderId;  // ID
  int competitionId = -1;  // COMPID
  int civlId = -1;         // CIVLID
  std::uint32_t filterStart = 0;  // FILTER, GpsTime, 0 = not given
  std::uint32_t filterEnd = 0;    // FILTEREND
  std::string competitionDir;     // COMP_DIR
  std::string competitionFile;    // COMP_FS
  int timeout = 0;                // TIMEOUT [s], 0..86400, 0 = each protocol's own
  int tracks[20] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // TRACK, -1 = not given

  WindowState windowState = WindowState::Normal;  // WIN; Hidden also means no message boxes
  bool exitWhenDone = false;                      // EXIT
  bool noSplit = false;                           // NOSPLIT

  int posX = 0;  // POSX, 0 = not given
  int posY = 0;  // POSY, 0 = not given

  // NOTIFY: the host looked up by name when the option was read (null: none found, or no
  // NOTIFY), the tick count of that look-up, or a file path for the flight list.
  std::string notifyName;
  std::shared_ptr<HostLink> host;
  std::uint32_t lookupTick = 0;
  std::string notifyPath;

  std::uint32_t session = 0;  // SESSION
  bool sessionGiven = false;

  std::uint32_t sendLogInterval = 0;  // SENDLOG [s], 0 = no live positions
};

// The running command, or null.
BatchCommand* CurrentBatchCommand();
// Installs command (replacing and freeing any previous one); null ends batch mode, after which
// nothing is sent to the host and every message box shows. Safe against NotifyHost running on
// another thread.
void SetBatchCommand(std::unique_ptr<BatchCommand> command);

// True while the command line asked for a hidden window (WIN 0): error, notice and information
// boxes are then suppressed.
bool MessageBoxesSuppressed();

// The dwData of every notification: the session number when SESSION was given, otherwise the
// tick count taken when the host was looked up.
std::uint32_t NotificationTag(const BatchCommand& command);

// Held while a notification goes out and while the command is replaced, so that sends from the
// main thread and the GPS worker never interleave and never see a freed command.
std::mutex& NotifyMutex();
