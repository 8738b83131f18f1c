#include "devtool/protocols/topnav/TopNavWaypoints.h"

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace topnav {

namespace {

constexpr double kRadiansPerArcSecond = 4.848136811095e-6;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ')
      ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ')
      ++at;
    if (at > begin) fields.push_back(line.substr(begin, at - begin));
  }
  return fields;
}

bool Integer(std::string_view text, int limit, int& value) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  return limit < 0 || (value >= 0 && value <= limit);
}

// Degrees, minutes and seconds with their hemisphere as signed arc seconds.
bool Angle(std::string_view hemisphere, char positive, char negative, const std::string_view* dms,
           int degreeLimit, double& arcSeconds) {
  if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
    return false;
  int d, m, s;
  if (!Integer(dms[0], degreeLimit, d) || !Integer(dms[1], 59, m) || !Integer(dms[2], 59, s))
    return false;
  arcSeconds = (d * 3600.0 + m * 60.0 + s) * (hemisphere[0] == negative ? -1 : 1);
  return true;
}

void DegreesMinutesSeconds(std::int32_t semicircles, long& d, long& m, long& s, bool& negative) {
  const double degrees = SemicirclesToDegrees(semicircles);
  negative = degrees < 0;
  const long total = std::lround(std::fabs(degrees) * 3600.0);
  d = total / 3600;
  m = total / 60 % 60;
  s = total % 60;
}

}  // namespace

WaypointLine ParseWaypointLine(std::string_view line, WaypointRecord& waypoint) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.empty() || f[0].front() == ';') return WaypointLine::Skipped;
  if (f[0] == "@EOF") return WaypointLine::End;
  if (f.size() != 13 || f[2] != "TPT" || f[12] != "m") return WaypointLine::Skipped;
  std::string id(f[0].substr(0, 6));
  while (!id.empty() && id.back() == '_')
    id.pop_back();
  if (id.empty()) return WaypointLine::Skipped;
  double latitude, longitude;
  int altitude;
  if (!Angle(f[3], 'N', 'S', &f[4], 89, latitude) ||
      !Angle(f[7], 'E', 'W', &f[8], 179, longitude) || !Integer(f[11], -1, altitude))
    return WaypointLine::Skipped;
  waypoint = WaypointRecord();
  waypoint.identifier = id;
  waypoint.latitude = RadiansToSemicircles(latitude * kRadiansPerArcSecond);
  waypoint.longitude = RadiansToSemicircles(longitude * kRadiansPerArcSecond);
  waypoint.altitude = altitude < 0 ? 0 : altitude;
  return WaypointLine::Waypoint;
}

std::string WaypointLineText(const WaypointRecord& waypoint) {
  std::string id = SentenceFieldText(waypoint.identifier.substr(0, 6));
  for (char& c : id)
    if (c == ' ') c = '_';
  id.resize(6, '_');
  std::string comment = SentenceFieldText(waypoint.comment);
  for (char& c : comment)
    if (c == ' ') c = '_';
  if (comment.empty()) comment = "_";
  long latD, latM, latS, lonD, lonM, lonS;
  bool south, west;
  DegreesMinutesSeconds(waypoint.latitude, latD, latM, latS, south);
  DegreesMinutesSeconds(waypoint.longitude, lonD, lonM, lonS, west);
  char text[160];
  std::snprintf(text, sizeof text, "%s %s TPT %c %02ld %02ld %02ld %c %03ld %02ld %02ld %d m\r\n",
                id.c_str(), comment.c_str(), south ? 'S' : 'N', latD, latM, latS, west ? 'W' : 'E',
                lonD, lonM, lonS, waypoint.altitude < 0 ? 0 : waypoint.altitude);
  return text;
}

}  // namespace topnav
