/*
 * Reads and writes KML waypoint files. BuildKmlWaypointText writes one Folder holding a Placemark
 * per waypoint, with name, description and Point coordinates as longitude, latitude and altitude,
 * and WriteKmlWaypoints passes that text to WriteWaypointFile. For reading, ParseXmlWaypoints
 * drives KmlWaypointHandler through Open and Close per element. The handler notes the depth of the
 * open Placemark, gathers its name, description and Point coordinates, and turns each placemark
 * with a Point into a waypoint stamped with the context's current time. The first bad placemark
 * stops the read with an error naming it.
 */
#include "devtool/files/KmlWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"
#include "devtool/files/XmlScan.h"

namespace {

// Collects the placemarks that hold a Point, at any depth.
class KmlWaypointHandler final : public IXmlElementHandler {
 public:
  KmlWaypointHandler(std::string_view document, const WaypointReadContext& context,
                     Waypoints& waypoints)
      : fDocument(document), fNow(context.Now()), fWaypoints(waypoints) {}

  // Any Placemark, even one nested in another, resets the gathered texts and takes over the depth.
  // Only a Point that is a direct child of the placemark marks it as a waypoint.
  bool Open(std::span<const std::string_view> path, const XmlTag&) override {
    if (path.back() == "Placemark") {
      fDepth = path.size();
      fName = fDescription = fCoordinates = std::nullopt;
      fPoint = false;
    } else if (fDepth && path.size() == fDepth + 1 && path.back() == "Point") {
      fPoint = true;
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    if (fDepth == 0) return true;  // outside a placemark
    // Closing at the placemark's own depth ends it. Only a Placemark that had a Point becomes a
    // waypoint; the others are skipped without error.
    if (path.size() == fDepth) {
      fDepth = 0;
      return path.back() == "Placemark" && fPoint ? ClosePlacemark() : true;
    }
    const std::string_view name = path.back();
    if (path.size() == fDepth + 1 && name == "name")
      fName = XmlElementText(text, IsCdataView(fDocument, text));
    else if (path.size() == fDepth + 1 && name == "description")
      fDescription = XmlElementText(text, IsCdataView(fDocument, text));
    else if (path.size() == fDepth + 2 && path[fDepth] == "Point" && name == "coordinates")
      fCoordinates = NormaliseText(text);
    return true;
  }

  const std::string& Error() const { return fError; }

 private:
  bool Fail(const char* pattern) {
    fError = FormatPercent(pattern, fNumber);
    return false;
  }

  bool ClosePlacemark() {
    // Counts each Point placemark from 1 before any check, so an error names its position. For
    // example, the third missing its name gives waypoint number 3 in the message.
    ++fNumber;
    if (!fName || !fCoordinates) return Fail("Missing tag(s) for waypoint %");
    if (fCoordinates->empty()) return Fail("Missing data for waypoint %");
    WaypointRecord w;
    // Programs that draw points without names write empty ones: the placemark's number (from 1)
    // is its identifier then, so the rest of the file is read.
    if (TrimBlanks(*fName).empty()) fName = std::to_string(fNumber);
    if (!CheckWaypointId(*fName, false, w.identifier)) return Fail("Bad ID for waypoint %");
    const std::vector<std::string_view> values = SplitFields(*fCoordinates, ',');
    double longitude, latitude, metres = 0;
    std::optional<std::int32_t> altitude = 0;
    // Takes "longitude,latitude" with an optional third altitude field, so "12.5,47.25" gives
    // altitude 0. Out-of-range degrees, an unparsable field or an altitude that RoundMetres
    // rejects all fail.
    if (values.size() < 2 || values.size() > 3 || !ParseDecimal(values[0], longitude) ||
        !ParseDecimal(values[1], latitude) || !(latitude >= -90 && latitude <= 90) ||
        !(longitude >= -180 && longitude <= 180) ||
        (values.size() == 3 &&
         (!ParseDecimal(values[2], metres) || !(altitude = RoundMetres(metres))))) {
      fError = "Bad <coordinates> in waypoint " + *fName;
      return false;
    }
    w.latitude = DegreesToSemicircles(latitude);
    w.longitude = DegreesToSemicircles(longitude);
    w.altitude = *altitude;
    // A missing description gives an empty comment; a longer one is cut to kWaypointCommentMax
    // characters.
    w.comment = fDescription ? fDescription->substr(0, kWaypointCommentMax) : std::string();
    w.time = fNow;
    fWaypoints.push_back(std::move(w));
    return true;
  }

  std::string_view fDocument;
  GpsTime fNow;
  Waypoints& fWaypoints;
  std::size_t fDepth = 0;  // the depth of the open Placemark, 0 outside one
  bool fPoint = false;
  int fNumber = 0;
  std::optional<std::string> fName, fDescription, fCoordinates;
  std::string fError;
};

}  // namespace

std::string BuildKmlWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text;
  // Reserves about 250 characters per placemark plus the header and footer, so appending rarely
  // reallocates.
  text.reserve(300 + waypoints.size() * 250);
  text +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
      "  <Document>\r\n"
      "    <Folder>\r\n"
      "      <name>Waypoints</name>\r\n";
  for (const WaypointRecord& w : waypoints) {
    text += "      <Placemark>\r\n";
    text += "        <name>" + XmlIdentifierText(w.identifier) + "</name>\r\n";
    text += "        <description>" + XmlCommentText(w.comment) + "</description>\r\n";
    text += "        <Point>\r\n";
    text += "        <coordinates>" + Degrees6(w.longitude) + "," + Degrees6(w.latitude) + "," +
            FormatFixed(w.altitude, 6) + "</coordinates>\r\n";
    text += "        </Point>\r\n";
    text += "      </Placemark>\r\n";
  }
  text +=
      "    </Folder>\r\n"
      "  </Document>\r\n"
      "</kml>\r\n";
  return text;
}

int ParseKmlWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error) {
  return ParseXmlWaypoints<KmlWaypointHandler>(text, false, context, waypoints, error);
}

int WriteKmlWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save GoogleEarth waypoint file",
                           [&] { return BuildKmlWaypointText(waypoints); });
}
