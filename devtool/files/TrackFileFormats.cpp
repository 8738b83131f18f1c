#include "devtool/files/TrackFileFormats.h"

#include "devtool/core/StatusText.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/files/PltFile.h"

#include <array>

namespace {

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
  kml.hash = in.description.origin == kOriginDownload;
  kml.utc = in.description.utc;
  kml.pressure = in.description.pressureAltitude;
  kml.instrument = in.description.productDescription;
  kml.optimise = in.optimise;
  kml.progress = in.progress;
  return WriteKmlTrackFile(path, creation, kml);
}

const std::array kFormats = {
    FileFormat{"OziExplorer track", "plt", "OziExplorer track files (*.plt)", kContentTrackLog,
               ReadPlt, WritePlt},
    FileFormat{"GPX track", "gpx", "GPX track files (*.gpx)", kContentTrackLog, ReadGpxTrack,
               WriteGpx},
    FileFormat{"KML track", "kml", "GoogleEarth track files (*.kml)", kContentTrackLog, ReadKml,
               WriteKml},
};

}  // namespace

std::span<const FileFormat> TrackFileFormats() {
  return kFormats;
}

std::string TrackFileReadStatus(int count, int hashState) {
  if (count <= 0) return "No positions found";
  return FormatPercent(
      hashState == kHashVerified ? "% positions read (Signature ok)" : "% positions read", count);
}
