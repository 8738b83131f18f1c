#include "devtool/tracklog/IgcFile.h"

#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/Crc32.h"
#include "devtool/tracklog/ProgramVersion.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of text[from, from + count) when all are digits, else -1.
int Digits(std::string_view text, std::size_t from, std::size_t count) {
  // Also gives -1 when the range runs past the end, so callers can read fixed columns of a short
  // line without their own length checks; "0930" read from 0 with count 2 gives 9.
  if (from + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Five characters of altitude: five digits, or "-" and four digits. False when malformed.
bool Altitude(std::string_view text, std::size_t from, int& value) {
  if (from + 5 > text.size()) return false;
  // "-0123" gives -123 and "00456" gives 456. A minus sign in any later column fails the digit
  // check.
  if (text[from] == '-') {
    const int v = Digits(text, from + 1, 4);
    if (v < 0) return false;
    value = -v;
    return true;
  }
  value = Digits(text, from, 5);
  return value >= 0;
}

std::string LineError(const char* pattern, int line) {
  // The buffer is one IGC line long, and snprintf cuts any longer message to fit.
  char text[kIgcLineMax + 1];
  std::snprintf(text, sizeof text, pattern, line);
  return text;
}

// "HFDTE" + DDMMYY, or "HFDTEDATE:" + blanks + DDMMYY + end or ",". Gives the date or -1.
std::int64_t ParseDate(std::string_view line) {
  // rest drops the five-character HFDTE tag. In the DATE: form, blanks may precede the six digits,
  // and anything after a comma is ignored.
  std::string_view rest = line.substr(5);
  std::size_t at = 0;
  if (rest.substr(0, 5) == "DATE:") {
    at = 5;
    while (at < rest.size() && rest[at] == ' ')
      ++at;
    if (Digits(rest, at, 6) < 0) return -1;
    if (at + 6 < rest.size() && rest[at + 6] != ',') return -1;
  } else {
    if (Digits(rest, 0, 6) < 0) return -1;
    for (std::size_t i = 6; i < rest.size(); ++i)  // trailing blanks are tolerated
      if (rest[i] != ' ') return -1;
  }
  const int day = Digits(rest, at, 2), month = Digits(rest, at + 2, 2),
            year = Digits(rest, at + 4, 2);
  if (day < 1 || day > 31 || month < 1 || month > 12) return -1;
  // The two-digit year is always read as 2000 + YY.
  const GpsTime date = CalendarToGpsTime(MakeCalendarTime(2000 + year, month, day));
  return date == kGpsTimeNone ? -1 : date;
}

struct TdsColumns {
  int first = -1;  // 0-based, inclusive; -1 = no time fraction
  int last = -1;
};

// The I record: "I" + NN + NN x (start column, end column, three-letter code). Extensions cut
// off by the line limit are ignored. False when malformed.
bool ParseExtensions(std::string_view line, bool cut, TdsColumns& tds) {
  // Each extension takes seven characters after the three-character prefix of "I" and the count,
  // so extension k starts at 3 + 7k. On a line cut at kIgcLineMax, a missing extension ends the
  // parse with success; on an uncut line it is a format error.
  const int count = Digits(line, 1, 2);
  if (count < 0) return false;
  for (int k = 0; k < count; ++k) {
    const std::size_t at = 3 + 7 * static_cast<std::size_t>(k);
    if (at + 7 > line.size()) return cut;
    const int first = Digits(line, at, 2), last = Digits(line, at + 2, 2);
    if (first < 0 || last < 0) return false;
    // Columns are 1-based in the record and stored 0-based. A TDS field must start after the 35
    // fixed characters of a B record, so 36 is the lowest start accepted. A later TDS entry
    // replaces an earlier one.
    if (line.substr(at + 4, 3) == "TDS" && first >= 36 && last >= first) {
      tds.first = first - 1;
      tds.last = last - 1;
    }
  }
  return true;
}

// One latitude (DDMMmmm + N/S, degrees = 2) or longitude (DDDMMmmm + E/W, degrees = 3) field.
bool Coordinate(std::string_view line, std::size_t from, int degreeDigits, int maxDegrees,
                char positive, char negative, std::int32_t& semicircles) {
  const int degrees = Digits(line, from, degreeDigits);
  const int milliMinutes = Digits(line, from + degreeDigits, 5);
  const std::size_t hemisphere = from + degreeDigits + 5;
  // Minutes up to 60.000 are accepted, and degrees must stay below 90 or 180. For "4730500N", 47 *
  // 60000 + 30500 gives 2850500 thousandths of a minute, which is converted to semicircles. S or W
  // makes the value negative.
  if (degrees < 0 || milliMinutes < 0 || hemisphere >= line.size()) return false;
  if (degrees >= maxDegrees || milliMinutes > 60000) return false;
  const char h = line[hemisphere];
  if (h != positive && h != negative) return false;
  const double value = (degrees * 60000.0 + milliMinutes) * kSemicirclesPerMilliMinute;
  semicircles = RoundToSemicircles(h == negative ? -value : value);
  return true;
}

struct Fix {
  int secondOfDay = 0;
  TrackPointRecord point;
};

// A B record; false when malformed.
bool ParseFix(std::string_view line, const TdsColumns& tds, Fix& fix) {
  // The fixed part of a B record is 35 characters: the time at column 1, latitude at 7, longitude
  // at 15, pressure altitude at 25 and GPS altitude at 30. Column 24 is not read.
  if (line.size() < 35) return false;
  const int hour = Digits(line, 1, 2), minute = Digits(line, 3, 2), second = Digits(line, 5, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  TrackPointRecord& p = fix.point;
  if (!Coordinate(line, 7, 2, 90, 'N', 'S', p.latitude)) return false;
  if (!Coordinate(line, 15, 3, 180, 'E', 'W', p.longitude)) return false;
  int pressure = 0, gps = 0;
  if (!Altitude(line, 25, pressure) || !Altitude(line, 30, gps)) return false;
  p.pressureAltitude = pressure;
  // Pressure altitude stays in metres, while GPS altitude is stored in decimetres, which is why
  // the writer divides it by ten.
  p.gpsAltitude = gps * 10;
  if (tds.first >= 0) {
    int value = 0, digits = 0;
    // Only the first three digits count; later ones only have to be digits, and columns past the
    // line's end are skipped. Fewer digits are scaled to thousandths: "5" gives 500 and "25" gives
    // 250.
    for (int c = tds.first; c <= tds.last && c < static_cast<int>(line.size()); ++c) {
      if (!IsDigit(line[c])) return false;
      if (digits < 3) {
        value = value * 10 + (line[c] - '0');
        ++digits;
      }
    }
    for (; digits > 0 && digits < 3; ++digits)
      value *= 10;
    p.timeFraction = static_cast<std::uint16_t>(value);
  }
  fix.secondOfDay = hour * 3600 + minute * 60 + second;
  return true;
}

int Fail(IgcParseResult& result, std::string error) {
  // Clearing points means a failed parse never leaves a partial track. The message is limited to
  // one IGC line.
  result.points.clear();
  result.error = std::move(error);
  if (result.error.size() > kIgcLineMax) result.error.resize(kIgcLineMax);
  return -1;
}

// Latitude or longitude in thousandths of a minute of arc, limited to what a reader accepts
// (below 90 or 180 degrees).
std::int64_t MilliMinutes(std::int32_t semicircles, int maxDegrees) {
  const std::int64_t value =
      std::llround(std::fabs(static_cast<double>(semicircles)) / kSemicirclesPerMilliMinute);
  // Clamped one step below the limit: 90 degrees is written as 89 degrees 59.999 minutes, because
  // the parser rejects 90 degrees and above.
  return std::min<std::int64_t>(value, maxDegrees * std::int64_t{60000} - 1);
}

// "DDMMmmmN" or "DDDMMmmmE" as the B and C records write positions.
void AppendPosition(std::string& text, std::int32_t latitude, std::int32_t longitude) {
  char buffer[32];
  const std::int64_t lat = MilliMinutes(latitude, 90), lon = MilliMinutes(longitude, 180);
  // The hemisphere letter comes from the sign and the digits from the magnitude. For example, 47.5
  // degrees north is 2850000 thousandths and is written as "4730000N".
  std::snprintf(buffer, sizeof buffer, "%02d%02d%03d%c%03d%02d%03d%c", int(lat / 60000),
                int(lat % 60000 / 1000), int(lat % 1000), latitude < 0 ? 'S' : 'N',
                int(lon / 60000), int(lon % 60000 / 1000), int(lon % 1000),
                longitude < 0 ? 'W' : 'E');
  text += buffer;
}

int ClampAltitude(std::int64_t metres) {
  // The range of what five columns can hold: "-9999" to "99999".
  return static_cast<int>(std::clamp<std::int64_t>(metres, -9999, 99999));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  // A trailing CR is trimmed because the callers split lines at LF only.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

int ParseIgcText(std::string_view text, IgcParseResult& result) {
  result = IgcParseResult{};
  // A leading byte order mark is skipped.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  bool haveA = false, haveDate = false, haveI = false;
  TdsColumns tds;
  std::int64_t date = 0, dayOffset = 0, previous = -1;
  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // CR LF counts as one line end, and a lone CR or LF also ends a line. Empty lines are still
    // counted, so error line numbers match the file.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      pos = end + 2;
    else
      pos = end + 1;
    ++lineNumber;
    const bool cut = line.size() > kIgcLineMax;
    if (cut) line = line.substr(0, kIgcLineMax);
    if (line.empty()) continue;

    if (!haveA) {
      if (line[0] != 'A') return Fail(result, "Missing A-record");
      // Three manufacturer characters; then a serial of three unless a blank or the end follows.
      if (line.size() < 4 || (line.size() > 4 && line[4] != ' ' && line.size() < 7))
        return Fail(result, LineError("Format error on line %d", lineNumber));
      // "AXYZ" and "AXYZ more" both give serial "000", and "AXYZ123" gives "123". "AXYZ12" fails
      // the check above.
      result.manufacturer = std::string(line.substr(1, 3));
      result.serial = line.size() > 4 && line[4] != ' ' ? std::string(line.substr(4, 3)) : "000";
      haveA = true;
      continue;
    }
    switch (line[0]) {
      case 'A':
        return Fail(result, "Multiple A-records");
      case 'H': {
        // Other H records are ignored. A second date record fails even when it holds the same
        // date.
        if (!StartsWith(line, "HFDTE")) break;
        if (haveDate) return Fail(result, "Multiple HFDTE-records");
        date = ParseDate(line);
        if (date < 0) return Fail(result, LineError("Format error on line %d", lineNumber));
        result.date = static_cast<GpsTime>(date);
        haveDate = true;
        break;
      }
      case 'I':
        if (haveI) return Fail(result, "Multiple I-records");
        if (!ParseExtensions(line, cut, tds))
          return Fail(result, LineError("Format error on line %d", lineNumber));
        haveI = true;
        break;
      case 'B': {
        // The date must come first because every B time is built on it.
        if (!haveDate)
          return Fail(result, LineError("Missing HFDTE-record before line %d", lineNumber));
        Fix fix;
        if (!ParseFix(line, tds, fix))
          return Fail(result, LineError("Format error on line %d", lineNumber));
        std::int64_t time = date + dayOffset + fix.secondOfDay;
        // A time at least an hour before the previous one is taken as passing midnight: 23:59:50
        // followed by 00:00:05 goes back 86385 s, so a day is added and the point lands 15 s
        // later. Smaller steps back are kept as written.
        if (previous >= 0 && previous - time >= 3600) {
          dayOffset += kSecondsPerDay;
          time += kSecondsPerDay;
        }
        // A fix with the same time as the previous one is dropped without an error.
        if (time == previous) break;
        if (time > static_cast<std::int64_t>(UINT32_MAX))
          return Fail(result, LineError("Format error on line %d", lineNumber));
        previous = time;
        fix.point.time = static_cast<GpsTime>(time);
        // The first point opens a segment.
        if (result.points.empty()) fix.point.flags |= kPointNewSegment;
        if (AppendTrackPoint(result.points, fix.point) != 0)
          return Fail(result, "Memory allocation error");
        break;
      }
      default:
        break;  // other records are not used
    }
  }
  // A text made only of empty lines ends here.
  if (!haveA) return Fail(result, "No A-record found");
  if (result.points.empty()) return Fail(result, "No positions found");
  return static_cast<int>(result.points.size());
}

std::string CleanIgcHeaderText(std::string_view text) {
  std::string clean;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Control characters and DEL are dropped before counting; bytes of 0x80 and above are kept. At
    // most kIgcHeaderTextMax bytes are kept.
    if (u < 0x20 || u == 0x7F) continue;
    if (clean.size() == kIgcHeaderTextMax) break;
    clean += c;
  }
  return clean;
}

std::string IgcSecurityDigits(std::uint32_t crc, const IgcSecurityKey& key) {
  const std::string_view constants(reinterpret_cast<const char*>(key.constants.data()),
                                   key.constants.size());
  // The CRC register continues over the key's first four constant bytes to give the low word, then
  // over the next four to give the high word. Each bit of the result takes the bit of the 64-bit
  // value named by the permutation entry at that position, and the result is printed as 16
  // upper-case hex digits.
  const std::uint32_t low = Crc32Update(crc, constants.substr(0, 4));
  const std::uint32_t high = Crc32Update(low, constants.substr(4, 4));
  const std::uint64_t value = std::uint64_t{high} << 32 | low;
  std::uint64_t mixed = 0;
  for (int bit = 0; bit < 64; ++bit)
    if (value >> key.permutation[bit] & 1) mixed |= std::uint64_t{1} << bit;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIX64, mixed);
  return digits;
}

int WriteIgcText(const IgcWriteInput& in, std::string& text, bool* signedOut) {
  if (signedOut) *signedOut = false;
  if (in.points.empty()) return -1;
  try {
    text.clear();
    // About 45 bytes per B record plus room for the headers, so the text seldom has to grow.
    text.reserve(in.points.size() * 45 + 1024);
    char line[256];
    auto add = [&text](std::string_view l) {
      text += l;
      text += "\r\n";
    };
    auto addf = [&](const char* format, auto... args) {
      std::snprintf(line, sizeof line, format, args...);
      add(line);
    };

    // Three characters or none: a shorter serial would make the A record unreadable.
    std::string serial = CleanIgcHeaderText(in.serial).substr(0, 3);
    // A short serial is padded with zeros, so "7" becomes "700".
    if (!serial.empty()) serial.resize(3, '0');
    const std::string product = CleanIgcHeaderText(in.productDescription);
    // An empty serial gives a four-character A record, which the parser reads back with serial
    // "000".
    add("AXQV" + serial + (product.empty() ? "" : " " + product));
    const CalendarTime first = GpsTimeToCalendar(in.points.front().time);
    // The date record comes from the first point's time.
    addf("HFDTEDATE:%02d%02d%02d,01", first.day, first.month, first.year % 100);
    add("HFPLTPILOT: " + CleanIgcHeaderText(in.pilot));
    add("HFGTYGLIDERTYPE: " + CleanIgcHeaderText(in.gliderType));
    add("HFGIDGLIDERID: " + CleanIgcHeaderText(in.gliderId));
    add("HFDTM100GPSDATUM: WGS-84");
    add("HFCIDCOMPETITIONID: " + CleanIgcHeaderText(in.competitionId));
    add("HFCCLCOMPETITIONCLASS: " + CleanIgcHeaderText(in.competitionClass));
    add("HFSITSITE: " + CleanIgcHeaderText(in.site));
    // Declares one extension at columns 36 to 38, matching the three ENL digits appended after the
    // 35 fixed characters of each B record.
    if (in.addEnl) add("I013638ENL");

    if (in.writeTask && in.task) {
      const IgcTask& task = *in.task;
      const CalendarTime d = GpsTimeToCalendar(task.declared);
      const CalendarTime f = GpsTimeToCalendar(task.flightDate);
      const int points = static_cast<int>(task.points.size());
      std::snprintf(line, sizeof line, "C%02d%02d%02d%02d%02d%02d%02d%02d%02d%04d%02d", d.day,
                    d.month, d.year % 100, d.hour, d.minute, d.second, f.day, f.month, f.year % 100,
                    task.number % 10000, points >= 4 ? (points - 4) % 100 : 0);
      add(std::string(line) + CleanIgcHeaderText(task.name));
      for (const IgcTaskPoint& tp : task.points) {
        std::string record = "C";
        AppendPosition(record, tp.latitude, tp.longitude);
        add(record + CleanIgcHeaderText(tp.name));
      }
    }

    for (const TrackPointRecord& p : in.points) {
      const CalendarTime t = GpsTimeToCalendar(p.time);
      std::snprintf(line, sizeof line, "B%02d%02d%02d", t.hour, t.minute, t.second);
      text += line;
      AppendPosition(text, p.latitude, p.longitude);
      // Whole metres, rounded half away from zero: (decimetres + 5) / 10 alone would write
      // -15.0 m as -14 m.
      const std::int64_t dm = p.gpsAltitude;
      const std::int64_t gps = dm >= 0 ? (dm + 5) / 10 : (dm - 5) / 10;
      std::snprintf(line, sizeof line, "A%05d%05d", ClampAltitude(p.pressureAltitude),
                    ClampAltitude(gps));
      text += line;
      if (in.addEnl) {
        // Non-finite depth writes 000. Other values are scaled, rounded by adding 0.5 before
        // truncation, and clamped to 000..999.
        double enl = std::isfinite(p.depth) ? p.depth * 3.28084 + 0.5 : 0.0;
        enl = std::clamp(enl, 0.0, 999.0);
        std::snprintf(line, sizeof line, "%03d", static_cast<int>(enl));
        text += line;
      }
      text += "\r\n";
    }

    // A negative in.version means the program's own version number is used.
    const int version = in.version >= 0 ? in.version : NavdropVersionNumber();
    addf("LXQV Navdrop version %d.%02d", version / 100, version % 100);
    const CalendarTime& dl = in.downloadTime;
    addf("LXQV Downloaded %d-%02d-%02d  %02d:%02d:%02d", dl.year, dl.month, dl.day, dl.hour,
         dl.minute, dl.second);

    // The CRC covers every byte written so far, line ends included, and has no final inversion.
    // CheckIgcSecurity computes the same value because every line written here begins with A, B,
    // C, I, HF or LX.
    if (in.sign && in.origin == kOriginDownload) {
      const std::uint32_t crc = Crc32Update(kCrc32Initial, text);
      add("G" + IgcSecurityDigits(crc, CurrentIgcSecurityKey()));
      if (signedOut) *signedOut = true;
    }
    return static_cast<int>(text.size());
  } catch (const std::exception&) {  // out of memory
    // On any exception the text is emptied and -1 is returned, the same result as for an empty
    // track.
    text.clear();
    return -1;
  }
}

IgcSecurityResult CheckIgcSecurity(std::string_view file, const IgcSecurityKey& key) {
  // Each line keeps its LF and any CR before it, so the CRC matches written text only while the
  // file keeps the original line ends.
  std::uint32_t crc = kCrc32Initial;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    end = end == std::string_view::npos ? file.size() : end + 1;
    const std::string_view line = file.substr(pos, end - pos);
    // A line is never empty here, because it holds at least one character or its LF.
    const char type = line[0];
    if (type == 'G') {
      if (line.size() < 17 || line.substr(1, 16) != IgcSecurityDigits(crc, key))
        return IgcSecurityResult::Failed;
      // Only line ends may follow the 16 digits, up to the end of the file.
      if (file.find_first_not_of("\r\n", pos + 17) != std::string_view::npos)
        return IgcSecurityResult::Failed;
      return IgcSecurityResult::Passed;
    }
    pos = end;
    // H lines other than HF and L lines other than LX are passed over without entering the CRC, so
    // they may be added after signing. Any other record type fails the check.
    if (type == 'A' || type == 'B' || type == 'C' || type == 'I' || StartsWith(line, "HF") ||
        StartsWith(line, "LX")) {
      crc = Crc32Update(crc, line);
    } else if (type != 'H' && type != 'L') {
      return IgcSecurityResult::Failed;
    }
  }
  return IgcSecurityResult::NoRecord;
}

