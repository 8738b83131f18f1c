/*
 * Reads and writes comma-separated waypoint lines. Each line holds a number, latitude and
 * longitude as degrees:minutes with a hemisphere letter, an altitude, a type letter and text
 * fields. Parsing walks the text with TextLines and turns each line into a WaypointRecord through
 * ReadLine, which rests on ReadAngle and ReadAltitude. It stops at the first bad line. Writing
 * formats each record with AppendAngle and cuts the text fields to twelve characters;
 * WriteWinPilotWaypoints hands that builder to WriteWaypointFile.
 */
#include "devtool/files/WinPilotWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kTextFieldMax = 12;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits at text[at] as a whole number (1 to 9 of them).
bool Whole(std::string_view text, std::size_t& at, std::int64_t& value) {
  value = 0;
  const std::size_t start = at;
  // At most nine digits are taken, which keeps value in range. A tenth digit stays unread and then
  // fails the caller's next check.
  while (at < text.size() && IsDigit(text[at]) && at - start < 9)
    value = value * 10 + (text[at++] - '0');
  return at > start;
}

double Fraction(std::string_view text, std::size_t& at) {
  double fraction = 0, scale = 0.1;
  while (at < text.size() && IsDigit(text[at])) {
    fraction += (text[at++] - '0') * scale;
    scale *= 0.1;
  }
  // Many digits can round the sum up to 1.0. Capping it just below 1 keeps a fraction from adding
  // a whole minute or second.
  return std::min(fraction, std::nextafter(1.0, 0.0));
}

// "32:39.200S", "007:42:22E" [deg]; nothing when malformed or out of range.
std::optional<double> ReadAngle(std::string_view text, bool latitude) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  const char letter = text.back();
  int sign = 0;
  if (letter == (latitude ? 'N' : 'E') || letter == (latitude ? 'n' : 'e')) sign = 1;
  if (letter == (latitude ? 'S' : 'W') || letter == (latitude ? 's' : 'w')) sign = -1;
  if (sign == 0) return std::nullopt;
  text.remove_suffix(1);
  std::size_t at = 0;
  std::int64_t degrees, minutes, seconds = 0;
  // Degrees and minutes are range-checked as whole numbers. The final check applies the degree
  // limit to the total, so 89:59.999N passes but a total of exactly 90 fails.
  if (!Whole(text, at, degrees) || at >= text.size() || text[at++] != ':' ||
      !Whole(text, at, minutes) || degrees >= (latitude ? 90 : 180) || minutes >= 60)
    return std::nullopt;
  // Example: "32:39.200S" gives 32 + 39/60 + 0.2/60 = 32.66, returned as -32.66; "007:42:22E"
  // gives 7 + 42/60 + 22/3600.
  double value = static_cast<double>(degrees) + minutes / 60.0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (at >= text.size() || !IsDigit(text[at])) return std::nullopt;
    value += Fraction(text, at) / 60;
  } else if (at < text.size() && text[at] == ':') {
    ++at;
    if (!Whole(text, at, seconds) || seconds >= 60) return std::nullopt;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
      ++at;
      fraction = Fraction(text, at);
    }
    value += (static_cast<double>(seconds) + fraction) / 3600;
  }
  // Anything left after the last number, such as a second decimal point, fails here.
  if (at != text.size() || !(value < (latitude ? 90 : 180))) return std::nullopt;
  return sign * value;
}

bool ReadAltitude(std::string_view field, std::int32_t& metres) {
  field = TrimBlanks(field);
  bool feet = false;
  // A trailing M or m marks metres and F or f marks feet; with no letter the value is taken as
  // metres. Example: "1500F" is 457.2 m, stored as 457.
  if (!field.empty() && (field.back() == 'M' || field.back() == 'm')) {
    field.remove_suffix(1);
  } else if (!field.empty() && (field.back() == 'F' || field.back() == 'f')) {
    feet = true;
    field.remove_suffix(1);
  }
  double value;
  if (!ParseDecimal(field, value)) return false;
  const std::optional<std::int32_t> result = feet ? FeetToMetres(value) : RoundMetres(value);
  if (!result) return false;
  metres = *result;
  return true;
}

bool ReadLine(std::string_view line, WaypointRecord& w) {
  const std::vector<std::string_view> f = SplitFields(line, ',');
  // Fields beyond the sixth are ignored. The first field, the line's number, becomes the
  // identifier.
  if (f.size() < 6) return false;
  const std::string_view number = TrimBlanks(f[0]);
  const std::optional<double> latitude = ReadAngle(f[1], true);
  const std::optional<double> longitude = ReadAngle(f[2], false);
  if (number.empty() || !latitude || !longitude || !ReadAltitude(f[3], w.altitude)) return false;
  w.identifier = UpperCaseId(number);
  w.latitude = DegreesToSemicircles(*latitude);
  w.longitude = DegreesToSemicircles(*longitude);
  // Any 'A' in the type field marks an airport; every other type reads as no airport.
  w.airport = f[4].find('A') != std::string_view::npos;
  w.comment = std::string(TrimBlanks(f[5]).substr(0, kWaypointCommentMax));
  return true;
}

void AppendAngle(std::string& text, std::int32_t semicircles, bool latitude) {
  const std::int64_t t = ThousandthsOfMinute(semicircles);
  // The hemisphere follows the sign of the semicircles, so zero is written as N or E. Example:
  // -32.66° gives 1959600 thousandths, written as 32:39.600S.
  const char hemisphere = latitude ? (semicircles < 0 ? 'S' : 'N') : (semicircles < 0 ? 'W' : 'E');
  AppendFormat(text, "%d:%02d.%03d%c", static_cast<int>(t / 60000), static_cast<int>(t / 1000 % 60),
               static_cast<int>(t % 1000), hemisphere);
}

std::string Cut(std::string text) {
  if (text.size() > kTextFieldMax) text.resize(kTextFieldMax);
  return text;
}

}  // namespace

std::string BuildWinPilotWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text;
  text.reserve(waypoints.size() * 70);
  int number = 0;
  for (const WaypointRecord& w : waypoints) {
    AppendFormat(text, "%d,", ++number);
    AppendAngle(text, w.latitude, true);
    text += ",";
    AppendAngle(text, w.longitude, false);
    AppendFormat(text, ",%d,%c,", static_cast<int>(w.altitude), w.airport ? 'A' : 'T');
    // Commas are forbidden in both text fields because they separate the fields. The comment is
    // cut to kTextFieldMax both before and after the comment rule.
    text += Cut(IdentifierField(w.identifier, ",")) + "," +
            Cut(CommentField(w.comment.substr(0, kTextFieldMax), ",")) + "\r\n";
  }
  return text;
}

int ParseWinPilotWaypointText(std::string_view text, const WaypointReadContext& context,
                              Waypoints& waypoints, std::string& error) {
  // Now is read once, so every waypoint of one file gets the same time.
  const GpsTime now = context.Now();
  TextLines lines(text);
  std::string_view line;
  Waypoints found;
  found.reserve(kWaypointListStart);
  while (lines.Next(line)) {
    // Blank lines and lines starting with '*' are skipped but still counted, so error line numbers
    // match the file.
    if (IsBlankLine(line) || line.starts_with("*")) continue;
    WaypointRecord w;
    // The first bad line aborts the read with its number. waypoints is left unchanged because the
    // records collect in found.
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

int WriteWinPilotWaypoints(const std::string& path, FileCreation creation,
                           std::span<const WaypointRecord> waypoints) {
  // The lambda captures the span by reference. It runs within the WriteWaypointFile call, while
  // waypoints is still alive.
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildWinPilotWaypointText(waypoints); });
}
