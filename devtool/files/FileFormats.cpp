#include "devtool/files/FileFormats.h"

#include "devtool/files/CompeGpsWaypointFile.h"
#include "devtool/files/GeoUtmWaypointFile.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/GpxWaypointFile.h"
#include "devtool/files/KmlWaypointFile.h"
#include "devtool/files/MapSourceFile.h"
#include "devtool/files/OziWaypointFile.h"
#include "devtool/files/SeeYouWaypointFile.h"
#include "devtool/files/TrackFileFormats.h"
#include "devtool/files/WaypointFile.h"
#include "devtool/files/WinPilotWaypointFile.h"
#include "devtool/files/XmlScan.h"

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

constexpr const char* kDecodingCaption = "Decoding waypoint file";

// Recognition of waypoint texts by their start.
bool StartsWith(const WaypointText& in, std::string_view prefix) {
  return in.start.starts_with(prefix);
}

// A text that does not start with "<" after blanks: CompeGPS or WinPilot.
bool NotXml(const WaypointText& in) {
  std::size_t first = 0;
  while (first < in.start.size() && IsXmlBlank(in.start[first]))
    ++first;
  return first >= in.start.size() || in.start[first] != '<';
}

// The root element of an XML text that starts with its declaration; empty when it has none.
std::string_view XmlRoot(std::string_view text) {
  XmlScanner scanner(text);
  XmlTag tag;
  if (scanner.Next(tag) != 0 || tag.name != "?xml") return {};
  while (scanner.Next(tag) == 0) {
    if (tag.name.starts_with('!') || tag.name.starts_with('?')) continue;
    return tag.name;
  }
  return {};
}

using Context = WaypointReadContext;
using WK = WaypointFileKind;
constexpr unsigned kTrack = kContentTrackLog;
constexpr unsigned kWaypoints = kContentWaypoints;

