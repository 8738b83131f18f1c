/*
 * Keeps the table of track-file formats, each pairing a name, an extension, a filter text and a
 * content kind with a reader and a writer. Finds a format either by an extension or by a path's
 * extension. Thin adapters give every reader and writer the table's signature: the plt reader
 * drops the chooser, and the KML writer copies the log's description into its own input. Also
 * builds the status text shown after a read.
 */
#include "devtool/tracklog/TrackFileFormats.h"

#include "devtool/driver/StatusText.h"
#include "devtool/tracklog/GpxTrackFile.h"
#include "devtool/tracklog/KmlTrackFile.h"
#include "devtool/tracklog/PltFile.h"

#include <array>

namespace {

// The chooser parameter is dropped; ReadOziTrack is called without one.
int ReadPlt(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadOziTrack(text, result);
}

int WritePlt(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  return WriteOziTrack(path, creation, in.points);
}

int WriteGpx(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  return WriteGpxTrack(path, creation, in.points);
}

int ReadKml(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result) {
  return ReadKmlTrack(text, false, chooser, result);
}

int WriteKml(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  KmlTrackFileInput kml;
  kml.points = in.points;
  // The hash is requested only for a log downloaded from a unit, not for one read from a file or a
  // verified IGC.
  kml.hash = in.description.origin == kOriginDownload;
  kml.utc = in.description.utc;
  kml.pressure = in.description.pressureAltitude;
  kml.instrument = in.description.productDescription;
  kml.optimise = in.optimise;
  kml.progress = in.progress;
  return WriteKmlTrackFile(path, creation, kml);
}

// Order matters: FindFileFormat returns the first match, and FileFormats hands the table out in
// this order.
const std::array kFormats = {
    FileFormat{"OziExplorer track", "plt", "OziExplorer track files (*.plt)", kContentTrackLog,
               ReadPlt, WritePlt},
    FileFormat{"GPX track", "gpx", "GPX track files (*.gpx)", kContentTrackLog, ReadGpxTrack,
               WriteGpx},
    FileFormat{"KML track", "kml", "GoogleEarth track files (*.kml)", kContentTrackLog, ReadKml,
               WriteKml},
};

// ASCII-only lowering, independent of the locale, so extension matching behaves the same
// everywhere.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive equality, so "PLT" matches "plt"; different lengths never match.
bool SameExtension(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::span<const FileFormat> FileFormats() {
  return kFormats;
}

const FileFormat* FindFileFormat(std::string_view extension, FileContent content) {
  // A leading dot is accepted, so ".kml" and "kml" find the same format.
  if (extension.starts_with('.')) extension.remove_prefix(1);
  for (const FileFormat& format : kFormats)
    if ((format.content & content) && SameExtension(format.extension, extension)) return &format;
  return nullptr;
}

const FileFormat* FindFileFormatOfPath(std::string_view path, FileContent content) {
  // A dot before the last slash or backslash belongs to a directory, so "dir.d/track" has no
  // extension and gives nullptr. "track." gives an empty extension, which matches no format.
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return nullptr;
  return FindFileFormat(path.substr(dot + 1), content);
}

std::string TrackFileReadStatus(int count, int hashState) {
  // A zero or negative count gives the no-positions text. The signature note is added only when
  // the hash state is kHashVerified.
  if (count <= 0) return "No positions found";
  return FormatPercent(
      hashState == kHashVerified ? "% positions read (Signature ok)" : "% positions read", count);
}
