/*
 * Converts waypoints between WaypointRecord and Flymaster sentences, and runs the read and write
 * conversations over a SentenceLink. ReadWaypoints sends the list request and collects "$PFMWPL,"
 * lines until the line goes idle, parsing each with ParseWaypointSentence. WriteWaypoints sends
 * one sentence per waypoint built by WaypointSentence, waits for its "$PFMWPR," answer and checks
 * it against the 16-character name that WaypointSentence handed back. Failures go through
 * ReportAccessError and give -1.
 */
#include "devtool/protocols/flymaster/FlymasterWaypoints.h"

#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/protocols/SentenceText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace flymaster {

namespace {

constexpr const char kReadCaption[] = "Read GPS waypoints";
constexpr int kListIdleMs = 1000;
constexpr int kAnswerWaitMs = 2000;
constexpr std::size_t kWaypointLineMax = 199;
constexpr std::size_t kAnswerLineMax = 49;

// Accepts a comma as the decimal separator, so "45,5" reads as 45.5; empty text or a magnitude
// above limit fails.
bool Degrees(std::string_view text, double limit, double& value) {
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');
  return !s.empty() && platform::ParseDecimal(s.data(), s.size(), value) &&
         std::fabs(value) <= limit;
}

// The name as the instrument gives it back: upper case, every character but A-Z and 0-9 a blank.
std::string AnsweredName(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For example "Mt-Blanc" comes back as "MT BLANC".
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = ' ';
  }
  return text;
}

// degrees as "DDMM.mmm" (width digits before the point) and its hemisphere.
std::string DegreesMinutes(std::int32_t semicircles, int width, char positive, char negative) {
  const double degrees = SemicirclesToDegrees(semicircles);
  // Rounds to thousandths of a minute before splitting, so a value just under a whole degree
  // carries into it instead of printing 60 minutes. For 45.5 degrees: 2730000 thousandths, whole
  // 45, minutes 30000, giving "4530.000"; with width 5, 7.25 degrees gives "00715.000".
  const long thousandths = std::lround(std::fabs(degrees) * 60000.0);
  const long whole = thousandths / 60000, minutes = thousandths % 60000;
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld.%03ld,%c", width, whole * 100 + minutes / 1000,
                minutes % 1000, degrees < 0 ? negative : positive);
  return text;
}

}  // namespace

// Reads fields 1 to 6 as decimal latitude, N/S, decimal longitude, E/W, altitude and name, with an
// optional airport flag in field 7.
int ParseWaypointSentence(std::string_view line, WaypointRecord& w) {
  std::vector<std::string_view> f;
  const int count = CheckSentence(line, f);
  // CheckSentence's negative results -1 to -4 become the error numbers 1 to 4.
  if (count < 0) return -count;
  // Seven fields are the sentence name plus the six required values.
  if (count < 7) return 5;
  double latitude = 0, longitude = 0, altitude = 0;
  if (!Degrees(f[1], 90, latitude)) return 6;
  if (f[2] != "N" && f[2] != "S") return 7;
  if (!Degrees(f[3], 180, longitude)) return 8;
  if (f[4] != "E" && f[4] != "W") return 9;
  std::string alt(f[5]);
  if (alt.empty() || !platform::ParseDecimal(alt.data(), alt.size(), altitude) ||
      std::fabs(altitude) > 1e6)
    return 10;
  std::string name(f[6]);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  if (name.empty()) return 11;
  // w is reset only once every check has passed, so a rejected line leaves the caller's record
  // untouched.
  w = WaypointRecord{};
  w.latitude = DegreesToSemicircles(f[2] == "S" ? -latitude : latitude);
  w.longitude = DegreesToSemicircles(f[4] == "W" ? -longitude : longitude);
  w.altitude = static_cast<std::int32_t>(std::lround(altitude));
  // The identifier is the first word of the trimmed name, cut to 6 characters and upper-cased:
  // "Mont Blanc" gives "MONT", while the comment keeps up to 40 characters of the whole name.
  std::string id = name.substr(0, name.find(' ')).substr(0, 6);
  for (char& c : id)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  w.identifier = id;
  w.comment = name.substr(0, 40);
  // Only an eighth field of exactly "1" marks an airport.
  w.airport = count > 7 && f[7] == "1";
  return 0;
}

// name is an output as well: the padded 16 characters that CheckWaypointAnswer later compares with
// the answer.
std::string WaypointSentence(const WaypointRecord& w, std::string& name) {
  name = SentenceFieldText(w.comment).substr(0, 16);
  name.resize(16, ' ');
  // A negative altitude is sent as 0000 and 12000 as 9999.
  const int altitude = std::clamp(w.altitude, 0, 9999);
  char tail[16];
  std::snprintf(tail, sizeof tail, ",%04d", altitude);
  std::string body = "PFMWPR," + DegreesMinutes(w.latitude, 4, 'N', 'S') + "," +
                     DegreesMinutes(w.longitude, 5, 'E', 'W') + ",," + name + tail;
  if (w.airport) body += ",1";
  return ChecksummedSentence(body, HexCase::Upper);
}

