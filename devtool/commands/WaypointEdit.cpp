/*
 * Moves a waypoint between its record and the text fields of an edit dialog, in latitude/longitude
 * or UTM form, and keeps the waypoint list. Positions pass through semicircles. FillPosition
 * writes a position into the fields of the chosen form, ReadPosition reads it back or gives an
 * error text, and SwitchPositionForm chains the two. CheckWaypointFields turns all fields into a
 * record, which StoreWaypoint places by index or identifier.
 */
#include "devtool/commands/WaypointEdit.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Empty text counts as blank, as does text of only spaces and tabs.
bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Format(const char* pattern, auto... values) {
  char buffer[64];
  // Output longer than 63 characters is cut short by snprintf.
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

void FillPosition(WaypointFields& fields, std::int32_t latitude, std::int32_t longitude) {
  if (fields.utm) {
    const UtmPosition p = ToUtm(SemicirclesToRadians(latitude), SemicirclesToRadians(longitude));
    // The zone is written as two digits and the band letter, e.g. zone 5 band 'T' gives "05T".
    // Easting and northing are rounded to whole metres and padded to seven digits, e.g. 500000.4
    // gives "0500000".
    fields.zone = Format("%02d%c", p.zone, p.band);
    fields.easting = Format("%07d", static_cast<int>(std::lround(p.easting)));
    fields.northing = Format("%07d", static_cast<int>(std::lround(p.northing)));
    // The fields of the other form are cleared, so only one form holds a position.
    fields.latitude.clear();
    fields.longitude.clear();
  } else {
    fields.latitude = FormatPosition(SemicirclesToHundredths(latitude), Axis::Latitude);
    fields.longitude = FormatPosition(SemicirclesToHundredths(longitude), Axis::Longitude);
    fields.zone.clear();
    fields.easting.clear();
    fields.northing.clear();
  }
}

// A UTM distance field: "Missing <name> input", "Bad <name> character", "<Name> value out of
// range".
std::string ReadMetres(const std::string& text, const char* name, const char* capitalName,
                       double max, double& value) {
  const int rc = ParseSignedDecimal(text, value);
  if (rc == kDecimalBlank) return std::string("Missing ") + name + " input";
  if (rc != 0) return std::string("Bad ") + name + " character";
  // The limits are 0 to 1,000,000 m for easting and 0 to 20,000,000 m for northing.
  if (value < 0 || value > max) return std::string(capitalName) + " value out of range";
  return {};
}

// The position of the fields in semicircles, or an error text.
std::string ReadPosition(const WaypointFields& f, std::int32_t& latitude, std::int32_t& longitude) {
  // Fields are checked in order and the first failure's text is returned; latitude and longitude
  // are written only on success.
  if (!f.utm) {
    if (Blank(f.latitude)) return "Missing latitude input";
    const std::optional<double> lat = ParsePositionText(f.latitude, Axis::Latitude);
    if (!lat) return "Bad latitude input";
    if (Blank(f.longitude)) return "Missing longitude input";
    const std::optional<double> lon = ParsePositionText(f.longitude, Axis::Longitude);
    if (!lon) return "Bad longitude input";
    latitude = RadiansToSemicircles(*lat);
    longitude = RadiansToSemicircles(*lon);
    return {};
  }
  if (Blank(f.zone)) return "Missing zone input";
  UtmZone zone;
  if (ParseUtmZone(f.zone, zone) != 0) return "Bad zone input";
  UtmPosition p;
  p.zone = zone.zone;
  p.band = zone.band;
  if (std::string e = ReadMetres(f.easting, "easting", "Easting", 1000000, p.easting); !e.empty())
    return e;
  if (std::string e = ReadMetres(f.northing, "northing", "Northing", 20000000, p.northing);
      !e.empty())
    return e;
  const LatLon ll = FromUtm(p);
  latitude = RadiansToSemicircles(ll.latitude);
  longitude = RadiansToSemicircles(ll.longitude);
  return {};
}

}  // namespace

