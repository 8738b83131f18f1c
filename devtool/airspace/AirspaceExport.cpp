/*
 * Turns the selected airspaces into two export texts: a GPX file with one track per airspace, and
 * a map script that draws each airspace as a filled polygon. Both take their outlines from
 * AirspaceToPoints at the given accuracy and skip airspaces it refuses. Both build the text in
 * memory with CRLF line ends. EncodePolyline packs the script's paths, while ScriptHtmlText and
 * CommentText keep names from breaking the script's strings and comment lines.
 */
#include "devtool/airspace/AirspaceExport.h"

#include "devtool/airspace/AirspacePoints.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/ProgramVersion.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Waypoint positions are in semicircles; this converts them through radians to degrees.
double ToDegrees(std::int32_t semicircles) {
  return SemicirclesToRadians(semicircles) / kDegree;
}

// Formats into a fixed 512-byte buffer; snprintf cuts anything longer to 511 characters.
void Append(std::string& text, const char* pattern, auto... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  text += buffer;
}

// Text for a "//" comment line: control characters become blanks.
std::string CommentText(std::string_view text) {
  // Keeps a name on its comment line; a CR or LF inside it would otherwise end the comment and
  // leave the rest as script.
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::string Fixed6(double value) {
  return platform::FormatFixed(value, 6);
}

}  // namespace

// Each coordinate is rounded to 1e-5 degrees and stored as the difference from the previous
// point's value, the first from 0. The difference is doubled, and inverted when negative. It is
// then cut into 5-bit groups, low first, each plus 63, with 0x20 set on all but the last.
// Examples: 0.00001 gives v 2, which is 'A'; -0.00001 gives v 1, which is '@'. A difference of 17
// gives v 34, which is 'a' ((34 & 31 | 32) + 63) and then '@'.
std::string EncodePolyline(const std::vector<std::pair<double, double>>& latLon) {
  std::string out;
  long long previous[2] = {0, 0};
  for (const auto& [lat, lon] : latLon) {
    const double values[2] = {lat, lon};
    for (int k = 0; k < 2; ++k) {
      const long long e5 = std::llround(values[k] * 1e5);
      long long delta = e5 - previous[k];
      previous[k] = e5;
      unsigned long long v = delta < 0 ? ~(static_cast<unsigned long long>(delta) << 1)
                                       : static_cast<unsigned long long>(delta) << 1;
      while (v >= 0x20) {
        out += static_cast<char>((0x20 | (v & 0x1F)) + 63);
        v >>= 5;
      }
      out += static_cast<char>(v + 63);
    }
  }
  return out;
}

// The output stands inside a single-quoted script string that is shown as HTML. Quotes become
// entities so they cannot end the string, backslashes are doubled for the script, and control
// characters become blanks.
std::string ScriptHtmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += ' ';
        else
          out += c;
    }
  }
  return out;
}

std::string AirspacesGpxText(const Airspaces& airspaces, int accuracy, const CalendarTime& now,
                             int version) {
  // A negative version means the program's own. A version of 512 is written as 5.12 in the creator
  // attribute.
  if (version < 0) version = NavdropVersionNumber();
  // Points are gathered first because the bounds in the metadata must come before the tracks.
  std::vector<std::pair<const Airspace*, Waypoints>> tracks;
  for (std::size_t n = 0; n < airspaces.size(); ++n) {
    if (!airspaces[n].selected) continue;
    Waypoints points;
    if (AirspaceToPoints(airspaces[n], static_cast<int>(n), accuracy, 0, points) < 0) continue;
    tracks.emplace_back(&airspaces[n], std::move(points));
  }
  // The first point seeds all four bounds; with no points at all they stay 0.
  std::int32_t minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
  bool any = false;
  for (const auto& track : tracks)
    for (const WaypointRecord& p : track.second) {
      if (!any) {
        minLat = maxLat = p.latitude;
        minLon = maxLon = p.longitude;
        any = true;
      }
      minLat = std::min(minLat, p.latitude);
      maxLat = std::max(maxLat, p.latitude);
      minLon = std::min(minLon, p.longitude);
      maxLon = std::max(maxLon, p.longitude);
    }
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  Append(text,
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\""
         " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
         " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
         " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1"
         " http://www.topografix.com/GPX/1/1/gpx.xsd\""
         " creator=\"Navdrop %d.%02d\" version=\"1.1\">\r\n",
         version / 100, version % 100);
  text += "  <metadata>\r\n";
  Append(text, "    <link href=\"%s\">\r\n      <text>%s</text>\r\n    </link>\r\n", kGpxMakerLink,
         kGpxMakerLinkText);
  text += "    <time>" + IsoTimeText(now, true) + "</time>\r\n";
  text += "    <bounds minlat=\"" + Degrees6(minLat) + "\" minlon=\"" + Degrees6(minLon) +
          "\" maxlat=\"" + Degrees6(maxLat) + "\" maxlon=\"" + Degrees6(maxLon) + "\"/>\r\n";
  text += "  </metadata>\r\n";
  for (const auto& [airspace, points] : tracks) {
    text += "  <trk>\r\n    <name>" + XmlEscaped(airspace->name) + "</name>\r\n";
    text +=
        "    <extensions>\r\n      <gpxx:TrackExtension>\r\n"
        "        <gpxx:DisplayColor>Transparent</gpxx:DisplayColor>\r\n"
        "      </gpxx:TrackExtension>\r\n    </extensions>\r\n";
    text += "    <trkseg>\r\n";
    for (const WaypointRecord& p : points) {
      text += "      <trkpt lat=\"" + Degrees6(p.latitude) + "\" lon=\"" + Degrees6(p.longitude) +
              "\">\r\n";
      // Every point of a track carries the airspace's floor as its elevation, to one decimal.
      text += "        <ele>" + platform::FormatFixed(airspace->floor, 1) + "</ele>\r\n";
      text +=
          "        <extensions>\r\n          <gpxtpx:TrackPointExtension>\r\n"
          "            <gpxtpx:depth>0</gpxtpx:depth>\r\n"
          "          </gpxtpx:TrackPointExtension>\r\n        </extensions>\r\n";
      text += "      </trkpt>\r\n";
    }
    text += "    </trkseg>\r\n  </trk>\r\n";
  }
  text += "</gpx>\r\n";
  return text;
}