// Firmware "1.14" answers with the name as sent in field 1. Other firmware answers with "ACK" and
// then the name as AnsweredName transforms it.
int CheckWaypointAnswer(std::string_view line, std::string_view firmware, std::string_view name) {
  std::vector<std::string_view> f;
  const int count = CheckSentence(line, f);
  if (count < 0) return -count;
  if (firmware == "1.14") return count > 1 && f[1] == name ? 0 : 7;
  if (count < 2 || f[1] != "ACK") return 6;
  return count > 2 && f[2] == AnsweredName(name) ? 0 : 7;
}

// Either the callback or the vector receives each waypoint, never both. On any error, waypoints is
// cleared before -1 is returned.
int ReadWaypoints(SentenceLink& link, Waypoints& waypoints,
                  const std::function<void(const WaypointRecord&)>& each) {
  GpsAccessBlock& block = link.Block();
  ShowAccessStatus(block, "Requesting waypoints");
  // Drops bytes left from earlier reads so an old sentence is not taken as part of the list.
  link.Discard();
  try {
    waypoints.reserve(20);
  } catch (const std::bad_alloc&) {
    ReportAccessError(block, "E300 Waypoint memory allocation", kReadCaption);
    return -1;
  }
  if (link.Send("$PFMWPL,*3c\r\n") != 0) {
    ReportAccessError(block, "E304 COM port write error", kReadCaption);
    return -1;
  }
  block.context.StartWaypointCounts();
  int count = 0;
  std::string line;
  for (;;) {
    // In idle mode each byte restarts the 1000 ms wait, so a timeout is the normal end of the
    // list, not an error.
    const ReadResult r = link.ReadLine(kListIdleMs, true, kWaypointLineMax, line);
    if (r == ReadResult::Timeout) break;
    if (r == ReadResult::PortError) {
      waypoints.clear();
      ReportAccessError(block, "E301 COM port read error", kReadCaption);
      return -1;
    }
    // Other sentences mixed into the stream are skipped.
    if (line.rfind("$PFMWPL,", 0) != 0) continue;
    WaypointRecord w;
    // One malformed waypoint ends the whole read and discards what was collected.
    if (const int error = ParseWaypointSentence(line, w)) {
      waypoints.clear();
      ReportAccessError(block, FormatPercent("E302 Format error %", error), kReadCaption);
      return -1;
    }
    if (count == 0) ShowAccessStatus(block, "Receiving waypoints");
    ++count;
    block.context.NotifyWaypointCount(count);
    try {
      // With a callback, nothing is appended to waypoints.
      if (each)
        each(w);
      else
        waypoints.push_back(std::move(w));
    } catch (const std::bad_alloc&) {
      waypoints.clear();
      ReportAccessError(block, "E300 Waypoint memory allocation", kReadCaption);
      return -1;
    }
  }
  if (count == 0) {
    ReportAccessError(block, "E303 No waypoints received", kReadCaption);
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% waypoints received", count));
  return count;
}

// Abort is checked before each waypoint. A mismatched answer is only counted, but a missing answer
// or a port failure ends the upload at once.
int WriteWaypoints(SentenceLink& link, const Product& product, const Waypoints& waypoints) {
  GpsAccessBlock& block = link.Block();
  int sent = 0, errors = 0, firstError = 0;
  std::string line, name;
  for (const WaypointRecord& w : waypoints) {
    if (block.context.Aborted()) {
      ShowAccessStatus(block, FormatPercent("% waypoints sent", sent));
      return -1;
    }
    // Clears leftovers so the answer read next belongs to this waypoint.
    link.Discard();
    if (link.Send(WaypointSentence(w, name)) != 0) {
      ReportAccessError(block, "E400 COM port write error", "Waypoint upload error");
      return -1;
    }
    ++sent;
    ShowAccessStatus(block, FormatPercent("Waypoint % sent", sent));
    block.context.Notify(FormatPercent("Sent wpt %/%", sent, waypoints.size()));
    ReadResult r = ReadResult::Line;
    // Skips unrelated sentences; each ReadLine call restarts its own 2000 ms limit, so every
    // skipped line extends the total wait.
    do {
      r = link.ReadLine(kAnswerWaitMs, false, kAnswerLineMax, line);
    } while (r == ReadResult::Line && line.rfind("$PFMWPR,", 0) != 0);
    if (r != ReadResult::Line) {
      const char* why = r == ReadResult::PortError ? "COM port read error" : "response timeout";
      ReportAccessError(block, FormatPercent("% waypoints sent, % errors, ", sent, errors) + why,
                        "Waypoint upload error");
      return -1;
    }
    // Only the first error's number is kept for the final report.
    if (const int error = CheckWaypointAnswer(line, product.firmware, name)) {
      if (errors++ == 0) firstError = error;
    }
    PauseWorker(block, 100);
  }
  // Any mismatched answer makes the whole upload report an error and return -1, even though every
  // waypoint was sent.
  if (errors) {
    char text[96];
    std::snprintf(text, sizeof text, "%d waypoints sent, %d errors, first error was type %d", sent,
                  errors, firstError);
    ReportAccessError(block, text, "Waypoint upload response error");
    return -1;
  }
  ShowAccessStatus(block, FormatPercent("% waypoints sent", sent));
  return sent;
}

}  // namespace flymaster
