/*
 * Carries out the main window's IGC commands: reading IGC text into a track log, checking a file's
 * security record, and saving a log. A save takes one of two paths. When the log keeps an
 * instrument's file and the whole log is chosen, that file's bytes are written as they are or with
 * pilot lines inserted. Otherwise the chosen rows are copied, vario-filtered and rendered by
 * WriteIgcText. Both paths end in AskAndWrite, which asks for the path, confirms an overwrite and
 * writes through WriteFileSafely. The save settings change only after a write of more than zero
 * bytes, so a cancelled or failed save keeps the earlier folder and texts.
 */
#include "devtool/tracklog/IgcSteps.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"
#include "devtool/tracklog/DownloadFilters.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr const char* kWriteCaption = "Write IGC track log file";
constexpr const char* kIgcFilter = "IGC track log files (*.igc)";

// Lets the unique_ptr close the FILE on every return path of ReadWholeFile.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The error_code overload does not throw; a path whose state cannot be read counts as absent, so
// no overwrite question is asked for it.
bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Asks for the file name and writes bytes; gives the bytes written, 0 when cancelled, -1 after
// an error box.
int AskAndWrite(std::string_view bytes, GpsTime firstPointTime, IgcSaveSettings& settings,
                IIgcDialogs& dialogs, ITransferContext* status) {
  const std::optional<std::string> path = dialogs.AskSaveFile(
      "Save IGC track log", kIgcFilter, settings.folder, IgcFileNameProposal(firstPointTime));
  if (!path) return 0;
  if (FileExists(*path) &&
      ShowYesNoBox("File creation", "File already exists, overwrite ?") != platform::mbYes)
    return 0;
  std::string why;
  if (WriteFileSafely(*path, bytes, FileCreation::Replace, &why) != FileWriteResult::Written) {
    ShowErrorBox(kWriteCaption, "File write error: " + why);
    return -1;
  }
  // The folder becomes the start folder of the next save dialog, and only after a successful
  // write.
  settings.folder = std::filesystem::path(*path).parent_path().string();
  if (status) status->SetStatus(FormatPercent("% bytes written", bytes.size()));
  return static_cast<int>(bytes.size());
}

// "NIL" counts as a missing pilot name, the same as an empty text.
bool PilotMissing(const std::string& pilot) {
  return pilot.empty() || pilot == "NIL";
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& bytes) {
  // errno is cleared first so that a failed fopen that sets no errno is reported as EIO and not as
  // some older code.
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return errno ? errno : EIO;
  std::string data;
  char buffer[65536];
  // Growing data can throw when memory runs out; that is reported as ENOMEM.
  try {
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
      data.append(buffer, n);
  } catch (const std::exception&) {
    return ENOMEM;
  }
  // On a read error bytes is left untouched; it is replaced only once the whole file has been
  // read.
  if (std::ferror(file.get())) return errno ? errno : EIO;
  bytes = std::move(data);
  return 0;
}

int ReadIgcFile(std::string_view text, TrackLog& log) {
  IgcParseResult parsed;
  // Only parsed is filled here; log changes only after the parse and the copy of the text both
  // succeed, so on -1 the log is as it was.
  if (ParseIgcText(text, parsed) < 0) {
    ShowErrorBox("Reading IGC log file", parsed.error);
    return -1;
  }
  try {
    // Keeping the text is what lets SaveIgcInteractively later write the instrument's file itself
    // instead of rebuilding it.
    log.signedIgc.assign(text);
  } catch (const std::exception&) {
    ShowErrorBox("Reading IGC log file", "Memory allocation error");
    return -1;
  }
  log.points = std::move(parsed.points);
  log.signedIgcDate = parsed.date;
  log.signedIgcSerial = parsed.serial;
  log.description.origin = kOriginFile;
  // IGC times are UTC; a B record with a pressure altitude other than 0 says the logger has a
  // barometer. Both replace what an earlier log (a download) left.
  log.description.utc = true;
  log.description.pressureAltitude =
      std::any_of(log.points.begin(), log.points.end(),
                  [](const TrackPointRecord& p) { return p.pressureAltitude != 0; });
  return static_cast<int>(log.points.size());
}

int VerifyIgcFile(IIgcDialogs& dialogs, const std::string& folder) {
  const std::optional<std::string> path =
      dialogs.AskOpenFile("Verify IGC log from Navdrop", kIgcFilter, folder);
  if (!path) return -1;
  std::string bytes;
  if (const int error = ReadWholeFile(*path, bytes)) {
    ShowErrorBox("Security check", "Error reading file: " + SystemErrorText(error));
    return -1;
  }
  const IgcSecurityResult result = CheckIgcSecurity(bytes);
  ShowInformationBox("Security check", IgcSecurityResultText(result));
  return static_cast<int>(result);
}

