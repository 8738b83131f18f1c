#include "devtool/files/WaypointFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/files/XmlScan.h"
#include "devtool/files/CompeGpsWaypointFile.h"
#include "devtool/files/GeoUtmWaypointFile.h"
#include "devtool/files/GpxWaypointFile.h"
#include "devtool/files/KmlWaypointFile.h"
#include "devtool/files/MapSourceFile.h"
#include "devtool/files/OziWaypointFile.h"
#include "devtool/files/SeeYouWaypointFile.h"
#include "devtool/files/WinPilotWaypointFile.h"

#include <array>
#include <exception>

namespace {

constexpr const char* kDecodingCaption = "Decoding waypoint file";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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

int Parse(std::string_view text, const WaypointReadContext& context, Waypoints& waypoints,
          WaypointFileError& error, WaypointFileKind& kind) {
  std::string_view start = text;
  if (start.starts_with(kUtf8Bom)) start.remove_prefix(kUtf8Bom.size());
  kind = WaypointFileKind::None;
  auto run = [&](WaypointFileKind k, const char* caption, auto&& reader) {
    kind = k;
    error.caption = caption;
    return reader();
  };
  if (start.starts_with("MsRc"))
    return run(WaypointFileKind::MapSource, "Decoding MapSource file",
               [&] { return ParseMapSourceWaypoints(text, context, waypoints, error.text); });
  if (start.starts_with(kOziWaypointHeader))
    return run(WaypointFileKind::Ozi, kDecodingCaption,
               [&] { return ParseOziWaypointText(start, context, waypoints, error.text); });
  if (start.starts_with(kGeoWaypointHeader))
    return run(WaypointFileKind::Geo, kDecodingCaption,
               [&] { return ParseGeoWaypointText(start, context, waypoints, error.text); });
  if (start.starts_with(kUtmWaypointHeader))
    return run(WaypointFileKind::Utm, kDecodingCaption,
               [&] { return ParseUtmWaypointText(start, context, waypoints, error.text); });
  if (start.starts_with("Title") || start.starts_with("name"))
    return run(WaypointFileKind::SeeYou, "Decoding SeeYou file",
               [&] { return ParseSeeYouWaypointText(start, context, waypoints, error.text); });
  std::size_t first = 0;
  while (first < start.size() && IsXmlBlank(start[first]))
    ++first;
  if (first >= start.size() || start[first] != '<') {
    const int found = run(WaypointFileKind::CompeGps, "Decoding CompeGPS file",
                          [&] { return ParseCompeGpsWaypointText(start, waypoints, error.text); });
    if (found != 0) return found;
    return run(WaypointFileKind::WinPilot, "Decoding WinPilot file",
               [&] { return ParseWinPilotWaypointText(start, context, waypoints, error.text); });
  }
  const std::string_view root = XmlRoot(text);
  if (root == "gpx")
    return run(WaypointFileKind::Gpx, "Parsing waypoint file",
               [&] { return ParseGpxWaypointText(text, context, waypoints, error.text); });
  if (root == "kml")
    return run(WaypointFileKind::Kml, "Parsing waypoint file",
               [&] { return ParseKmlWaypointText(text, context, waypoints, error.text); });
  return 0;
}

int ReadForTable(std::string_view text, Waypoints& waypoints) {
  return ReadWaypointFile(text, InstalledWaypointIdQuestion(), waypoints);
}

int ReadMapSourceForTable(std::string_view text, ITrackListChooser*, TrackFileResult& result) {
  return ReadMapSourceTrack(text, result);
}

int WriteMapSourceForTable(const std::string& path, FileCreation creation,
                           const TrackFileWrite& in) {
  return WriteMapSourceTrack(path, creation, in.points);
}

const std::array kFormats = {
    FileFormat{"MapSource", "mps", "MapSource files (*.mps)", kContentTrackLog | kContentWaypoints,
               ReadMapSourceForTable, WriteMapSourceForTable, ReadForTable,
               WriteMapSourceWaypoints},
    FileFormat{"OziExplorer waypoints", "ozi.wpt", "OziExplorer waypoint files (*.ozi.wpt)",
               kContentWaypoints, nullptr, nullptr, ReadForTable, WriteOziWaypoints},
    FileFormat{"CompeGPS GEO waypoints", "geo.wpt", "CompeGPS GEO waypoint files (*.geo.wpt)",
               kContentWaypoints, nullptr, nullptr, ReadForTable, WriteGeoWaypoints},
    FileFormat{"CompeGPS UTM waypoints", "utm.wpt", "CompeGPS UTM waypoint files (*.utm.wpt)",
               kContentWaypoints, nullptr, nullptr, ReadForTable, WriteUtmWaypoints},
    FileFormat{"CompeGPS waypoints", "com.wpt", "CompeGPS waypoint files (*.com.wpt)",
               kContentWaypoints, nullptr, nullptr, ReadForTable, WriteCompeGpsWaypoints},
    FileFormat{"SeeYou waypoints", "cup", "SeeYou waypoint files (*.cup)", kContentWaypoints,
               nullptr, nullptr, ReadForTable, WriteSeeYouWaypoints},
    FileFormat{"WinPilot waypoints", "dat", "WinPilot waypoint files (*.dat)", kContentWaypoints,
               nullptr, nullptr, ReadForTable, WriteWinPilotWaypoints},
    FileFormat{"GPX waypoints", "gpx", "GPX waypoint files (*.gpx)", kContentWaypoints, nullptr,
               nullptr, ReadForTable, WriteGpxWaypoints},
    FileFormat{"KML waypoints", "kml", "GoogleEarth waypoint files (*.kml)", kContentWaypoints,
               nullptr, nullptr, ReadForTable, WriteKmlWaypoints},
};

}  // namespace

int ParseWaypointFile(std::string_view text, const WaypointReadContext& context,
                      Waypoints& waypoints, WaypointFileError& error, WaypointFileKind* kind) {
  WaypointFileKind found = WaypointFileKind::None;
  Waypoints read;
  int count;
  try {
    count = Parse(text, context, read, error, found);
  } catch (const std::exception&) {
    error = {kDecodingCaption, "Waypoint memory allocation"};
    count = -1;
  }
  if (kind) *kind = found;
  if (count > 0) waypoints = std::move(read);
  return count;
}

int ReadWaypointFile(std::string_view text, IWaypointIdQuestion* question, Waypoints& waypoints) {
  WaypointReadContext context;
  context.question = question;
  WaypointFileError error;
  const int count = ParseWaypointFile(text, context, waypoints, error);
  if (count < 0) {
    ShowErrorBox(error.caption, error.text);
    return -1;
  }
  if (count == 0) ShowErrorBox(kDecodingCaption, "No waypoints found");
  return count;
}

std::span<const FileFormat> WaypointFileFormats() {
  return kFormats;
}

const FileFormat* FindWaypointFormatOfPath(std::string_view path) {
  for (const FileFormat& format : kFormats) {
    const std::string ending = std::string(".") + format.extension;
    if (path.size() > ending.size() && path.ends_with(ending)) return &format;
  }
  return nullptr;
}
