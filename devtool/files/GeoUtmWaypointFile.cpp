/*
 * Builds and parses the GEO and UTM waypoint texts. The builders write a format line, then one
 * fixed-column line per record, with CommentText adding the airport mark. Both parsers run
 * ParseLines, which skips the format line and hands every other non-blank line to a position
 * reader. ReadGeoPosition and ReadUtmPosition split the line into blank-separated words and try
 * each word from the second on as the start of the position, so the identifier is all the text
 * before the first word where position, altitude and comment parse.
 */
#include "devtool/files/GeoUtmWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"

#include <cmath>
#include <numbers>

namespace {

// Radians per degree: FromUtm gives radians, which the range check in ReadUtmPosition compares
// against 90 and 360 degrees.
constexpr double kDegree = std::numbers::pi / 180;

// The mark is the trimmed comment's last three characters: '[', then 'A' in either case, then ']'.
// So "Field [a]" fits, and a comment of fewer than three characters never does.
bool EndsWithAirportMark(std::string_view comment) {
  comment = TrimBlanks(comment);
  if (comment.size() < 3) return false;
  const std::string_view mark = comment.substr(comment.size() - 3);
  return mark[0] == '[' && (mark[1] == 'A' || mark[1] == 'a') && mark[2] == ']';
}

std::string IdentifierText(const WaypointRecord& w) {
  return IdentifierField(w.identifier, " ");
}

// The comment and the airport mark, ready to end the line.
std::string CommentText(const WaypointRecord& w) {
  std::string comment = CommentField(w.comment, "");
  // ReadAltitudeAndComment takes the mark off any comment it reads, so a turnpoint whose comment
  // already ends in it would read back as an airport; such a comment goes through the comment rule
  // first.
  if (!w.airport && EndsWithAirportMark(comment)) comment = CleanWaypointComment(comment);
  if (w.airport) comment += " [A]";
  return comment;
}

// The divisors treat h as hundredths of an arc second. For 50°41'40.50" north, h = 18250050: /
// 360000 gives 50 degrees, / 6000 % 60 gives 41 minutes, / 100 % 60 gives 40 seconds and % 100
// gives 50, so the text is "N 50 41 40.50". Zero counts as north or east.
void AppendAngle(std::string& text, std::int32_t semicircles, Axis axis) {
  const std::int64_t h = SemicirclesToHundredths(semicircles);
  const std::int64_t a = h < 0 ? -h : h;
  const bool latitude = axis == Axis::Latitude;
  const char hemisphere = latitude ? (h < 0 ? 'S' : 'N') : (h < 0 ? 'W' : 'E');
  AppendFormat(text, latitude ? "%c %02d %02d %02d.%02d" : "%c %03d %02d %02d.%02d", hemisphere,
               static_cast<int>(a / 360000), static_cast<int>(a / 6000 % 60),
               static_cast<int>(a / 100 % 60), static_cast<int>(a % 100));
}

// The altitude token at the start of text (after blanks) and the comment after it; false when
// there is no whole number.
bool ReadAltitudeAndComment(std::string_view text, WaypointRecord& w) {
  text = TrimBlanks(text);
  const std::size_t end = text.find_first_of(" \t");
  std::int64_t metres;
  // Only the first word is the altitude; with no blank after it, end is npos and the comment stays
  // empty. A word that is no whole number, or lies beyond ±1,000,000, gives false so the position
  // reader tries its next word; a negative altitude is stored as 0.
  if (!ParseInteger(text.substr(0, end), metres) || std::llabs(metres) > 1000000) return false;
  w.altitude = metres < 0 ? 0 : static_cast<std::int32_t>(metres);
  std::string_view comment =
      end == std::string_view::npos ? std::string_view() : TrimBlanks(text.substr(end));
  if (EndsWithAirportMark(comment)) {
    w.airport = true;
    comment = TrimBlanks(comment.substr(0, comment.size() - 3));
  }
  w.comment = std::string(comment.substr(0, kWaypointCommentMax));
  return true;
}

// The blank-separated words of a line with their offsets.
struct Word {
  std::size_t begin, end;
};
// Only blank and tab separate words; the offsets index into line so a reader can take the rest of
// the line, inner blanks included, from a word's begin.
std::vector<Word> Words(std::string_view line) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
      ++at;
    if (at >= line.size()) break;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t')
      ++at;
    words.push_back({begin, at});
  }
  return words;
}

// Finds the position of a GEO line: the identifier is the text before it.
bool ReadGeoPosition(std::string_view line, std::string_view& id, WaypointRecord& w) {
  const std::vector<Word> words = Words(line);
  // k starts at 1 so the identifier has at least one word. The first word from which latitude,
  // longitude, altitude and comment all parse wins, so an identifier keeps inner blanks while none
  // of its later words starts such a position.
  for (std::size_t k = 1; k < words.size(); ++k) {
    std::string_view afterLatitude, afterLongitude;
    const std::optional<double> latitude =
        ParseHemisphereFirst(line.substr(words[k].begin), Axis::Latitude, afterLatitude);
    if (!latitude) continue;
    const std::optional<double> longitude =
        ParseHemisphereFirst(afterLatitude, Axis::Longitude, afterLongitude);
    if (!longitude || !ReadAltitudeAndComment(afterLongitude, w)) continue;
    id = TrimBlanks(line.substr(0, words[k].begin));
    w.latitude = RadiansToSemicircles(*latitude);
    w.longitude = RadiansToSemicircles(*longitude);
    return true;
  }
  return false;
}