int SaveIgcInteractively(const TrackLog& log, std::span<const int> selectedRows,
                         IgcSaveSettings& settings, IIgcDialogs& dialogs,
                         ITransferContext* status) {
  const int count = static_cast<int>(log.points.size());
  if (count == 0) {
    ShowErrorBox(kWriteCaption, "No track log");
    return -1;
  }
  // Example: rows {3,4,5} give first 3 and last 5; {3,5} is refused as a gap. A descending or
  // repeated list also fails the gap test, since each row must be the one before plus one.
  int first = 0, last = count - 1;
  if (!selectedRows.empty()) {
    first = selectedRows.front();
    last = selectedRows.back();
    for (std::size_t i = 1; i < selectedRows.size(); ++i) {
      if (selectedRows[i] != selectedRows[i - 1] + 1) {
        ShowErrorBox(kWriteCaption, "No gaps in selected points allowed");
        return -1;
      }
    }
    // Because the rows are consecutive, bounding the first and the last bounds them all.
    if (first < 0 || last >= count) {
      ShowErrorBox(kWriteCaption, "No position(s) selected");
      return -1;
    }
  }
  const bool whole = first == 0 && last == count - 1;

  if (!log.signedIgc.empty() && whole) {
    const IgcPilotValues found = ReadIgcPilotHeaders(log.signedIgc);
    const std::optional<IgcPilotValues> typed = dialogs.AskInstrumentValues(found);
    if (!typed) return 0;
    // The warning comes only when neither the file nor the typed text has a pilot name. The typed
    // text is cleaned first, so text made only of control characters counts as empty.
    if (PilotMissing(found.pilot) && CleanIgcHeaderText(typed->pilot).empty() &&
        ShowYesNoBox(kWriteCaption, "The pilot name seems to be missing. Are you sure ?") !=
            platform::mbYes)
      return 0;
    std::string bytes;
    try {
      // With nothing typed, the file goes out byte for byte. The inserted LPLT lines are L lines
      // other than LX, which the security check skips.
      bytes = typed->empty() ? log.signedIgc : InsertIgcPilotLines(log.signedIgc, *typed);
    } catch (const std::exception&) {
      ShowErrorBox(kWriteCaption, "Memory allocation error");
      return -1;
    }
    const int written = AskAndWrite(bytes, log.points.front().time, settings, dialogs, status);
    if (written > 0) settings.values.texts = *typed;
    return written;
  }

  TrackPoints copy;
  try {
    copy.assign(log.points.begin() + first, log.points.begin() + last + 1);
  } catch (const std::exception&) {
    ShowErrorBox(kWriteCaption, "Memory allocation error");
    return -1;
  }
  // The copy is cut to the count RemoveClimbOutliers gives; the difference is reported to the
  // user.
  if (settings.varioFilter > 0) {
    const int kept = RemoveClimbOutliers(copy, settings.varioFilter);
    const int removed = static_cast<int>(copy.size()) - kept;
    copy.resize(kept);
    if (removed > 0)
      ShowNoticeBox(kWriteCaption,
                    FormatPercent("% positions have been removed due to vario filtering", removed));
  }
  const std::optional<IgcSaveValues> values = dialogs.AskSaveValues(settings.values);
  if (!values) return 0;

  IgcWriteInput in;
  in.points = copy;
  in.origin = log.description.origin;
  in.pilot = values->texts.pilot;
  in.gliderType = values->texts.gliderType;
  in.gliderId = values->texts.gliderId;
  in.competitionId = settings.competitionId;
  in.competitionClass = values->texts.competitionClass;
  in.site = values->texts.site;
  in.productDescription = log.description.productDescription;
  // The serial is always "000" here, whatever serial the log holds.
  in.serial = "000";
  in.downloadTime = log.downloadTime;
  // A log read from a file has origin kOriginFile and is therefore never signed on this path.
  in.sign = log.description.origin == kOriginDownload;
  in.addEnl = values->addEnl;
  std::string text;
  if (WriteIgcText(in, text) < 0) {
    ShowErrorBox(kWriteCaption, "Memory allocation error");
    return -1;
  }
  const int written = AskAndWrite(text, copy.front().time, settings, dialogs, status);
  // The whole dialog result, including the ENL choice, becomes the preset of the next save.
  if (written > 0) settings.values = *values;
  return written;
}