const char* IgcSecurityResultText(IgcSecurityResult result) {
  switch (result) {
    case IgcSecurityResult::Passed:
      return "Security check PASSED";
    case IgcSecurityResult::Failed:
      return "Security check FAILED";
    case IgcSecurityResult::NoRecord:
      break;
  }
  // NoRecord, and any value outside the enumeration, give this text.
  return "No security record";
}

IgcPilotValues ReadIgcPilotHeaders(std::string_view file) {
  IgcPilotValues values;
  struct Field {
    const char* code;
    std::string* value;
    bool found = false;
  };
  // Each code takes only its first matching line. The value is what follows the first colon,
  // trimmed, or everything after the five-character code when there is no colon: "HFGTYGLIDERTYPE:
  // X " gives "X".
  Field fields[] = {{"HFPLT", &values.pilot},
                    {"HFGTY", &values.gliderType},
                    {"HFGID", &values.gliderId},
                    {"HFSIT", &values.site},
                    {"HFCCL", &values.competitionClass}};
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    for (Field& field : fields) {
      if (field.found || !StartsWith(line, field.code)) continue;
      const std::size_t colon = line.find(':');
      *field.value = std::string(
          Trim(colon == std::string_view::npos ? line.substr(5) : line.substr(colon + 1)));
      field.found = true;
    }
  }
  return values;
}

