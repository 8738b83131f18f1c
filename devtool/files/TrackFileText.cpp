/*
 * Implements the shared text helpers of the track readers and writers. A small scanner of digit
 * runs, expected characters and two-digit fields underlies the ISO time and integer parsers, and
 * formatted output goes through AppendFormat. ParseIsoTime scans the fields and checks their
 * ranges. It then converts the calendar fields to a GpsTime and applies rounding and the zone
 * offset in 64-bit arithmetic before narrowing. TextLines keeps a cursor into its text and a line
 * counter that advance together in Next, so Number() names the line last returned.
 */
#include "devtool/files/TrackFileText.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Reads 1 to maxDigits digits at text[at]; false when there is none or too many.
bool Number(std::string_view text, std::size_t& at, int maxDigits, std::int64_t& value) {
  value = 0;
  int digits = 0;
  while (at < text.size() && IsDigit(text[at])) {
    if (++digits > maxDigits) return false;
    value = value * 10 + (text[at++] - '0');
  }
  return digits > 0;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Exactly two digits at text[at].
bool TwoDigits(std::string_view text, std::size_t& at, std::int64_t& value) {
  if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  at += 2;
  return true;
}

}  // namespace

std::string TrackListLine(GpsTime firstPointTime) {
  const CalendarTime t = GpsTimeToCalendar(firstPointTime);
  std::string line;
  AppendFormat(line, "%d-%02d-%02d   %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
               t.second);
  return line;
}

std::string IsoTimeText(const CalendarTime& t, bool utc) {
  std::string text;
  AppendFormat(text, "%d-%02d-%02dT%02d:%02d:%02d%s", t.year, t.month, t.day, t.hour, t.minute,
               t.second, utc ? "Z" : "");
  return text;
}

std::string IsoTimeText(GpsTime time, bool utc) {
  return IsoTimeText(GpsTimeToCalendar(time), utc);
}

// Example: a text ending "10:00:00.7+01:30" rounds up because of the 7 and has an offset of 5400
// s, so the result is the local instant + 1 - 5400.
bool ParseIsoTime(std::string_view text, GpsTime& time, bool& utc, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  std::size_t at = 0;
  std::int64_t year, month, day, hour, minute, second;
  if (!Number(text, at, 9, year) || !Expect(text, at, '-') || !Number(text, at, 9, month) ||
      !Expect(text, at, '-') || !Number(text, at, 9, day) || !Expect(text, at, 'T') ||
      !Number(text, at, 9, hour) || !Expect(text, at, ':') || !Number(text, at, 9, minute) ||
      !Expect(text, at, ':') || !Number(text, at, 9, second))
    return false;
  // Ranges are checked after scanning, so an out-of-range field of up to nine digits still fails
  // here. Day 31 passes for every month; calendar fields that still form no time are caught by the
  // kGpsTimeNone check below.
  if (year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  bool roundUp = false;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (at >= text.size() || !IsDigit(text[at])) return false;
    // Only the first fraction digit decides: ".49" keeps the second and ".5" adds one. The
    // remaining digits are skipped.
    roundUp = text[at] >= '5';
    while (at < text.size() && IsDigit(text[at]))
      ++at;
  }
  std::int64_t offset = 0;  // [s] east of UTC
  bool isUtc = false;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
    isUtc = true;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at++] == '-' ? -1 : 1;
    std::int64_t h, m = 0, s = 0;
    if (!TwoDigits(text, at, h)) return false;
    // Minutes then seconds, each optionally after ':'. next is a trial cursor, so a ':' not
    // followed by two digits stays unread and then fails the end check. "+0530" and "+05:30" both
    // give 19800 s.
    for (std::int64_t* part : {&m, &s}) {
      std::size_t next = at;
      if (next < text.size() && text[next] == ':') ++next;
      if (!TwoDigits(text, next, *part)) break;
      at = next;
    }
    if (m > 59 || s > 59) return false;
    // Example: "-01:30" gives -5400, so value adds 5400 s to the local instant.
    offset = sign * (h * 3600 + m * 60 + s);
    isUtc = true;
  }
  // Any trailing character, blanks included, makes the whole text invalid.
  if (at != text.size()) return false;

  const CalendarTime calendar =
      MakeCalendarTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                       static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
  const GpsTime local = CalendarToGpsTime(calendar);
  // 0 is also the answer for fields out of range; only 1989-12-31 00:00:00 itself is time 0.
  const std::int64_t value = std::int64_t{local} + (roundUp ? 1 : 0) - offset;
  // The 64-bit sum lets rounding and the offset push the instant below 0 or past 0xFFFFFFFF
  // without wrapping. Both cases count as out of range rather than malformed.
  if ((local == kGpsTimeNone &&
       !(year == 1989 && month == 12 && day == 31 && hour == 0 && minute == 0 && second == 0)) ||
      value < 0 || value > std::int64_t{0xFFFFFFFF}) {
    if (outOfRange) *outOfRange = true;
    return false;
  }
  time = static_cast<GpsTime>(value);
  utc = isUtc;
  return true;
}

