#pragma once
// The IGC commands of the main window without their windows: reading an IGC file into a new
// track log, checking the security record of a file ("&Verify IGC log from Navdrop") and saving
// the current log as IGC ("Save log in &IGC format"). File and input dialogs go through
// IIgcDialogs (the main window gives the Qt ones, tests script them); message boxes go through
// the driver's boxes (DriverUi).

#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/TrackLog.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

class ITransferContext;

// What the dialog "Save IGC file" asks for.
struct IgcSaveValues {
  IgcPilotValues texts;
  bool addEnl = false;  // "Add ENL from trk depth"
};

class IIgcDialogs {
 public:
  virtual ~IIgcDialogs() = default;
  // An open dialog; gives the chosen path, or nothing when cancelled.
  virtual std::optional<std::string> AskOpenFile(const std::string& title,
                                                 const std::string& filter,
                                                 const std::string& folder) = 0;
  // A save dialog proposing proposedName in folder; gives the chosen path, or nothing.
  virtual std::optional<std::string> AskSaveFile(const std::string& title,
                                                 const std::string& filter,
                                                 const std::string& folder,
                                                 const std::string& proposedName) = 0;
  // "Save IGC file from instrument": shows the texts found in the file and gives the texts
  // typed (each at most 80 characters; empty ones add nothing), or nothing when cancelled.
  virtual std::optional<IgcPilotValues> AskInstrumentValues(const IgcPilotValues& found) = 0;
  // "Save IGC file": gives the texts and the ENL choice, preset with preset, or nothing.
  virtual std::optional<IgcSaveValues> AskSaveValues(const IgcSaveValues& preset) = 0;
};

// The settings an IGC save reads and, after a save, updates with what was typed.
struct IgcSaveSettings {
  std::string folder;    // IgcDir: the last IGC folder
  IgcSaveValues values;  // IgcPilotName, IgcGliderType, IgcGliderId, IgcSite, IgcClass, IgcAddEnl
  std::string competitionId;  // IgcContestId
  int varioFilter = 0;        // VarioFilter [m/s], 0 = off
};

// Reads IGC text into log (its points, the text kept as the log's instrument file with its date
// and logger serial, origin kOriginFile, times UTC, pressure altitude when a B record has one
// other than 0). Gives the number of points, or -1 after the error box
// (caption "Reading IGC log file"); log is unchanged then.
int ReadIgcFile(std::string_view text, TrackLog& log);

// Asks for an ".igc" file in folder and shows the result of its security check in an
// information box captioned "Security check". Gives the result, or -1 when cancelled or the
// file could not be read (after an error box).
int VerifyIgcFile(IIgcDialogs& dialogs, const std::string& folder);

// Saves log as an IGC file. selectedRows: the rows chosen in the list (0-based, ascending);
// none means the whole log. With an instrument file and the whole log, the instrument's file is
// written unchanged or with the pilot lines typed in "Save IGC file from instrument"; otherwise
// the points (after the vario filter) are written by WriteIgcText, signed when the log was
// downloaded by this program. An existing file is replaced only after "File already exists,
// overwrite ?", and only once the new one is wholly written (a failed save leaves it as it
// was). status (when given) gets "%d bytes written". Gives the bytes written, 0 when the user
// cancelled, -1 after an error box (caption "Write IGC track log file").
int SaveIgcInteractively(const TrackLog& log, std::span<const int> selectedRows,
                         IgcSaveSettings& settings, IIgcDialogs& dialogs, ITransferContext* status);

// Reads a whole file; gives 0 or the system's error code.
int ReadWholeFile(const std::string& path, std::string& bytes);