std::string InsertIgcPilotLines(std::string_view file, const IgcPilotValues& typed) {
  const std::size_t firstEnd = file.find('\n');
  // The line end follows the first line: an LF with no CR before it gives LF. Otherwise CR LF is
  // used, including for a file with no LF at all.
  const bool lfOnly =
      firstEnd != std::string_view::npos && (firstEnd == 0 || file[firstEnd - 1] != '\r');
  const char* lineEnd = lfOnly ? "\n" : "\r\n";
  std::string lines;
  const std::pair<const char*, const std::string*> fields[] = {
      {"LPLTNAME ", &typed.pilot},
      {"LPLTGLIDERTYPE ", &typed.gliderType},
      {"LPLTGLIDERID ", &typed.gliderId},
      {"LPLTSITE ", &typed.site},
      {"LPLTCLASS ", &typed.competitionClass}};
  for (const auto& [prefix, value] : fields) {
    // Values that are empty after cleaning write no line.
    const std::string clean = CleanIgcHeaderText(*value);
    if (clean.empty()) continue;
    lines += prefix;
    lines += clean;
    lines += lineEnd;
  }
  // The first line that begins with B or C.
  std::size_t at = 0;
  // Only the starts of lines are tested, so a B or C in the middle of a line is not seen.
  while (at < file.size() && file[at] != 'B' && file[at] != 'C') {
    const std::size_t end = file.find('\n', at);
    at = end == std::string_view::npos ? file.size() : end + 1;
  }
  std::string out(file.substr(0, at));
  // When there is no B or C line, the new lines go at the end, after closing an unterminated last
  // line.
  if (at == file.size() && !out.empty() && out.back() != '\n') out += lineEnd;
  out += lines;
  out += file.substr(at);
  return out;
}

std::string IgcFileNameProposal(GpsTime firstPointTime) {
  // The name is built from the first point's calendar time, with the fields joined by dashes.
  const CalendarTime t = GpsTimeToCalendar(firstPointTime);
  char name[64];
  std::snprintf(name, sizeof name, "%d-%02d-%02d-%02d-%02d-%02d.igc", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return name;
}