// One row per format. Track formats first, in the order the file dialogs list them; then the
// waypoint formats in the order the generic reader tries their probes; then IGC.
const FileFormat kFormats[] = {
    {"OziExplorer track", "plt", "OziExplorer track files (*.plt)", kTrack, ReadPltForTable,
     WritePltForTable},
    {"GPX track", "gpx", "GPX track files (*.gpx)", kTrack, ReadGpxTrack, WriteGpxForTable},
    {"KML track", "kml", "GoogleEarth track files (*.kml)", kTrack, ReadKmlForTable,
     WriteKmlForTable},
    {"CSV track", "csv", "CSV track files (*.csv)", kTrack, ReadCsvForTable, WriteCsvForTable},
    {"Flight-log service track", "dat", "Flight-log service track files (*.dat)", kTrack,
     ReadDatForTable},
    {"Magellan track", "log", "Magellan track files (*.log)", kTrack, ReadMagellanForTable},
    {"TopNavigator track", "tnc", "TopNavigator track files (*.tnc)", kTrack, ReadTopNavForTable},

    {"MapSource", "mps", "MapSource files (*.mps)", kTrack | kWaypoints, ReadMapSourceTrackForTable,
     WriteMapSourceTrackForTable, ReadWaypointsForTable, WriteMapSourceWaypoints,
     [](const WaypointText& in) { return StartsWith(in, "MsRc"); },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseMapSourceWaypoints(in.text, c, w, e);
     },
     WK::MapSource, "Decoding MapSource file"},
    {"OziExplorer waypoints", "ozi.wpt", "OziExplorer waypoint files (*.ozi.wpt)", kWaypoints,
     nullptr, nullptr, ReadWaypointsForTable, WriteOziWaypoints,
     [](const WaypointText& in) { return StartsWith(in, kOziWaypointHeader); },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseOziWaypointText(in.start, c, w, e);
     },
     WK::Ozi, kDecodingCaption},
    {"CompeGPS GEO waypoints", "geo.wpt", "CompeGPS GEO waypoint files (*.geo.wpt)", kWaypoints,
     nullptr, nullptr, ReadWaypointsForTable, WriteGeoWaypoints,
     [](const WaypointText& in) { return StartsWith(in, kGeoWaypointHeader); },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseGeoWaypointText(in.start, c, w, e);
     },
     WK::Geo, kDecodingCaption},
    {"CompeGPS UTM waypoints", "utm.wpt", "CompeGPS UTM waypoint files (*.utm.wpt)", kWaypoints,
     nullptr, nullptr, ReadWaypointsForTable, WriteUtmWaypoints,
     [](const WaypointText& in) { return StartsWith(in, kUtmWaypointHeader); },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseUtmWaypointText(in.start, c, w, e);
     },
     WK::Utm, kDecodingCaption},
    {"SeeYou waypoints", "cup", "SeeYou waypoint files (*.cup)", kWaypoints, nullptr, nullptr,
     ReadWaypointsForTable, WriteSeeYouWaypoints,
     [](const WaypointText& in) { return StartsWith(in, "Title") || StartsWith(in, "name"); },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseSeeYouWaypointText(in.start, c, w, e);
     },
     WK::SeeYou, "Decoding SeeYou file"},
    {"CompeGPS waypoints", "com.wpt", "CompeGPS waypoint files (*.com.wpt)", kWaypoints, nullptr,
     nullptr, ReadWaypointsForTable, WriteCompeGpsWaypoints, NotXml,
     [](const WaypointText& in, const Context&, Waypoints& w, std::string& e) {
       return ParseCompeGpsWaypointText(in.start, w, e);
     },
     WK::CompeGps, "Decoding CompeGPS file", true},
    {"WinPilot waypoints", "dat", "WinPilot waypoint files (*.dat)", kWaypoints, nullptr, nullptr,
     ReadWaypointsForTable, WriteWinPilotWaypoints, NotXml,
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseWinPilotWaypointText(in.start, c, w, e);
     },
     WK::WinPilot, "Decoding WinPilot file"},
    {"GPX waypoints", "gpx", "GPX waypoint files (*.gpx)", kWaypoints, nullptr, nullptr,
     ReadWaypointsForTable, WriteGpxWaypoints,
     [](const WaypointText& in) { return XmlRoot(in.text) == "gpx"; },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseGpxWaypointText(in.text, c, w, e);
     },
     WK::Gpx, "Parsing waypoint file"},
    {"KML waypoints", "kml", "GoogleEarth waypoint files (*.kml)", kWaypoints, nullptr, nullptr,
     ReadWaypointsForTable, WriteKmlWaypoints,
     [](const WaypointText& in) { return XmlRoot(in.text) == "kml"; },
     [](const WaypointText& in, const Context& c, Waypoints& w, std::string& e) {
       return ParseKmlWaypointText(in.text, c, w, e);
     },
     WK::Kml, "Parsing waypoint file"},

    {"IGC", "igc", "IGC files (*.igc)", kTrack, ReadIgcForTable, WriteIgcForTable},
};

constexpr std::size_t kTrackRows = 7;     // plt, gpx, kml, csv, dat, log, tnc
constexpr std::size_t kWaypointRows = 9;  // mps .. kml

}  // namespace

std::span<const FileFormat> FileFormats() {
  return kFormats;
}

std::span<const FileFormat> TrackFileFormats() {
  return std::span<const FileFormat>(kFormats).first(kTrackRows);
}

std::span<const FileFormat> WaypointFileFormats() {
  return std::span<const FileFormat>(kFormats).subspan(kTrackRows, kWaypointRows);
}

const FileFormat* FindWaypointFormatOfPath(std::string_view path) {
  for (const FileFormat& format : WaypointFileFormats()) {
    const std::string ending = std::string(".") + format.extension;
    if (path.size() > ending.size() && path.ends_with(ending)) return &format;
  }
  return nullptr;
}

const FileFormat* FindFileFormat(std::string_view extension, FileContent content) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  for (const FileFormat& format : FileFormats())
    if ((format.content & content) && SameText(format.extension, extension)) return &format;
  return nullptr;
}

const FileFormat* FindFileFormatOfPath(std::string_view path, FileContent content) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const FileFormat* best = nullptr;
  for (const FileFormat& format : FileFormats()) {
    const std::string_view extension = format.extension;
    if (!(format.content & content) || name.size() <= extension.size() + 1) continue;
    if (name[name.size() - extension.size() - 1] != '.' ||
        !SameText(name.substr(name.size() - extension.size()), extension))
      continue;
    if (!best || extension.size() > std::string_view(best->extension).size()) best = &format;
  }
  return best;
}
