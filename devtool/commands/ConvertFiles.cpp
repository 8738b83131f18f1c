/*
 * Converts KML track files to IGC, or IGC files to KML, one file at a time. ConvertChosenFiles
 * gets the names from a dialog and checks them, and ConvertFiles walks them with pauses and error
 * boxes. ConvertFile checks, reads, decodes, re-encodes and writes one file beside its source.
 * Failures travel as -1 with a text in error, and only ConvertFiles turns that text into a box, so
 * one bad file does not stop the batch.
 */
#include "devtool/commands/ConvertFiles.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/core/TransferContext.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/tracklog/IgcFile.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <QFile>
#include <QString>

#include <thread>

namespace {

constexpr std::size_t kPathMax = 260;
constexpr std::size_t kShownNameMax = 70;
constexpr std::size_t kChosenNamesMax = 100000;

// Lowercases the part after the last dot, but only when that dot lies after the last slash or
// backslash: "Track.KML" gives "kml", and "dir.v2/track" gives false.
bool Extension(const std::string& path, std::string& extension) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  extension = path.substr(dot + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return true;
}

void Show(ITransferContext* lines, int number, const std::string& path, const char* step) {
  if (!lines) return;
  lines->SetProduct(FormatPercent("(%) ", number) + path.substr(0, kShownNameMax) + ": " + step);
}

int Fail(std::string& error, const std::string& text) {
  error = text;
  return -1;
}

// Reads the whole file into bytes; a zero-length file is refused, and a short read counts as a
// failure.
int ReadWhole(const std::string& path, std::string& bytes, std::string& error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return Fail(error, "File open error");
  const qint64 size = file.size();
  if (size < 0) return Fail(error, "File size read error");
  if (size == 0) return Fail(error, "Empty file");
  // A huge size can throw from resize; that exception is turned into the allocation error.
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    return Fail(error, "Memory allocation  error");
  }
  if (file.read(bytes.data(), size) != size) return Fail(error, "File read error");
  return 0;
}

}  // namespace

int ConvertFile(ConvertDirection direction, const std::string& path, const ConvertOptions& options,
                std::string& error, ITransferContext* lines, int number) {
  if (path.size() > kPathMax) return Fail(error, "Too long filename");
  std::string extension;
  const bool toIgc = direction == ConvertDirection::KmlToIgc;
  if (!Extension(path, extension) || extension != (toIgc ? "kml" : "igc"))
    return Fail(error, "Invalid file extension");
  Show(lines, number, path, "Reading");
  std::string bytes;
  if (ReadWhole(path, bytes, error) < 0) return -1;
  Show(lines, number, path, "Analysing");
  std::string text;
  if (toIgc) {
    TrackFileResult track;
    std::string why;
    if (ReadKmlTrack(bytes, true, nullptr, track, &why) <= 0)
      return Fail(error, why.empty() ? "No track log found" : why);
    IgcWriteInput igc;
    igc.points = track.points;
    igc.downloadTime = options.now;
    if (WriteIgcText(igc, text) < 0) return Fail(error, "Memory allocation  error");
  } else {
    IgcParseResult igc;
    // An IGC file that parses but holds no point is refused as well.
    if (ParseIgcText(bytes, igc) < 0 || igc.points.empty()) return Fail(error, "File decode error");
    KmlTrip trip;
    trip.utc = true;
    if (PrepareKmlTrip(igc.points, options.optimise, nullptr, trip) < 0)
      return Fail(error, "Memory allocation  error");
    text = kKmlDocumentHeader;
    if (BuildKmlTrip(trip, "", std::nullopt, text) < 0)
      return Fail(error, "Memory allocation  error");
    text += kKmlDocumentFooter;
  }
  Show(lines, number, path, "Saving");
  // The extension was checked to be three letters, so dropping the last three characters swaps it:
  // "Flight.KML" becomes "Flight.igc", and an existing file of that name is replaced.
  const std::string target = path.substr(0, path.size() - 3) + (toIgc ? "igc" : "kml");
  switch (WriteFileSafely(target, text, FileCreation::Replace)) {
    case FileWriteResult::Written:
      return 0;
    case FileWriteResult::WriteFailed:
      return Fail(error, "File write error");
    // Any other write result is reported as an open error.
    default:
      return Fail(error, "File open error");
  }
}

int ConvertFiles(ConvertDirection direction, const std::vector<std::string>& paths,
                 const ConvertOptions& options, ITransferContext* lines) {
  const char* caption =
      direction == ConvertDirection::KmlToIgc ? "Convert .kml to .igc" : "Convert .igc to .kml";
  // Pauses of zero or less are skipped.
  const auto pause = [&](std::chrono::milliseconds time) {
    if (time.count() <= 0) return;
    if (options.pause)
      options.pause(time);
    else
      std::this_thread::sleep_for(time);
  };
  int converted = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    pause(options.before);
    std::string error;
    // Files are numbered from 1 on the product line; a failure shows its box and the loop
    // continues with the next file.
    if (ConvertFile(direction, paths[i], options, error, lines, static_cast<int>(i + 1)) == 0)
      ++converted;
    else
      ShowErrorBox(caption, error + "\n" + paths[i]);
    pause(options.after);
  }
  // The status shows how many of all the files succeeded, e.g. "3 of 4 file(s) converted".
  if (lines) lines->SetStatus(FormatPercent("% of % file(s) converted", converted, paths.size()));
  return converted;
}

int ConvertChosenFiles(ConvertDirection direction, IConvertFilesDialog& dialog,
                       const std::string& folder, const ConvertOptions& options,
                       ITransferContext* lines) {
  const bool toIgc = direction == ConvertDirection::KmlToIgc;
  const char* caption = toIgc ? "Convert .kml to .igc" : "Convert .igc to .kml";
  const std::optional<std::vector<std::string>> chosen =
      dialog.ChooseFiles(toIgc ? "Convert .kml file(s) to .igc" : "Convert .igc file(s) to .kml",
                         toIgc ? "Log files (*.kml)" : "Log files (*.igc)", folder);
  // Cancelling is not an error and shows nothing.
  if (!chosen) return 0;
  if (chosen->empty()) {
    ShowErrorBox(caption, "No file(s) selected");
    return -1;
  }
  std::size_t total = 0;
  // Each name counts one extra character: 1000 names of 99 characters make exactly 100000 and
  // pass, while one more name fails.
  for (const std::string& path : *chosen)
    total += path.size() + 1;
  if (total > kChosenNamesMax) {
    ShowErrorBox(caption, "Too many files selected");
    return -1;
  }
  return ConvertFiles(direction, *chosen, options, lines);
}
