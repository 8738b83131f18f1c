#include "devtool/files/CompeGpsWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  return true;
}

// Splits off the next blank-separated word of text.
std::string_view NextWord(std::string_view& text) {
  text = TrimBlanks(text);
  const std::size_t end = text.find_first_of(" \t");
  const std::string_view word = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  return word;
}

// "32.6533333333\xBAS": a decimal number, bytes outside ASCII (a degree sign), the hemisphere
// letter.
std::optional<double> DegreesWithLetter(std::string_view word, Axis axis) {
  if (word.empty()) return std::nullopt;
  const char letter = Upper(word.back());
  const bool latitude = axis == Axis::Latitude;
  int sign = 0;
  if (letter == (latitude ? 'N' : 'E')) sign = 1;
  if (letter == (latitude ? 'S' : 'W')) sign = -1;
  if (sign == 0) return std::nullopt;
  word.remove_suffix(1);
  while (!word.empty() && static_cast<unsigned char>(word.back()) >= 0x80)
    word.remove_suffix(1);
  double degrees;
  if (word.empty() || word.front() == '-' || word.front() == '+' || !ParseDecimal(word, degrees) ||
      !(degrees <= (latitude ? 90 : 180)))
    return std::nullopt;
  return sign * degrees;
}

int MonthNumber(std::string_view name) {
  for (int m = 0; m < 12; ++m)
    if (name.size() == 3 && StartsWithNoCase(name, kMonths[m])) return m + 1;
  return 0;
}

// "27-MAR-62" and "14:05:07"; false when either is malformed.
bool ReadDateTime(std::string_view date, std::string_view time, GpsTime& result) {
  const std::vector<std::string_view> d = SplitFields(date, '-');
  const std::vector<std::string_view> t = SplitFields(time, ':');
  std::int64_t day, year, hour, minute, second;
  if (d.size() != 3 || t.size() != 3 || !ParseInteger(d[0], day) || !ParseInteger(d[2], year) ||
      !ParseInteger(t[0], hour) || !ParseInteger(t[1], minute) || !ParseInteger(t[2], second))
    return false;
  const int month = MonthNumber(d[1]);
  if (month == 0 || day < 1 || day > 31 || year < 0 || year > 9999 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return false;
  if (d[2].size() <= 2) year += year >= 70 ? 1900 : 2000;
  result = CalendarToGpsTime(MakeCalendarTime(static_cast<int>(year), month, static_cast<int>(day),
                                              static_cast<int>(hour), static_cast<int>(minute),
                                              static_cast<int>(second)));
  return true;
}

bool ReadWaypointLine(std::string_view rest, WaypointRecord& w) {
  const std::string_view id = NextWord(rest);
  if (id.empty()) return false;
  w.identifier = UpperCaseId(id);
  const std::string_view kind = NextWord(rest);
  if (kind == "A") {
    const std::optional<double> latitude = DegreesWithLetter(NextWord(rest), Axis::Latitude);
    const std::optional<double> longitude = DegreesWithLetter(NextWord(rest), Axis::Longitude);
    if (!latitude || !longitude) return false;
    w.latitude = DegreesToSemicircles(*latitude);
    w.longitude = DegreesToSemicircles(*longitude);
  } else {
    UtmZone zone;
    double easting, northing;
    if (ParseUtmZone(kind, zone) != 0 || ParseSignedDecimal(NextWord(rest), easting) != 0 ||
        ParseSignedDecimal(NextWord(rest), northing) != 0 || easting < 0 || easting > 1000000 ||
        northing < 0 || northing > 10000000)
      return false;
    const LatLon position = FromUtm({zone.zone, zone.band, easting, northing});
    if (!(std::fabs(position.latitude) < 90 * kDegree) ||
        !(std::fabs(position.longitude) < 360 * kDegree))
      return false;
    w.latitude = RadiansToSemicircles(position.latitude);
    w.longitude = RadiansToSemicircles(position.longitude);
  }
  const std::string_view date = NextWord(rest);
  const std::string_view time = NextWord(rest);
  if (!ReadDateTime(date, time, w.time)) return false;
  double metres;
  if (!ParseDecimal(NextWord(rest), metres)) return false;
  const std::optional<std::int32_t> altitude = RoundMetres(metres);
  if (!altitude) return false;
  w.altitude = *altitude;
  w.comment = std::string(TrimBlanks(rest).substr(0, kWaypointCommentMax));
  return true;
}

}  // namespace

std::string BuildCompeGpsWaypointText(std::span<const WaypointRecord> waypoints,
                                      const CalendarTime& now) {
  std::string text = "G  WGS 84\r\nU  1\r\n";
  text.reserve(20 + waypoints.size() * 120);
  for (const WaypointRecord& w : waypoints) {
    const double latitude = SemicirclesToDegrees(w.latitude);
    const double longitude = SemicirclesToDegrees(w.longitude);
    text += "W  " + IdentifierField(w.identifier, " ") + " A ";
    text += FixedText(std::fabs(latitude), 7) + "\xBA" + (latitude < 0 ? "S " : "N ");
    text += FixedText(std::fabs(longitude), 7) + "\xBA" + (longitude < 0 ? "W " : "E ");
    AppendFormat(text, "%d-%s-%d %02d:%02d:%02d %d.000000 ", now.day,
                 kMonths[(now.month + 11) % 12], now.year, now.hour, now.minute, now.second,
                 static_cast<int>(w.altitude));
    text += CommentField(w.comment, "") + "\r\n";
    text += w.airport ? "w Airport,,,,,,,,,\r\n" : "w Waypoint,,,,,,,,,\r\n";
  }
  return text;
}

int ParseCompeGpsWaypointText(std::string_view text, Waypoints& waypoints, std::string& error) {
  TextLines lines(text);
  std::string_view line;
  Waypoints found;
  found.reserve(kWaypointListStart);
  bool symbolTaken = true;  // whether the last waypoint had its "w" line
  while (lines.Next(line)) {
    if (line.starts_with("W ")) {
      WaypointRecord w;
      if (!ReadWaypointLine(line.substr(2), w)) {
        error = BadLineText(lines.Number());
        return -1;
      }
      found.push_back(std::move(w));
      symbolTaken = false;
    } else if (line.starts_with("w ") && !symbolTaken) {
      symbolTaken = true;
      const std::string_view symbol = TrimBlanks(line.substr(2));
      if (StartsWithNoCase(symbol, "airport") || StartsWithNoCase(symbol, "airfield"))
        found.back().airport = true;
    }
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}

int WriteCompeGpsWaypoints(const std::string& path, FileCreation creation,
                           std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildCompeGpsWaypointText(waypoints, CalendarNowUtc()); });
}
