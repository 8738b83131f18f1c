#include "devtool/files/PltFile.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace {

// Indexed by (month + 11) % 12, so month 1 maps to "jan" and 12 to "dec".
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::string_view kFormatLine = "OziExplorer Track Point File";

// The comma-separated field index (0-based) of line, or nothing when the line has fewer.
bool Field(std::string_view line, int index, std::string_view& field) {
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    line.remove_prefix(comma + 1);
  }
  field = line.substr(0, line.find(','));
  return true;
}

bool Between(double value, double low, double high) {
  return value > low && value < high;
}

// One point line; false when it is malformed or out of range.
bool ParsePointLine(std::string_view line, TrackPointRecord& point) {
  std::string_view f;
  double latitude, longitude, feet, days;
  // Fields 1, 2, 4 and 5 are read. Field 3, the segment flag, is ignored, so only the first point
  // read starts a segment.
  if (!Field(line, 0, f) || !ParseDecimal(f, latitude) || !Between(latitude, -90, 90) ||
      !Field(line, 1, f) || !ParseDecimal(f, longitude) || !Between(longitude, -180, 180) ||
      !Field(line, 3, f) || !ParseDecimal(f, feet) || feet < -2000 || feet > 30000 ||
      !Field(line, 4, f) || !ParseDecimal(f, days) || days < kPltDayOfGpsTimeZero)
    return false;
  // Adding 0.5 and then truncating rounds to the nearest second.
  const double seconds = (days - kPltDayOfGpsTimeZero) * 86400 + 0.5;
  if (seconds >= 4294967296.0) return false;
  point = TrackPointRecord{};
  point.time = static_cast<GpsTime>(seconds);
  point.latitude = DegreesToSemicircles(latitude);
  point.longitude = DegreesToSemicircles(longitude);
  // Feet to tenths of a metre: 1000 ft gives 3048, which is 304.8 m.
  point.gpsAltitude = static_cast<std::int32_t>(std::lround(feet * 3.048));
  return true;
}

std::string LineError(int line) {
  return FormatPercent("Bad line %", line);
}

}  // namespace

std::string BuildPltTrackText(std::span<const TrackPointRecord> points, const CalendarTime& now) {
  std::string text;
  text.reserve(10000 + points.size() * 72);
  text +=
      "OziExplorer Track Point File Version 2.1\r\n"
      "WGS 84\r\n"
      "Altitude is in Feet\r\n"
      "Reserved 3\r\n";
  // The track line carries the creation time as dd.mm.yy hh:mm:ss, followed by 18 spaces.
  AppendFormat(text, "0,2,255,%02d.%02d.%02d %02d:%02d:%02d%18s,0,0,2,8421376\r\n", now.day,
               now.month, now.year % 100, now.hour, now.minute, now.second, "");
  AppendFormat(text, "%d\r\n", static_cast<int>(points.size()));
  for (const TrackPointRecord& p : points) {
    const CalendarTime t = GpsTimeToCalendar(p.time);
    text += "  ";
    text += Degrees6(p.latitude);
    text += ",  ";
    text += Degrees6(p.longitude);
    // Tenths of a metre back to feet: 3048 gives 1000.
    AppendFormat(text, ",%d,%7d,", p.flags & kPointNewSegment ? 1 : 0,
                 static_cast<int>(std::lround(p.gpsAltitude * 0.328084)));
    // Days in units of 1e-7, rounded up with a margin of at least 0.3 ms above the exact time,
    // so that readers that cut to the second (GPSBabel) get the same second as those that
    // round.
    const std::int64_t units = std::int64_t{p.time} * 10000000 / 86400 + 1;
    // For example, 1 s: 10000000 / 86400 = 115, plus 1 gives 116, written as "32873.0000116". The
    // exact value is 0.00001157 days, so the written value is about 0.3 ms later.
    AppendFormat(text, "%lld.%07lld",
                 static_cast<long long>(kPltDayOfGpsTimeZero + units / 10000000),
                 static_cast<long long>(units % 10000000));
    AppendFormat(text, ", %02d-%s-%02d, %02d:%02d:%02d\r\n", t.day, kMonths[(t.month + 11) % 12],
                 t.year % 100, t.hour, t.minute, t.second);
  }
  return text;
}

int ParsePltTrackText(std::string_view text, TrackFileResult& result, std::string& error) {
  // Trimming blank characters at both ends keeps trailing empty lines from counting as points when
  // the count is 0.
  text = WithoutEndOfFileMark(text);
  std::size_t start = 0, end = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (start < end && blank(text[start]))
    ++start;
  while (end > start && blank(text[end - 1]))
    --end;
  TextLines lines(text.substr(start, end - start));
  std::string_view line;
  if (!lines.Next(line)) {
    error = "Missing format line (1)";
    return -1;
  }
  if (!line.starts_with(kFormatLine)) {
    error = "Bad format line (1)";
    return -1;
  }
  if (!lines.Next(line)) {
    error = "Missing map datum line (2)";
    return -1;
  }
  if (line != "WGS 84") {
    error = "Bad map datum line (2)";
    return -1;
  }
  for (int i = 3; i <= 5; ++i) {
    if (!lines.Next(line)) {
      error = LineError(i);
      return -1;
    }
  }
  std::int64_t announced;
  // ParseInteger's result is accepted only without a sign character and only up to 0x7FFFFFFF, so
  // the final size still fits the int return value.
  if (!lines.Next(line) || !ParseInteger(line, announced) || announced < 0 ||
      announced > 0x7FFFFFFF || line.find_first_of("+-") != std::string_view::npos) {
    error = LineError(6);
    return -1;
  }

  TrackPoints points;
  try {
    // The count is only a promise: never reserve more than the text can hold.
    points.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
        announced ? announced : INT64_MAX, static_cast<std::int64_t>(text.size() / 16 + 1))));
    // A count of 0 (as some programs write) means: every line to the end of the file.
    const bool toEnd = announced == 0;
    for (std::int64_t i = 0; toEnd || i < announced; ++i) {
      if (!lines.Next(line)) {
        // Lines after the announced count are never read.
        if (toEnd) break;
        error = "Missing line(s)";
        return -1;
      }
      TrackPointRecord point;
      if (!ParsePointLine(line, point)) {
        error = LineError(lines.Number());
        return -1;
      }
      if (points.empty()) point.flags = kPointNewSegment;
      points.push_back(point);
    }
  } catch (const std::exception&) {
    error = "Memory allocation error";
    return -1;
  }
  result.points = std::move(points);
  // Times from this format are marked as not UTC, unlike the Magellan and MapSource readers.
  result.utc = false;
  result.hashState = kHashNone;
  return static_cast<int>(result.points.size());
}

int WriteOziTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points) {
  std::string text;
  try {
    // Allocation failures while building the text get their own box before any file is written.
    text = BuildPltTrackText(points, CalendarNowUtc());
  } catch (const std::exception&) {
    ShowErrorBox("Save track log", "Memory allocation error");
    return -1;
  }
  return WriteFileOrReport(path, text, creation, "Save track log");
}

// ParsePltTrackText assigns result only on success, so after the box result holds what it held
// before the call.
int ReadOziTrack(std::string_view text, TrackFileResult& result) {
  std::string error;
  const int count = ParsePltTrackText(text, result, error);
  if (count < 0) {
    ShowErrorBox("Decoding track log file", error);
    return 0;
  }
  return count;
}
