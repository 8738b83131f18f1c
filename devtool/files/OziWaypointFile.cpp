/*
 * Writes and reads OziExplorer waypoint text. BuildOziWaypointText writes four header lines and
 * then one line per waypoint, with fixed widths. ParseOziWaypointText skips four lines and hands
 * each non-blank line to ParseLine, using one WaypointIdRule for the whole text. Waypoints are
 * collected locally and moved into the caller's list only when every line parsed.
 * WriteOziWaypoints passes the builder to WriteWaypointFile.
 */
#include "devtool/files/OziWaypointFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/files/PltFile.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/files/WaypointFileText.h"

#include <cmath>

namespace {

constexpr int kNoAltitude = -777;  // [ft]

// Strict on both sides: a latitude of exactly 90 fails.
bool Inside(double value, double limit) {
  return value > -limit && value < limit;
}

// At most nine digits after trimming, so the value fits an int. The symbol field is only
// validated, never stored.
bool IsUnsignedNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One waypoint line; false when it is malformed. skip: the identifier rule left it out.
bool ParseLine(std::string_view line, WaypointIdRule& rule, GpsTime now, WaypointRecord& w,
               bool& skip) {
  const std::vector<std::string_view> f = SplitFields(line, ',');
  if (f.size() < 10) return false;
  // When the rule gives Skip, the line is accepted as it stands, without checking the rest of its
  // fields, and the waypoint is dropped.
  switch (rule.Check(f[1], w.identifier)) {
    case WaypointIdRule::Result::Valid:
      break;
    case WaypointIdRule::Result::Skip:
      skip = true;
      return true;
    case WaypointIdRule::Result::Fail:
      return false;
  }
  double latitude, longitude;
  if (!ParseDecimal(f[2], latitude) || !Inside(latitude, 90) || !ParseDecimal(f[3], longitude) ||
      !Inside(longitude, 180))
    return false;
  double days = 0;
  if (!TrimBlanks(f[4]).empty() && !ParseDecimal(f[4], days)) return false;
  if (days == 0) {
    w.time = now;
  } else {
    // Day numbers before the base read as the base, which is time 0.5 s and so 0. Adding 0.5
    // before truncating rounds to the nearest second: day 32873.5 gives 43200 s.
    if (days < kPltDayOfGpsTimeZero) days = kPltDayOfGpsTimeZero;
    const double seconds = (days - kPltDayOfGpsTimeZero) * 86400 + 0.5;
    // Written as !(x <) so that a NaN is rejected as well as times that do not fit in 32 bits.
    if (!(seconds < 4294967296.0)) return false;
    w.time = static_cast<GpsTime>(seconds);
  }
  if (!IsUnsignedNumber(f[5])) return false;
  w.comment = f.size() > 10 ? CleanWaypointComment(f[10]) : std::string();
  w.altitude = 0;
  // The altitude is read only when field 15 exists; with fewer fields it stays 0.
  if (f.size() >= 15) {
    std::int64_t feet;
    if (!ParseInteger(f[14], feet) || std::llabs(feet) > 100000000) return false;
    if (feet != kNoAltitude) {
      const std::optional<std::int32_t> metres = FeetToMetres(static_cast<double>(feet));
      if (!metres) return false;
      w.altitude = *metres < 0 ? 0 : *metres;
    }
  }
  w.latitude = DegreesToSemicircles(latitude);
  w.longitude = DegreesToSemicircles(longitude);
  w.airport = false;
  return true;
}

}  // namespace

std::string BuildOziWaypointText(std::span<const WaypointRecord> waypoints) {
  std::string text;
  text.reserve(100 + waypoints.size() * 130);
  text +=
      "OziExplorer Waypoint File Version 1.0\r\n"
      "WGS 84\r\n"
      "Reserved 2\r\n"
      "Reserved 3\r\n";
  int number = 0;
  for (const WaypointRecord& w : waypoints) {
    AppendFormat(text, "%4d,", ++number);
    text += PadRight(IdentifierField(w.identifier, ","), 14) + ",";
    text += FixedText(SemicirclesToDegrees(w.latitude), 6, 11) + ",";
    text += FixedText(SemicirclesToDegrees(w.longitude), 6, 11) + ",";
    // 43200 s gives 0.5 + 32873, written as "32873.5000000".
    text += FixedText(w.time / 86400.0 + kPltDayOfGpsTimeZero, 7) + ",";
    // For example, 100 m gives 328.084, which rounds to 328 ft.
    const long feet = std::lround(w.altitude * 3.28084);
    text += "0, 1, 3, 0, 65535,";
    text += PadRight(CommentField(w.comment, ","), 40);
    AppendFormat(text, ", 0, 0, 0, %ld\r\n", feet);
  }
  return text;
}

int ParseOziWaypointText(std::string_view text, const WaypointReadContext& context,
                         Waypoints& waypoints, std::string& error) {
  const GpsTime now = context.Now();
  WaypointIdRule rule(context.question);
  TextLines lines(text);
  std::string_view line;
  for (int i = 1; i <= 4; ++i)
    if (!lines.Next(line)) return 0;
  Waypoints found;
  found.reserve(kWaypointListStart);
  while (lines.Next(line)) {
    if (IsBlankLine(line)) continue;
    WaypointRecord w;
    bool skip = false;
    if (!ParseLine(line, rule, now, w, skip)) {
      error = BadLineText(lines.Number());
      return -1;
    }
    if (!skip) found.push_back(std::move(w));
  }
  waypoints = std::move(found);
  return static_cast<int>(waypoints.size());
}

int WriteOziWaypoints(const std::string& path, FileCreation creation,
                      std::span<const WaypointRecord> waypoints) {
  return WriteWaypointFile(path, creation, "Save waypoint file",
                           [&] { return BuildOziWaypointText(waypoints); });
}
