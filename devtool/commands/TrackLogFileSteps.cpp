/*
 * Reads a track log or a .dat log from disk whole and hands the bytes to a decoder, reporting each
 * failure in an error box and answering -1. Both commands first build a path, then call
 * ReadWholeFile, then decode. ConvertDatToKml goes on to write the decoded points as a new KML
 * file.
 */
#include "devtool/commands/TrackLogFileSteps.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/DatTrackFile.h"
#include "devtool/files/FileFormats.h"
#include "devtool/files/KmlTrackFile.h"

#include <QFile>
#include <QString>

#include <cerrno>

namespace {

// The three texts of a read's error boxes: the caption of every box, the message for a failed
// open, and the message for a short or failed read.
struct ReadTexts {
  const char* caption;
  const char* open;
  const char* read;
};

// Reads a whole file; -1 after the box.
int ReadWholeFile(const std::string& path, const ReadTexts& texts, std::string& bytes) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    // errno is taken at once, before the box code runs other calls that may change it.
    const int code = errno;
    ShowErrorBox(texts.caption, std::string(texts.open) + "\n" + SystemErrorText(code));
    return -1;
  }
  const qint64 size = file.size();
  // An empty file is refused here, so decoders never see zero bytes.
  if (size == 0) {
    ShowErrorBox(texts.caption, "File is empty");
    return -1;
  }
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    ShowErrorBox(texts.caption, "File buffer memory allocation");
    return -1;
  }
  // A negative size, or a read of fewer bytes than the size, counts as a read error.
  if (size < 0 || file.read(bytes.data(), size) != size) {
    ShowErrorBox(texts.caption, texts.read);
    return -1;
  }
  return 0;
}

}  // namespace

int ReadTrackLogFile(const std::string& path, ITrackListChooser* chooser, TrackFileResult& result,
                     std::string& status) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash or backslash belongs to a folder name, so e.g. "logs.old/track"
  // has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    ShowErrorBox("Parsing command line", "Missing track log file extension");
    return -1;
  }
  const std::string extension = path.substr(dot + 1);
  const FileFormat* format = FindFileFormat(extension, kContentTrackLog);
  // The row must also be able to read tracks, and its extension must equal the typed text
  // character for character.
  if (!format || !format->readTrack || extension != format->extension) {
    ShowErrorBox("Parsing command line", "Unsupported track log file extension");
    return -1;
  }
  std::string bytes;
  if (ReadWholeFile(path,
                    {"Reading track log file", "Error opening file", "Track log file read error"},
                    bytes) < 0)
    return -1;
  const int count = format->readTrack(bytes, chooser, result);
  status = count > 0 ? FormatPercent("% positions read (Signature ignored)", count)
                     : "No positions found";
  // A count of 0 or less means the reader found nothing or showed its own box; both answer 0.
  return count > 0 ? count : 0;
}

int ConvertDatToKml(const std::string& name, const OptimiseSettings& optimise) {
  constexpr const char* kCaption = "Reading .dat log file";
  if (name.size() > 256) {
    ShowErrorBox(kCaption, "File name too long");
    return -1;
  }
  std::string bytes;
  if (ReadWholeFile(name + ".dat",
                    {kCaption, "Error opening .dat Log File", ".dat track log file read error"},
                    bytes) < 0)
    return -1;
  TrackFileResult read;
  // Unlike ReadTrackLogFile, a log without points is an error here and nothing is written.
  if (ReadDatTrack(bytes, read) <= 0) return -1;
  std::string path;
  if (KmlFileNameFromCommandLine(name, path) < 0) return -1;
  KmlTrackFileInput kml;
  kml.points = read.points;
  kml.utc = read.utc;
  kml.optimise = optimise;
  return WriteKmlTrackFile(path, FileCreation::New, kml);
}
