#include "devtool/files/SeeYouWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"
#include "devtool/waypoints/PositionText.h"

namespace {

constexpr std::size_t kFieldsMax = 20;

// Splits a line at commas outside double quotes (at most kFieldsMax fields; the rest is left
// in the last).
std::vector<std::string_view> SplitQuoted(std::string_view line) {
  std::vector<std::string_view> fields;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size() && fields.size() + 1 < kFieldsMax; ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ',' && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A field without its blanks and surrounding quotes.
std::string_view Unquote(std::string_view field) {
  field = TrimBlanks(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
    return field.substr(1, field.size() - 2);
  if (!field.empty() && field.front() == '"') return field.substr(1);
  return field;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ReadElevation(std::string_view field, std::int32_t& metres) {
  field = Unquote(field);
  if (field.empty()) {
    metres = 0;
    return true;
  }
  std::size_t unit = field.size();
  while (unit > 0 && ((field[unit - 1] >= 'a' && field[unit - 1] <= 'z') ||
                      (field[unit - 1] >= 'A' && field[unit - 1] <= 'Z')))
    --unit;
  const std::string_view unitText = field.substr(unit);
  double value;
  if (!ParseDecimal(field.substr(0, unit), value)) return false;
  std::optional<std::int32_t> result;
  if (unitText.empty() || EqualsNoCase(unitText, "m"))
    result = RoundMetres(value);
  else if (EqualsNoCase(unitText, "ft"))
    result = FeetToMetres(value);
  if (!result) return false;
  metres = *result;
  return true;
}

bool ReadLine(std::string_view line, WaypointRecord& w) {
  const std::vector<std::string_view> f = SplitQuoted(line);
  if (f.size() < 6) return false;
  const std::string name = SingleByteText(Unquote(f[0]));
  w.comment = name.substr(0, kWaypointCommentMax);
  const std::string code = SingleByteText(Unquote(f[1]));
  if (!TrimBlanks(code).empty())
    w.identifier = UpperCaseId(TrimBlanks(code));
  else if (!CheckWaypointId(name, true, w.identifier))
    return false;
  const std::optional<double> latitude = ParseDdmmWithLetter(Unquote(f[3]), Axis::Latitude);
  const std::optional<double> longitude = ParseDdmmWithLetter(Unquote(f[4]), Axis::Longitude);
  if (!latitude || !longitude || !ReadElevation(f[5], w.altitude)) return false;
  w.latitude = RadiansToSemicircles(*latitude);
  w.longitude = RadiansToSemicircles(*longitude);
  std::int64_t style = 0;
  w.airport = f.size() > 6 && ParseInteger(Unquote(f[6]), style) && (style == 2 || style == 5);
  return true;
}

void AppendDdmm(std::string& text, std::int32_t semicircles, bool latitude) {
  const std::int64_t t = ThousandthsOfMinute(semicircles);
  const char hemisphere = latitude ? (semicircles < 0 ? 'S' : 'N') : (semicircles < 0 ? 'W' : 'E');
  AppendFormat(text, latitude ? "%02d%02d.%03d%c" : "%03d%02d.%03d%c", static_cast<int>(t / 60000),
               static_cast<int>(t / 1000 % 60), static_cast<int>(t % 1000), hemisphere);
}

}  // namespace

std::string BuildSeeYouWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text = std::string(kSeeYouHeading) + "\r\n";
  text.reserve(80 + waypoints.size() * 90);
  for (const WaypointRecord& w : waypoints) {
    const std::string& name = w.comment.empty() ? w.identifier : w.comment;
    text += "\"" + CommentField(name, "\"") + "\",";
    text += IdentifierField(w.identifier, ",\"") + ",,";
    AppendDdmm(text, w.latitude, true);
    text += ",";
    AppendDdmm(text, w.longitude, false);
    AppendFormat(text, ",%d.0m,%d,,,,\r\n", static_cast<int>(w.altitude), w.airport ? 2 : 1);
  }
  return text;
}

int ParseSeeYouWaypointText(std::string_view text, const WaypointReadContext& context,
                            Waypoints& waypoints, std::string& error) {
  const GpsTime now = context.Now();
  TextLines lines(text);
  std::string_view line;
  if (!lines.Next(line)) return 0;
  Waypoints found;
  found.reserve(kWaypointListStart);
  while (lines.Next(line)) {
    if (line.starts_with("-----")) break;
    if (IsBlankLine(line) || line.starts_with("*")) continue;
    WaypointRecord w;
    if (!ReadLine(line, w)) {
      error = BadLineText(lines.Number());
      return -1;
    }
    w.time = now;
    found.push_back(std::move(w));
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}

int WriteSeeYouWaypoints(const std::string& path, FileCreation creation,
                         std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildSeeYouWaypointText(waypoints); });
}
