/*
 * Writes waypoint lists as GPX wpt elements and reads them back. The builder shares
 * AppendGpxHeader and GpxBoundsOf with the track writer and puts each comment into both cmt and
 * desc. Reading goes through ParseXmlWaypoints with GpxWaypointHandler. Opening a gpx/wpt clears
 * the collected child texts, and closing a child stores its text. Closing the wpt checks those
 * texts and applies the identifier rule, then appends a WaypointRecord or stops the walk with an
 * error numbered by waypoint.
 */
#include "devtool/files/GpxWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/GpxTrackFile.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"
#include "devtool/files/XmlScan.h"
#include "devtool/tracklog/ProgramVersion.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Folds only ASCII a to z, and other bytes must match exactly; used on the type text, so "airport"
// and "AIRPORT" both mark airports.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsWaypoint(std::span<const std::string_view> path) {
  return path.size() == 2 && path[0] == "gpx" && path[1] == "wpt";
}

// Collects gpx/wpt.
class GpxWaypointHandler final : public IXmlElementHandler {
 public:
  // fNow is read once, so every waypoint without a time gets the same one; fDocument lets
  // IsCdataView tell whether a child text came from a CDATA section.
  GpxWaypointHandler(std::string_view document, const WaypointReadContext& context,
                     Waypoints& waypoints)
      : fDocument(document), fRule(context.question), fNow(context.Now()), fWaypoints(waypoints) {}

  bool Open(std::span<const std::string_view> path, const XmlTag& tag) override {
    if (IsWaypoint(path)) {
      ++fNumber;
      fAttributes = tag.attributes;
      // Reset so a waypoint lacking a child does not keep the previous waypoint's value; fNumber
      // also counts waypoints the rule later skips.
      fName = fTime = fElevation = fComment = fDescription = fType = std::nullopt;
    }
    return true;
  }

  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    if (path.size() == 3 && IsWaypoint(path.first(2))) {
      const std::string_view name = path[2];
      // Children not listed, such as sym, map to no slot and are dropped; a repeated child
      // overrides the earlier one.
      std::optional<std::string>* slot = name == "name"   ? &fName
                                         : name == "time" ? &fTime
                                         : name == "ele"  ? &fElevation
                                         : name == "cmt"  ? &fComment
                                         : name == "desc" ? &fDescription
                                         : name == "type" ? &fType
                                                          : nullptr;
      if (slot) *slot = XmlElementText(text, IsCdataView(fDocument, text));
    } else if (IsWaypoint(path)) {
      return CloseWaypoint();
    }
    return true;
  }

  const std::string& Error() const { return fError; }

 private:
  bool Fail(const char* pattern) {
    fError = FormatPercent(pattern, fNumber);
    return false;
  }

  bool CloseWaypoint() {
    WaypointRecord w;
    const auto lat = FindXmlAttribute(fAttributes, "lat");
    const auto lon = FindXmlAttribute(fAttributes, "lon");
    // The checks run in this order, and the first failing one names the error: both coordinates
    // missing, then latitude, longitude, name, identifier, height and time. The negated range
    // tests also reject NaN. Skip returns true, so the walk goes on without a record.
    if (!lat && !lon) return Fail("Missing position data for waypoint %");
    double latitude, longitude;
    if (!lat || !ParseDecimal(*lat, latitude) || !(latitude >= -90 && latitude <= 90))
      return Fail("Missing/bad latitude data in waypoint %");
    if (!lon || !ParseDecimal(*lon, longitude) || !(longitude >= -180 && longitude <= 180))
      return Fail("Missing/bad longitude data in waypoint %");
    if (!fName || fName->empty()) return Fail("Missing name data for waypoint %");
    switch (fRule.Check(*fName, w.identifier)) {
      case WaypointIdRule::Result::Valid:
        break;
      case WaypointIdRule::Result::Skip:
        return true;
      case WaypointIdRule::Result::Fail:
        return Fail("Bad ID for waypoint %");
    }
    if (fElevation) {
      double metres;
      std::optional<std::int32_t> altitude;
      // A text that is no number, or a value for which RoundMetres gives no altitude, fails the
      // waypoint.
      if (ParseDecimal(*fElevation, metres)) altitude = RoundMetres(metres);
      if (!altitude) return Fail("Bad height data for waypoint %");
      w.altitude = *altitude;
    }
    w.time = fNow;
    // A time, when present, must parse; whether it was UTC is not kept.
    if (fTime) {
      bool utc = false;
      if (!ParseIsoTime(*fTime, w.time, utc)) return Fail("Bad time data for waypoint %");
    }
    // The comment is cmt when it has text, else desc even if empty, else nothing; the chosen text
    // is cut to kWaypointCommentMax.
    const std::string& comment = fComment && !fComment->empty() ? *fComment
                                 : fDescription                 ? *fDescription
                                                                : std::string();
    w.comment = comment.substr(0, kWaypointCommentMax);
    w.airport = fType && EqualsNoCase(*fType, "AIRPORT");
    w.latitude = DegreesToSemicircles(latitude);
    w.longitude = DegreesToSemicircles(longitude);
    fWaypoints.push_back(std::move(w));
    return true;
  }

  std::string_view fDocument;
  WaypointIdRule fRule;
  GpsTime fNow;
  Waypoints& fWaypoints;
  int fNumber = 0;
  std::string_view fAttributes;
  std::optional<std::string> fName, fTime, fElevation, fComment, fDescription, fType;
  std::string fError;
};

}  // namespace

std::string BuildGpxWaypointText(std::span<const WaypointRecord> waypoints, const CalendarTime& now,
                                 int version) {
  if (version < 0) version = NavdropVersionNumber();
  std::string text;
  text.reserve(1000 + waypoints.size() * 250);
  AppendGpxHeader(text, GpxBoundsOf(waypoints), now, version);
  for (const WaypointRecord& w : waypoints) {
    const std::string comment = XmlCommentText(w.comment);
    text +=
        "  <wpt lat=\"" + Degrees6(w.latitude) + "\" lon=\"" + Degrees6(w.longitude) + "\">\r\n";
    // The altitude is written with one decimal, 350 as "350.0". The type element is written only
    // for airports, and the reader's case-insensitive test turns it back into the airport flag.
    text += "    <ele>" + FormatFixed(w.altitude, 1) + "</ele>\r\n";
    text += "    <time>" + IsoTimeText(w.time, false) + "</time>\r\n";
    text += "    <name>" + XmlIdentifierText(w.identifier) + "</name>\r\n";
    text += "    <cmt>" + comment + "</cmt>\r\n";
    text += "    <desc>" + comment + "</desc>\r\n";
    text += "    <sym>Dot</sym>\r\n";
    if (w.airport) text += "    <type>Airport</type>\r\n";
    text += "  </wpt>\r\n";
  }
  text += "</gpx>\r\n";
  return text;
}

int ParseGpxWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error) {
  return ParseXmlWaypoints<GpxWaypointHandler>(text, true, context, waypoints, error);
}

// The lambda stamps the metadata with the current UTC time.
int WriteGpxWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save GPX waypoint file",
                           [&] { return BuildGpxWaypointText(waypoints, CalendarNowUtc()); });
}
