#include "devtool/files/TrackFileFormats.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/CsvTrackFile.h"
#include "devtool/files/DatTrackFile.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/KmlTrackFile.h"
#include "devtool/files/MagellanTrackFile.h"
#include "devtool/files/PltFile.h"
#include "devtool/files/TopNavLogFile.h"
#include "devtool/tracklog/IgcFile.h"

#include <array>

int ReadPltForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadOziTrack(text, result);
}

int WritePltForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  return WriteOziTrack(path, creation, in.points);
}

int WriteGpxForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  return WriteGpxTrack(path, creation, in.points);
}

int ReadKmlForTable(std::string_view text, ITrackListChooser* chooser, TrackFileResult& result) {
  return ReadKmlTrack(text, false, chooser, result);
}

int WriteKmlForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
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

int ReadCsvForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadCsvTrack(text, result);
}

int WriteCsvForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  return WriteCsvTrack(path, creation, in.points, CsvColumnsFromSettings());
}

int ReadDatForTable(std::string_view data, ITrackListChooser*, TrackFileResult& result) {
  return ReadDatTrack(data, result);
}

int ReadMagellanForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadMagellanTrack(text, result);
}

int ReadTopNavForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadTopNavLog(text, result);
}

int ReadIgcForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  IgcParseResult igc;
  if (ParseIgcText(text, igc) < 0) {
    ShowErrorBox("Reading IGC log file", igc.error);
    return 0;
  }
  result.points = std::move(igc.points);
  result.utc = true;
  result.hashState = kHashNone;
  return static_cast<int>(result.points.size());
}

int WriteIgcForTable(const std::string& path, FileCreation creation, const TrackFileWrite& in) {
  IgcWriteInput igc;
  igc.points = in.points;
  igc.productDescription = in.description.productDescription;
  std::string text;
  if (WriteIgcText(igc, text) < 0) {
    ShowErrorBox("Write IGC track log file", "No positions to write");
    return -1;
  }
  return WriteFileOrReport(path, text, creation, "Write IGC track log file");
}

std::string TrackFileReadStatus(int count, int hashState) {
  if (count <= 0) return "No positions found";
  return FormatPercent(
      hashState == kHashVerified ? "% positions read (Signature ok)" : "% positions read", count);
}