WaypointFields FieldsOfWaypoint(const WaypointRecord& w, bool utm) {
  WaypointFields f;
  f.id = w.identifier;
  f.comment = w.comment;
  f.height = Format("%d", w.altitude);
  f.airport = w.airport;
  f.timestamp = IsoTimeText(w.time, false);
  f.utm = utm;
  FillPosition(f, w.latitude, w.longitude);
  return f;
}

WaypointFields NewWaypointFields(GpsTime now, bool utm) {
  WaypointRecord w;
  w.time = now;
  WaypointFields f = FieldsOfWaypoint(w, utm);
  // The record's zero position is not shown; the position fields start empty.
  f.latitude.clear();
  f.longitude.clear();
  f.zone.clear();
  f.easting.clear();
  f.northing.clear();
  return f;
}

void SwitchPositionForm(WaypointFields& fields, bool utm) {
  if (fields.utm == utm) return;
  std::int32_t latitude = 0, longitude = 0;
  // The old form is read before fields.utm changes, because ReadPosition picks the form from that
  // flag.
  const bool known = ReadPosition(fields, latitude, longitude).empty();
  fields.utm = utm;
  if (known) {
    FillPosition(fields, latitude, longitude);
  } else {
    fields.latitude.clear();
    fields.longitude.clear();
    fields.zone.clear();
    fields.easting.clear();
    fields.northing.clear();
  }
}

std::string CheckWaypointFields(const WaypointFields& f, WaypointRecord& waypoint) {
  // The record is built locally and copied out only when every field passes, so waypoint is
  // untouched on error.
  WaypointRecord w;
  if (Blank(f.id)) return "Missing ID input";
  // The identifier is upper-cased before the check.
  if (!CheckWaypointId(Upper(f.id), false, w.identifier)) return "Bad ID";
  w.comment = CleanWaypointComment(f.comment);
  if (Blank(f.height)) return "Missing height input";
  std::int64_t height = 0;
  // Heights outside -100000 to 100000 are refused before narrowing to 32 bits.
  if (!ParseInteger(f.height, height) || height < -100000 || height > 100000) return "Bad height";
  w.altitude = static_cast<std::int32_t>(height);
  if (Blank(f.timestamp)) return "Missing timestamp input";
  bool utc = false;
  if (!ParseIsoTime(f.timestamp, w.time, utc)) return "Bad timestamp input";
  if (std::string e = ReadPosition(f, w.latitude, w.longitude); !e.empty()) return e;
  w.airport = f.airport;
  waypoint = std::move(w);
  return {};
}

int StoreWaypoint(Waypoints& waypoints, const WaypointRecord& waypoint, int index) {
  if (index >= 0 && index < static_cast<int>(waypoints.size())) {
    // A valid index replaces that entry without any identifier check.
    waypoints[index] = waypoint;
    return index;
  }
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    if (waypoints[i].identifier != waypoint.identifier) continue;
    if (ShowYesNoBox("Insert waypoint", "Waypoint " + waypoint.identifier +
                                            " already exists, overwrite ?") == platform::mbYes) {
      waypoints[i] = waypoint;
      return static_cast<int>(i);
    }
    // A No answer stops the search, and the waypoint is appended, leaving two entries with the
    // same identifier.
    break;
  }
  // When full, capacity grows to at least 50 and then doubles: 50, 100, 200.
  if (waypoints.capacity() == waypoints.size())
    waypoints.reserve(std::max<std::size_t>(50, waypoints.size() * 2));
  waypoints.push_back(waypoint);
  return static_cast<int>(waypoints.size()) - 1;
}

int SortWaypoints(Waypoints& waypoints, WaypointSort by) {
  if (waypoints.empty()) {
    ShowErrorBox("Sort waypoints", "No waypoints");
    return -1;
  }
  // A stable sort keeps waypoints with equal keys in their previous order.
  std::stable_sort(waypoints.begin(), waypoints.end(),
                   [by](const WaypointRecord& a, const WaypointRecord& b) {
                     switch (by) {
                       case WaypointSort::Id:
                         return a.identifier < b.identifier;
                       case WaypointSort::Name:
                         return a.comment < b.comment;
                       case WaypointSort::Height:
                         return a.altitude < b.altitude;
                     }
                     return false;
                   });
  return 0;
}