bool ParseDecimal(std::string_view text, double& value) {
  text = Trim(text);
  if (text.empty()) return false;
  return platform::ParseDecimal(text.data(), text.size(), value);
}

bool ParseInteger(std::string_view text, std::int64_t& value) {
  // Trim also removes CR and LF. A lone sign, or a sign followed by a blank, fails in Number.
  text = Trim(text);
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    ++at;
  }
  std::int64_t v;
  // At most 18 digits keep v below the int64 limit, so negating it cannot overflow.
  if (!Number(text, at, 18, v) || at != text.size()) return false;
  value = negative ? -v : v;
  return true;
}

std::string Degrees6(std::int32_t semicircles) {
  return FormatFixed(SemicirclesToDegrees(semicircles), 6);
}

int AltitudeMetres(std::int32_t decimetres) {
  // The value is widened so that adding 5 to an int32 extreme cannot overflow. Division truncates
  // toward zero, so ±5 rounds halves away from zero: 124 dm gives 12 m, and 125 dm gives 13 m.
  const std::int64_t dm = decimetres;
  return static_cast<int>((dm < 0 ? dm - 5 : dm + 5) / 10);
}

std::string PositionTableText(std::int32_t semicircles, bool latitude) {
  const double degrees = SemicirclesToDegrees(semicircles);
  const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  // Hundredths of a second of arc, rounded.
  const std::int64_t h = std::llround(std::fabs(degrees) * 360000.0);
  std::string text;
  // Rounding the whole value once lets 59.995 seconds carry into the minutes instead of printing
  // 60.00. Example: 46.2096° gives 16635456, split as 46, 12 and 34.56.
  AppendFormat(text, latitude ? "%c %02d  %02d  %02d.%02d" : "%c %03d  %02d  %02d.%02d", hemisphere,
               static_cast<int>(h / 360000), static_cast<int>(h / 6000 % 60),
               static_cast<int>(h / 100 % 60), static_cast<int>(h % 100));
  return text;
}

void AppendFormat(std::string& out, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // vsnprintf returns the length the full text would need. When that is 256 or more, the buffer
  // holds only the first 255 characters, so no more are appended. A negative result or an empty
  // text appends nothing.
  if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
}

std::string_view WithoutEndOfFileMark(std::string_view text) {
  // Every trailing Ctrl-Z is removed, not just one.
  while (!text.empty() && text.back() == '\x1A')
    text.remove_suffix(1);
  return text;
}

bool HasInvalidPointTime(std::span<const TrackPointRecord> points) {
  for (const TrackPointRecord& p : points)
    if (p.time == kGpsTimeNone || p.time == kGpsTimeInvalid || p.time == kGpsTimeInvalidAlt)
      return true;
  return false;
}

// Example: "a\r\n\rb" gives "a", "" and "b", numbered 1 to 3. A final line ending yields no extra
// empty line because the cursor then sits at the end.
bool TextLines::Next(std::string_view& line) {
  if (fAt >= fText.size()) return false;
  std::size_t end = fAt;
  while (end < fText.size() && fText[end] != '\n' && fText[end] != '\r')
    ++end;
  line = fText.substr(fAt, end - fAt);
  fAt = end;
  // CR and then LF are each skipped at most once. So CR LF ends one line, while LF CR ends a line
  // and then starts an empty one.
  if (fAt < fText.size() && fText[fAt] == '\r') ++fAt;
  if (fAt < fText.size() && fText[fAt] == '\n') ++fAt;
  ++fNumber;
  return true;
}