bool ReadUtmPosition(std::string_view line, std::string_view& id, WaypointRecord& w) {
  const std::vector<Word> words = Words(line);
  auto text = [&](std::size_t k) {
    return line.substr(words[k].begin, words[k].end - words[k].begin);
  };
  // k + 3 < size leaves words for zone, easting, northing and altitude. Easting must lie in 0 to
  // 1,000,000 m and northing in 0 to 10,000,000 m, else the next word is tried.
  for (std::size_t k = 1; k + 3 < words.size(); ++k) {
    UtmZone zone;
    double easting, northing;
    if (ParseUtmZone(text(k), zone) != 0 || ParseSignedDecimal(text(k + 1), easting) != 0 ||
        ParseSignedDecimal(text(k + 2), northing) != 0 || easting < 0 || easting > 1000000 ||
        northing < 0 || northing > 10000000 ||
        !ReadAltitudeAndComment(line.substr(words[k + 3].begin), w))
      continue;
    const LatLon position = FromUtm({zone.zone, zone.band, easting, northing});
    // The negated comparisons also reject NaN; unlike a failed word check, a converted position
    // out of range ends this line's search with false.
    if (!(std::fabs(position.latitude) < 90 * kDegree) ||
        !(std::fabs(position.longitude) < 360 * kDegree))
      return false;
    id = TrimBlanks(line.substr(0, words[k].begin));
    w.latitude = RadiansToSemicircles(position.latitude);
    w.longitude = RadiansToSemicircles(position.longitude);
    return true;
  }
  return false;
}

using PositionReader = bool (*)(std::string_view, std::string_view&, WaypointRecord&);

// Skips the first line unread; an empty text gives 0 and leaves waypoints as they were. Lines
// collect in found and replace waypoints only at the end, so a failing line (-1, with BadLineText
// of its number) leaves the caller's list unchanged.
int ParseLines(std::string_view text, const WaypointReadContext& context, PositionReader read,
               Waypoints& waypoints, std::string& error) {
  const GpsTime now = context.Now();
  WaypointIdRule rule(context.question);
  TextLines lines(text);
  std::string_view line;
  if (!lines.Next(line)) return 0;
  Waypoints found;
  found.reserve(kWaypointListStart);
  while (lines.Next(line)) {
    if (IsBlankLine(line)) continue;
    WaypointRecord w;
    std::string_view id;
    WaypointIdRule::Result result = WaypointIdRule::Result::Fail;
    // The identifier rule runs only once a position was found; a line without one counts as Fail,
    // while Skip just drops the line.
    if (read(TrimBlanks(line), id, w)) result = rule.Check(id, w.identifier);
    if (result == WaypointIdRule::Result::Fail) {
      error = BadLineText(lines.Number());
      return -1;
    }
    if (result == WaypointIdRule::Result::Skip) continue;
    w.time = now;
    found.push_back(std::move(w));
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}

}  // namespace

std::string BuildGeoWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text = std::string(kGeoWaypointHeader) + "\r\n";
  text.reserve(20 + waypoints.size() * 100);
  for (const WaypointRecord& w : waypoints) {
    text += PadRight(IdentifierText(w), 10);
    AppendAngle(text, w.latitude, Axis::Latitude);
    text += "    ";
    AppendAngle(text, w.longitude, Axis::Longitude);
    AppendFormat(text, " %5d  ", static_cast<int>(w.altitude));
    text += CommentText(w) + "\r\n";
  }
  return text;
}

std::string BuildUtmWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text = std::string(kUtmWaypointHeader) + "\r\n";
  text.reserve(20 + waypoints.size() * 90);
  for (const WaypointRecord& w : waypoints) {
    const std::string id = IdentifierText(w);
    // At least 9 columns, and always one blank after a longer identifier so the reader still sees
    // identifier and zone as separate words: a 10-character identifier is padded to 11.
    text += PadRight(id, id.size() < 9 ? 9 : id.size() + 1);
    const UtmPosition p =
        ToUtm(SemicirclesToRadians(w.latitude), SemicirclesToRadians(w.longitude));
    AppendFormat(text, "%02d%c   %07ld   %07ld  %5d  ", p.zone, p.band, std::lround(p.easting),
                 std::lround(p.northing), static_cast<int>(w.altitude));
    text += CommentText(w) + "\r\n";
  }
  return text;
}

int ParseGeoWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error) {
  return ParseLines(text, context, ReadGeoPosition, waypoints, error);
}

int ParseUtmWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error) {
  return ParseLines(text, context, ReadUtmPosition, waypoints, error);
}

int WriteGeoWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildGeoWaypointText(waypoints); });
}

int WriteUtmWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildUtmWaypointText(waypoints); });
}
