/*
 * Decodes Magellan track logs one line at a time: each line loses its CR, SentenceBody checks its
 * checksum, SplitSentenceFields cuts the body into fields and DecodePoint turns those fields into
 * a track point. ParseMagellanTrackText builds its points in a local result and moves that into
 * the caller's result only after the whole text has parsed, so a failure leaves the caller's
 * result as it was. ReadMagellanTrack adds the error box on top of the parse. NmeaChecksum,
 * SplitSentenceFields and ParseDegreesMinutes are also declared in the header for use by other
 * code.
 */
#include "devtool/files/MagellanTrackFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"

#include <cmath>
#include <vector>

namespace {

// Only upper-case hexadecimal is accepted, so a checksum written as "*4a" gives -1 here and the
// whole line is rejected.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The body of a sentence with a valid checksum; false otherwise.
bool SentenceBody(std::string_view line, std::string_view& body) {
  // The checksum is taken from the last three characters. "$*00" is the shortest accepted line:
  // its star is at index 1 and its body is empty.
  if (line.size() < 4 || line[0] != '$') return false;
  const std::size_t star = line.size() - 3;
  if (line[star] != '*') return false;
  const int high = HexDigit(line[star + 1]), low = HexDigit(line[star + 2]);
  if (high < 0 || low < 0) return false;
  body = line.substr(1, star - 1);
  return NmeaChecksum(body) == high * 16 + low;
}

// Empty text is rejected, so a time such as "123456." with nothing after the dot fails the
// fraction check in DecodePoint.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers pass only slices of two or three characters that Digits has already checked, so the sum
// cannot overflow.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits)
    value = value * 10 + (c - '0');
  return value;
}

// Gives false for any malformed field. valid and p are written only after every check has passed.
// valid reports status "A" and tells the caller whether to keep the point.
bool DecodePoint(const std::vector<std::string_view>& f, bool& valid, TrackPointRecord& p) {
  // PMGNTRK, lat, N, lon, E, alt, M, time, status, name, date
  if (f.size() != 11) return false;
  double latitude = 0, longitude = 0;
  if (!ParseDegreesMinutes(f[1], 2, 90, latitude) || !ParseDegreesMinutes(f[3], 3, 180, longitude))
    return false;
  if (f[2] == "S")
    latitude = -latitude;
  else if (f[2] != "N")
    return false;
  if (f[4] == "W")
    longitude = -longitude;
  else if (f[4] != "E")
    return false;
  std::int64_t altitude = 0;
  // The range is checked before the feet conversion, and it keeps altitude * 10 within int32:
  // 1000000 m becomes 10000000 tenths.
  if (!ParseInteger(f[5], altitude) || altitude < -100000 || altitude > 1000000) return false;
  if (f[6] == "F")
    altitude = std::llround(altitude * 0.3048);
  else if (f[6] != "M")
    return false;
  const std::string_view time = f[7];
  const std::size_t dot = time.find('.');
  if (time.substr(0, dot).size() != 6 || !Digits(time.substr(0, dot)) ||
      (dot != std::string_view::npos && !Digits(time.substr(dot + 1))))
    return false;
  double seconds = 0;
  // Seconds come from the fourth character on. "123456.78" gives "56.78", which is 56.78 s.
  if (!ParseDecimal(time.substr(4), seconds)) return false;
  const std::string_view date = f[10];
  if (date.size() != 6 || !Digits(date)) return false;
  const GpsTime day = CalendarToGpsTime(MakeCalendarTime(
      2000 + Number(date.substr(4, 2)), Number(date.substr(2, 2)), Number(date.substr(0, 2))));
  const int hour = Number(time.substr(0, 2)), minute = Number(time.substr(2, 2));
  // A day of 0 from the conversion is taken as an invalid date. Seconds are checked before
  // rounding, so 59.6 s passes, rounds to 60 in the sum below and carries into the next minute.
  if (day == 0 || hour > 23 || minute > 59 || seconds >= 60) return false;
  valid = f[8] == "A";
  p.latitude = DegreesToSemicircles(latitude);
  p.longitude = DegreesToSemicircles(longitude);
  // Tenths of a metre: 305 m is stored as 3050.
  p.gpsAltitude = static_cast<std::int32_t>(altitude * 10);
  p.time = day + static_cast<GpsTime>(hour * 3600 + minute * 60 + std::lround(seconds));
  return true;
}

}  // namespace

// Empty fields are kept, so "a,,b" gives {"a", "", "b"} and a trailing comma adds an empty last
// field; there is always one more field than there are commas.
std::vector<std::string_view> SplitSentenceFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    fields.push_back(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

// For example, "4807.038" with 2 degree digits: the whole part "4807" has 4 digits, the minutes
// are parsed from "07.038" as 7.038, and the result is 48 + 7.038/60 = 48.1173. The limit is
// strict, so 90 itself fails.
bool ParseDegreesMinutes(std::string_view text, std::size_t degreeDigits, double limit,
                         double& degrees) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  if (whole.size() != degreeDigits + 2 || !Digits(whole)) return false;
  if (dot != std::string_view::npos && !Digits(text.substr(dot + 1))) return false;
  double minutes = 0;
  if (!ParseDecimal(text.substr(degreeDigits), minutes) || minutes >= 60) return false;
  degrees = Number(whole.substr(0, degreeDigits)) + minutes / 60;
  return degrees < limit;
}

unsigned char NmeaChecksum(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body)
    sum ^= static_cast<unsigned char>(c);
  return sum;
}

int ParseMagellanTrackText(std::string_view text, TrackFileResult& result, std::string& error) {
  text = WithoutEndOfFileMark(text);
  TrackFileResult read;
  read.utc = true;
  std::size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || (number == 1 && line.starts_with("$PMGNFMT,"))) continue;
    std::string_view body;
    bool ok = SentenceBody(line, body);
    // END is recognised only with a valid checksum, and lines after it are never read.
    if (ok && body == "PMGNCMD,END") break;
    TrackPointRecord p;
    bool valid = false;
    ok = ok && body.starts_with("PMGNTRK,") && DecodePoint(SplitSentenceFields(body), valid, p);
    if (!ok) {
      error = FormatPercent("Bad line %", number);
      return -1;
    }
    // A point whose status is not "A" is well formed but dropped, so it cannot take the first
    // segment flag.
    if (!valid) continue;
    if (read.points.empty()) p.flags = kPointNewSegment;
    if (AppendTrackPoint(read.points, p) < 0) {
      error = "Track log memory allocation";
      return -1;
    }
  }
  result = std::move(read);
  return static_cast<int>(result.points.size());
}

// Gives 0 both after the error box and for a file without points. result is replaced only when at
// least one point was read.
int ReadMagellanTrack(std::string_view text, TrackFileResult& result) {
  TrackFileResult read;
  std::string error;
  const int count = ParseMagellanTrackText(text, read, error);
  if (count < 0) {
    ShowErrorBox("Decoding track log file", error);
    return 0;
  }
  if (count > 0) result = std::move(read);
  return count;
}
