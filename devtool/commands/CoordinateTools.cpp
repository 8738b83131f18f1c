/*
 * Turns the text fields of the coordinate and distance tools into numbers, converts or measures,
 * and formats the results back into text. Each field is checked in screen order, first for being
 * blank and then for parsing. The first failure is returned as a caption and text for a message
 * box; an empty text means success.
 */
#include "devtool/commands/CoordinateTools.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// Formats into a 96-byte buffer; snprintf truncates any longer result.
std::string Format(const char* pattern, auto... values) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// Latitude is read and checked in full before longitude, so the first bad field is the one
// reported.
ToolError ReadDegrees(const DegreeTexts& in, const std::string& latCaption,
                      const std::string& lonCaption, double& lat, double& lon) {
  if (Blank(in.latitude)) return {latCaption, "Missing input"};
  const auto a = ParsePositionText(in.latitude, Axis::Latitude);
  if (!a) return {latCaption, "Bad latitude input"};
  if (Blank(in.longitude)) return {lonCaption, "Missing input"};
  const auto b = ParsePositionText(in.longitude, Axis::Longitude);
  if (!b) return {lonCaption, "Bad longitude input"};
  lat = *a;
  lon = *b;
  return {};
}

// Reads the UTM fields of one distance end; each caption is the prefix plus the field name, e.g.
// "Reading TO easting".
ToolError ReadGrid(const UtmTexts& in, const std::string& prefix, double& lat, double& lon) {
  UtmZone zone;
  if (Blank(in.zone)) return {prefix + "zone", "Missing input"};
  if (ParseUtmZone(in.zone, zone) != 0) return {prefix + "zone", "Bad zone input"};
  UtmPosition p;
  p.zone = zone.zone;
  p.band = zone.band;
  if (Blank(in.easting)) return {prefix + "easting", "Missing input"};
  if (ParseSignedDecimal(in.easting, p.easting) != 0) return {prefix + "easting", "Bad input"};
  if (Blank(in.northing)) return {prefix + "northing", "Missing input"};
  if (ParseSignedDecimal(in.northing, p.northing) != 0) return {prefix + "northing", "Bad input"};
  const LatLon ll = FromUtm(p);
  lat = ll.latitude;
  lon = ll.longitude;
  return {};
}

}  // namespace

ToolError ConvertToUtm(const DegreeTexts& in, const std::string& zoneText, UtmTexts& out) {
  double lat = 0, lon = 0;
  if (ToolError e =
          ReadDegrees(in, "Decoding latitude string", "Decoding longitude string", lat, lon);
      !e.text.empty())
    return e;
  int zone = 0;
  // A blank zone leaves zone at 0 when it is passed to ToUtm.
  if (!Blank(zoneText)) {
    UtmZone z;
    // A typed zone forces the zone number; a bare number is accepted too.
    if (ParseUtmZone(zoneText, z) == 0) {
      zone = z.zone;
    } else {
      // A plain number must be whole and within 1 to 60: "7.5" and "61" are refused.
      double number = 0;
      if (ParseSignedDecimal(zoneText, number) != 0 || number < 1 || number > 60 ||
          number != std::floor(number))
        return {"Decoding zone string", "Bad zone input"};
      zone = static_cast<int>(number);
    }
  }
  const UtmPosition p = ToUtm(lat, lon, zone);
  // The zone is two digits plus the band (zone 5, band T gives "05T"); the coordinates are
  // zero-padded to 12 characters with 4 decimals, so 500000.5 becomes "0500000.5000".
  out.zone = Format("%02d%c", p.zone, p.band);
  out.easting = Format("%012.4f", p.easting);
  out.northing = Format("%012.4f", p.northing);
  return {};
}

ToolError ConvertToDegrees(const UtmTexts& in, DegreeTexts& out) {
  UtmZone zone;
  if (Blank(in.zone)) return {"Decoding zone string", "Missing input"};
  if (ParseUtmZone(in.zone, zone) != 0) return {"Decoding zone string", "Bad input"};
  UtmPosition p;
  p.zone = zone.zone;
  p.band = zone.band;
  if (Blank(in.easting)) return {"Decoding easting string", "Missing input"};
  if (ParseSignedDecimal(in.easting, p.easting) != 0)
    return {"Decoding easting string", "Bad input"};
  if (Blank(in.northing)) return {"Decoding northing string", "Missing input"};
  if (ParseSignedDecimal(in.northing, p.northing) != 0)
    return {"Decoding northing string", "Bad input"};
  const LatLon ll = FromUtm(p);
  // FromUtm's angles are divided by kDegree (π/180) before formatting.
  out.latitude = FormatPositionPrecise(ll.latitude / kDegree, Axis::Latitude);
  out.longitude = FormatPositionPrecise(ll.longitude / kDegree, Axis::Longitude);
  return {};
}

ToolError CalculateDistance(const DistanceEnd& from, const DistanceEnd& to, std::string& distance,
                            std::string& fai) {
  double lat[2] = {}, lon[2] = {};
  const DistanceEnd* ends[2] = {&from, &to};
  const char* names[2] = {"FROM", "TO"};
  // FROM is read before TO, each as UTM or as degrees, as its utm flag says.
  for (int i = 0; i < 2; ++i) {
    const std::string prefix = std::string("Reading ") + names[i] + " ";
    ToolError e = ends[i]->utm ? ReadGrid(ends[i]->grid, prefix, lat[i], lon[i])
                               : ReadDegrees(ends[i]->degrees, prefix + "latitude",
                                             prefix + "longitude", lat[i], lon[i]);
    if (!e.text.empty()) return e;
  }
  const double d = EllipsoidDistance(lat[0], lon[0], lat[1], lon[1]);
  const bool same = lat[0] == lat[1] && lon[0] == lon[1];
  // A zero distance between two different points is shown as "Error"; identical points give
  // "0.00".
  distance = d == 0 && !same ? "Error" : Format("%.2f", d);
  fai = Format("%.2f", FaiSphereDistance(lat[0], lon[0], lat[1], lon[1]));
  return {};
}
