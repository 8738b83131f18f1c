#pragma once
// The device tool's 94 settings: one table of named, typed values kept in the user's settings
// store (HKEY_CURRENT_USER\Software\Navdrop on Windows, Navdrop.conf in the user's config
// folder elsewhere). Loaded once when the main window is created; written back only when the
// program ends after an interactive run. Callers read and write values through the typed
// functions below, never through raw keys.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SettingType { String, Binary, Number };

// The settings, in table order.
enum class Setting : int {
  PilotListName, PilotListDir, GoogleDir, CompDir, OziDir, TrackLogDir, WaypointDir, CtrDir,
  TraceDir, Baudrate, PortName, Port, AutoSetPort, LogFilter, LogExportExt, LogImportExt,
  WptExportExt, WptImportExt, CompTimeStart, CompTimeStop, CompWptNNN, CompMode, CompSpecial,
  TrackGapTime, AddIgcToCompOut, AddKmlToCompOut, LoopFlightGap, VarioFilter, TimestampFilter,
  DownloadFilter, FlymasterPwrOff, UtcOffsetForTN, IgcDir, IgcPilotName, IgcFlightNo,
  IgcContestId, IgcGliderType, IgcGliderId, IgcSite, IgcClass, IgcSaveMask, IgcAddEnl, OlcDir,
  OlcFirstName, OlcLastName, OlcBirthDate, OlcGliderClass, OlcGliderType, OlcCallSign,
  OlcStartPlace, OlcRegion, OlcLongFileName, DsxDataMode, CsvAbsTime, CsvRelTime, CsvRelDist,
  CsvAccDist, CsvBearing, Csv400deg, CsvSpeed, CsvVario, CtrSegError, FtpAddress, FtpUserId,
  FtpRemoteName, FtpLocalFolder, FtpLocalFileExt, FtpPassiveMode, AviarchiveUserId,
  AviarchivePassword, AviarchiveModel, AviarchiveClass, AviarchiveTandem, AviarchiveCompSelect,
  AviarchiveCountry, TrimTrackStartInterval, TrimTrackStartDistance, TrimTrackTakeoffSpeed,
  TrimTrackTakeoffInterval, TrimTrackTakeoffAdjust, TrimTrackSphereRadius, TrimTrackSphereAdjust,
  TrimTrackSylinderRadius, TrimTrackSylinderTop, TrimTrackSylinderBottom,
  TrimTrackSylinderAdjust, TrimTrackLandingSpeed, TrimTrackLandingInterval,
  TrimTrackLandingAdjust, GpsButtonType, GpsButtonName, DatValidationModulus, AviarchiveHost,
  IgcValidationHost,
  Count
};
constexpr int SettingCount = int(Setting::Count);

// One row of the table.
struct SettingDefinition {
  const char* name;
  SettingType type;
  int size;  // [bytes] of the value's buffer: a text holds at most size - 1 bytes
  const char* defaultText;       // strings
  std::uint32_t defaultNumber;   // numbers
  bool folder;                   // a folder or file name: UTF-8 text
};
const SettingDefinition& SettingInfo(Setting setting);

// Texts: single-byte (Windows-1252) for ordinary texts, UTF-8 for folders and file names.
// A text longer than its buffer is cut to size - 1 bytes (never inside a UTF-8 character).
const std::string& SettingText(Setting setting);
void SetSettingText(Setting setting, std::string_view text);
std::uint32_t SettingNumber(Setting setting);
void SetSettingNumber(Setting setting, std::uint32_t value);
const std::vector<std::uint8_t>& SettingBytes(Setting setting);
void SetSettingBytes(Setting setting, const std::vector<std::uint8_t>& bytes);

// Fills every setting: from the store when it has the value (a missing one gets its default
// and the default is written at once); for a new store, from the system-wide defaults when
// there are any. A store that cannot be read gives an error box ("Registry access error"), the
// defaults, and no writing at exit. Gives 0, or -1 when the store could not be used.
int LoadSettings();
// Writes the settings changed since they were loaded (all of them when the store was created
// by this run) and gives 0; -1 when writing failed (logged, no box). Call only when the program
// ends after an interactive run.
int SaveSettings();
// Whether any setting differs from what the store holds.
bool SettingsChanged();
// Forgets the loaded values (every setting back to its default, nothing loaded); for tests.
void ResetSettings();