std::string AirspacesWebMapText(const Airspaces& airspaces, int accuracy) {
  std::string text;
  // The legend has one comment line per code 0..12, with the name padded to four characters ("A"
  // gets three blanks, "CTR" one). Its colours end in the code's hex digit, so code 12 gives
  // #00FF0C, #FF000C and opacity 0.22.
  for (int code = 0; code <= kAirspaceClassOther; ++code)
    Append(text, "// Airspace %s:%*sFillcolor #00FF0%X, strokeColor #FF000%X, fillOpacity: %s\r\n",
           AirspaceClassName(code), static_cast<int>(4 - std::string_view(AirspaceClassName(code)).size()),
           "", code, code, platform::FormatFixed(0.10 + code / 100.0, 2).c_str());
  text += "\r\n";
  for (std::size_t n = 0; n < airspaces.size(); ++n) {
    const Airspace& a = airspaces[n];
    if (!a.selected) continue;
    Waypoints points;
    if (AirspaceToPoints(a, static_cast<int>(n), accuracy, 0, points) < 0) continue;
    std::vector<std::pair<double, double>> path;
    // Starting at the opposite extremes lets the first point set each bound.
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
    for (const WaypointRecord& p : points) {
      const double lat = ToDegrees(p.latitude), lon = ToDegrees(p.longitude);
      path.emplace_back(lat, lon);
      minLat = std::min(minLat, lat);
      maxLat = std::max(maxLat, lat);
      minLon = std::min(minLon, lon);
      maxLon = std::max(maxLon, lon);
    }
    // Out-of-range codes are drawn as 12. For code 3 the polygon gets fill #00FF03, stroke #FF0003
    // and opacity 0.13, matching its legend line.
    const int code = std::clamp(a.classCode, 0, kAirspaceClassOther);
    text += "// " + CommentText(a.name) + "\r\n";
    Append(text, "// CLASS %s\r\n", CommentText(a.classText).c_str());
    text += "var polygon = new google.maps.Polygon({\r\n";
    // The encoded path stands in a single-quoted string: escape its backslashes.
    std::string encoded;
    for (char c : EncodePolyline(path)) {
      if (c == '\\') encoded += '\\';
      encoded += c;
    }
    text += "  paths: google.maps.geometry.encoding.decodePath('" + encoded + "'),\r\n";
    Append(text,
           "  map: map, strokeColor: '#FF000%X', strokeOpacity: 0.5, strokeWeight: 1, "
           "fillColor: '#00FF0%X', fillOpacity: 0.%02d});\r\n",
           code, code, 10 + code);
    text += "polygon.bounds  = new google.maps.LatLngBounds(new google.maps.LatLng(" +
            Fixed6(minLat) + ", " + Fixed6(minLon) + "), new google.maps.LatLng(" + Fixed6(maxLat) +
            ", " + Fixed6(maxLon) + "));\r\n";
    // Floor and ceiling are written as whole metres, rounded.
    Append(text, "polygon.altLow  = %d;\r\npolygon.altHigh = %d;\r\n",
           static_cast<int>(std::lround(a.floor)), static_cast<int>(std::lround(a.ceiling)));
    text += "attachPolygonInfoBox(polygon, '" + ScriptHtmlText(a.name) + "<br />Class " +
            ScriptHtmlText(a.classText) + "<br />Upper:&nbsp; " + ScriptHtmlText(a.ceilingText) +
            "<br />Lower:&nbsp; " + ScriptHtmlText(a.floorText) + "');\r\n";
    text += "polygon.airspaceClass = '" + ScriptHtmlText(a.classText) + "';\r\n";
    text += "polygons.push(polygon);\r\n\r\n";
  }
  return text;
}
