/*
 * Reads and writes the OpenAir airspace text format. ParseOpenAirText splits the text into lines
 * and feeds each one to Reader. Reader is a state machine that keeps the airspace being built, the
 * arc centre and direction, and whether terrain records are being skipped. Only when every line
 * and the final End succeed are the collected airspaces appended to out. TakeNumber, TakeAngle and
 * TakePosition advance their string_view only on success. WriteOpenAir goes the other way,
 * emitting either the stored segments or the chord points from AirspaceToPoints.
 */
#include "devtool/airspace/OpenAirFile.h"

#include "devtool/airspace/AirspacePoints.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "platform/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <optional>

namespace {

constexpr double kFoot = 0.3048;     // [m]
// Upper bound for DA and DC radii in the file's units: nautical miles, or kilometres for a DC
// ending in "km".
constexpr double kMaxRadiusNm = 10000;
constexpr double kDegree = std::numbers::pi / 180;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The argument of a record without its comment (a blank followed by "*") and outer blanks.
std::string_view WithoutComment(std::string_view s) {
  // The loop starts at 1, so a '*' in the first position is kept. "ABC *note" becomes "ABC", but
  // "ABC*x" stays whole.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] == '*' && IsBlank(s[i - 1])) {
      s = s.substr(0, i);
      break;
    }
  return TrimEnd(SkipBlanks(s));
}

std::string Cut(std::string_view s, std::size_t max) {
  return std::string(s.substr(0, max));
}

std::string Numbered(const char* pattern, int line) {
  char text[96];
  // snprintf cuts texts longer than 95 characters.
  std::snprintf(text, sizeof text, pattern, line);
  return text;
}

// Digits with an optional "." (or "," when comma is set) and decimals; advances s. Nothing
// without a digit.
std::optional<double> TakeNumber(std::string_view& s, bool comma = true) {
  std::size_t i = 0;
  double value = 0;
  int digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    // More than 12 integer digits rejects the whole number, which also keeps the value below 1e12.
    if (++digits <= 12) value = value * 10 + (s[i] - '0');
    else return std::nullopt;
    ++i;
  }
  // The separator counts only when a digit follows it, so "12." stops before the dot. With comma
  // false, "12,5" gives 12 and leaves ",5" for the caller.
  if (i < s.size() && (s[i] == '.' || (comma && s[i] == ',')) && i + 1 < s.size() &&
      IsDigit(s[i + 1])) {
    ++i;
    double scale = 0.1;
    while (i < s.size() && IsDigit(s[i])) {
      value += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  } else if (digits == 0) {
    return std::nullopt;
  }
  // A number must start with a digit. ".5" enters the decimal branch but is still refused here.
  if (digits == 0) return std::nullopt;
  s.remove_prefix(i);
  return value;
}

// One angle of a position: degrees with decimals, "d:m" or "d:m:s" each with decimals, blanks,
// the hemisphere letter. Advances s.
std::optional<double> TakeAngle(std::string_view& s, bool latitude) {
  std::string_view r = SkipBlanks(s);
  const double limit = latitude ? 90 : 180;
  std::size_t n = 0;
  while (n < r.size() && IsDigit(r[n])) ++n;
  // Allows at most three integer digits of degrees, so "1234" is refused before TakeNumber runs.
  if (n == 0 || n > 3) return std::nullopt;
  std::optional<double> degrees = TakeNumber(r);
  if (!degrees || *degrees > limit) return std::nullopt;
  double value = *degrees;
  const bool whole = *degrees == std::floor(*degrees);
  // Minutes may follow only whole degrees, and seconds only whole minutes. "47.5:30 N" stops at
  // the colon and then fails because no hemisphere letter follows.
  if (whole && !r.empty() && r.front() == ':') {
    r.remove_prefix(1);
    std::size_t m = 0;
    while (m < r.size() && IsDigit(r[m])) ++m;
    if (m == 0 || m > 2) return std::nullopt;
    const std::optional<double> minutes = TakeNumber(r);
    if (!minutes || *minutes > 60) return std::nullopt;
    value += *minutes / 60;
    if (*minutes == std::floor(*minutes) && !r.empty() && r.front() == ':') {
      r.remove_prefix(1);
      std::size_t k = 0;
      while (k < r.size() && IsDigit(r[k])) ++k;
      if (k == 0 || k > 2) return std::nullopt;
      const std::optional<double> seconds = TakeNumber(r);
      if (!seconds || *seconds > 60) return std::nullopt;
      // Worked example: "47:30:36 N" gives 47 + 30/60 + 36/3600 = 47.51.
      value += *seconds / 3600;
    }
  }
  r = SkipBlanks(r);
  if (r.empty()) return std::nullopt;
  const char h = Upper(r.front());
  if (latitude ? (h != 'N' && h != 'S') : (h != 'E' && h != 'W')) return std::nullopt;
  r.remove_prefix(1);
  // The combined value is checked again, so "90:30 N" fails although 90 alone passes.
  if (value > limit) return std::nullopt;
  s = r;
  // s is advanced only here, so on any failure the caller's view is unchanged.
  return (h == 'S' || h == 'W') ? -value : value;
}

struct Position {
  double latitude = 0, longitude = 0;
};

// A position; after it only the end, a blank or "*" may follow (or "," when comma is set, to
// which s is then advanced).
std::optional<Position> TakePosition(std::string_view& s, bool comma) {
  std::string_view r = s;
  const std::optional<double> lat = TakeAngle(r, true);
  if (!lat) return std::nullopt;
  const std::optional<double> lon = TakeAngle(r, false);
  if (!lon) return std::nullopt;
  if (comma) {
    r = SkipBlanks(r);
    if (r.empty() || r.front() != ',') return std::nullopt;
    r.remove_prefix(1);
  } else if (!r.empty() && !IsBlank(r.front()) && r.front() != '*') {
    return std::nullopt;
  }
  s = r;
  return Position{*lat, *lon};
}

// An AH or AL text: stored form and metres; false for a malformed one.
bool ParseAltitude(std::string_view text, bool ceiling, std::string& stored, double& metres) {
  text = WithoutComment(text);
  if (text.empty()) {
    // No altitude given: as "GND" / "UNL".
    metres = ceiling ? kUnlimitedCeiling : 0;
    stored.clear();
    return true;
  }
  // Worked example: "FL95" gives 95 x 100 ft = 2895.6 m and is stored as written. Anything after
  // the level number fails.
  if (text.size() >= 2 && Upper(text[0]) == 'F' && Upper(text[1]) == 'L') {
    std::string_view r = SkipBlanks(text.substr(2));
    const std::optional<double> level = TakeNumber(r);
    if (!level || !SkipBlanks(r).empty()) return false;
    metres = *level * 100 * kFoot;
    stored = Cut(text, kAirspaceAltitudeTextMax);
    return true;
  }
  // Any text starting with a non-digit, such as GND, SFC or UNL, becomes 0 for a floor or
  // kUnlimitedCeiling for a ceiling, whatever the word says.
  if (!IsDigit(text.front())) {
    metres = ceiling ? kUnlimitedCeiling : 0;
    stored = Cut(text, kAirspaceAltitudeTextMax);
    return true;
  }
  std::string_view r = text;
  const std::optional<double> value = TakeNumber(r);
  if (!value) return false;
  const std::string_view number = text.substr(0, text.size() - r.size());
  std::string_view rest = SkipBlanks(r);
  // Directly after the digits only a blank or a letter may stand, so "1500/" fails.
  if (!r.empty() && !IsBlank(r.front()) && !IsLetter(r.front())) return false;
  std::size_t unitLength = 0;
  while (unitLength < rest.size() && IsLetter(rest[unitLength])) ++unitLength;
  std::string unit;
  for (char c : rest.substr(0, unitLength)) unit += Upper(c);
  std::string out(number);
  // Worked example: "1500ft AMSL" has unit FT, gives 457.2 m and is stored as "1500 ft AMSL". In
  // "2000 msl" the letters are not a unit, so the value is taken as feet and the text is kept as
  // "2000 msl".
  if (unit == "M") {
    metres = *value;
    out += " m";
  } else if (unit == "F" || unit == "FT") {
    metres = *value * kFoot;
    out += unit == "F" ? " f" : " ft";
  } else {
    // MSL, AGL, SFC or no unit: feet, the unit of the files.
    metres = *value * kFoot;
    if (!rest.empty()) out += ' ';
    unitLength = 0;
  }
  out += rest.substr(unitLength);
  stored = Cut(out, kAirspaceAltitudeTextMax);
  return true;
}

// Holds the parse state across lines. Line must be called for each line in order, then End once.
// After any false return, fError holds the message and ParseOpenAirText stops.
class Reader {
 public:
  Reader(Airspaces& out, std::string& error, const OpenAirNotice& notice)
      : fOut(out), fError(error), fNotice(notice) {}

  bool Line(std::string_view line, int number) {
    fLine = number;
    line = SkipBlanks(line);
    // Blank lines and lines starting with '*' are comments.
    if (line.empty() || line.front() == '*') return true;
    std::size_t k = 0;
    while (k < line.size() && !IsBlank(line[k])) ++k;
    std::string keyword;
    for (char c : line.substr(0, std::min<std::size_t>(k, 8))) keyword += Upper(c);
    // A keyword longer than 8 characters becomes "?", which matches nothing and ends as an unknown
    // record.
    if (k > 8) keyword = "?";
    const std::string_view arg = SkipBlanks(line.substr(k));
    if (keyword == "AC" || keyword == "AN") {
      if (fStarter.empty()) fStarter = keyword;
      // Whichever of AC and AN comes first in the file starts each airspace. The other one opens a
      // new airspace only when none is open, e.g. after TO or TC. So an AN following its AC names
      // the airspace that AC opened.
      if (keyword == fStarter || !fOpen) {
        if (!StartAirspace()) return false;
      }
      if (keyword == "AC") {
        const std::string_view c = WithoutComment(arg);
        std::size_t w = 0;
        while (w < c.size() && !IsBlank(c[w])) ++w;
        // Only the first word of the class text is kept.
        fCurrent.classText = Cut(c.substr(0, w), kAirspaceClassTextMax);
        fCurrent.classCode = AirspaceClassCode(fCurrent.classText);
        return true;
      }
      const std::string_view name = WithoutComment(arg);
      if (name.empty()) return Fail(Numbered("Missing airspace name (line %d)", fLine));
      fCurrent.name = Cut(name, kAirspaceNameMax);
      return true;
    }
    if (keyword == "AH" || keyword == "AL") {
      // Altitudes need an open airspace. Before any AC/AN, or after TO or TC, they are reported as
      // unknown records.
      if (!fOpen) return Fail(Numbered("Unknown record type on line %d", fLine));
      const bool ceiling = keyword == "AH";
      std::string& text = ceiling ? fCurrent.ceilingText : fCurrent.floorText;
      double& metres = ceiling ? fCurrent.ceiling : fCurrent.floor;
      if (!ParseAltitude(arg, ceiling, text, metres))
        return Fail(Numbered(ceiling ? "Bad ceiling format (line %d)" : "Bad remark format (line %d)",
                             fLine));
      return true;
    }
    // These records are recognised and accepted but have no effect on the result.
    if (keyword == "AT" || keyword == "SB" || keyword == "SP" || keyword == "AA" ||
        keyword == "AF" || keyword == "AG" || keyword == "AI" || keyword == "AR" ||
        keyword == "AX" || keyword == "AY")
      return true;
    if (keyword == "DY") {
      // notice is called for each DY record until it returns false. After that, no further DY
      // record is reported.
      if (fNotice && fNotify) fNotify = fNotice(fLine);
      return true;
    }
    // TO and TC close the current airspace and switch to terrain mode. In terrain mode V D and V X
    // have no effect and D records are skipped, until the next AC or AN.
    if (keyword == "TO" || keyword == "TC") {
      if (fOpen && !EndAirspace()) return false;
      fTerrain = true;
      return true;
    }
    if (keyword == "V") return Variable(arg);
    if (keyword == "DP" || keyword == "DA" || keyword == "DB" || keyword == "DC") {
      if (fTerrain) return true;
      if (!fOpen) return Fail(Numbered("Missing airspace name (line %d)", fLine));
      if (keyword == "DP") return Point(arg);
      if (keyword == "DC") return Circle(arg);
      return Arc(arg, keyword == "DB");
    }
    return Fail(Numbered("Unknown record type on line %d", fLine));
  }

  bool End(int lastLine) {
    fLine = lastLine;
    // A V X still waiting for its DA, DB or DC at the end is an error, unless terrain records
    // followed it.
    if (fCentrePending && !fTerrain)
      return Fail(Numbered("Missing DB or DC segment (line %d)", fCentreLine));
    if (fOpen && !EndAirspace()) return false;
    return true;
  }

 private:
  bool Fail(std::string text) {
    fError = std::move(text);
    return false;
  }

  // Ends the open airspace first, so a new AC/AN completes the previous one. fHaveCentre and
  // fCentre are not reset here, so a DC or DB may use a V X from an earlier airspace.
  bool StartAirspace() {
    if (fOpen && !EndAirspace()) return false;
    if (fCentrePending && !fTerrain)
      return Fail(Numbered("Missing DB or DC segment (line %d)", fCentreLine));
    fCentrePending = false;
    fTerrain = false;
    fOpen = true;
    fCurrent = Airspace();
    fStartLine = fLine;
    fDirection = '+';
    return true;
  }

  bool EndAirspace() {
    if (fCurrent.segments.empty())
      return Fail(Numbered("No segments in airspace (line %d)", fStartLine));
    if (fCentrePending)
      return Fail(Numbered("Missing DB or DC segment (line %d)", fCentreLine));
    // An airspace without an AN is named after the line where it started.
    if (fCurrent.name.empty()) fCurrent.name = Numbered("Unnamed (line %d)", fStartLine);
    fOut.push_back(std::move(fCurrent));
    fCurrent = Airspace();
    fOpen = false;
    return true;
  }

  bool Variable(std::string_view arg) {
    arg = SkipBlanks(arg);
    if (arg.empty()) return Fail(Numbered("Bad variable assignment format on line %d", fLine));
    const char name = Upper(arg.front());
    std::string_view r = SkipBlanks(arg.substr(1));
    if (r.empty() || r.front() != '=')
      return Fail(Numbered("Bad variable assignment format on line %d", fLine));
    r = SkipBlanks(r.substr(1));
    // Accepts "V D=+", "V D=-" and "V X=<position>", with blanks allowed around '='. W and Z are
    // accepted and ignored, and any other letter fails.
    switch (name) {
      case 'D':
        if (r.empty() || (r.front() != '+' && r.front() != '-'))
          return Fail(Numbered("Bad direction format on line %d", fLine));
        if (!fTerrain) fDirection = r.front();
        return true;
      case 'X': {
        const std::optional<Position> p = TakePosition(r, false);
        if (!p) return Fail(Numbered("Bad position format on line %d", fLine));
        if (fTerrain) return true;
        // A second V X before the first has been used by a DA, DB or DC fails.
        if (fCentrePending) return Fail(Numbered("Multiple V record types (line %d)", fLine));
        fCentre = *p;
        fHaveCentre = true;
        fCentrePending = true;
        fCentreLine = fLine;
        return true;
      }
      case 'W':
      case 'Z':
        return true;
      default:
        return Fail(Numbered("Bad variable assignment format on line %d", fLine));
    }
  }

  bool Point(std::string_view arg) {
    std::string_view r = arg;
    const std::optional<Position> p = TakePosition(r, false);
    if (!p) return Fail(Numbered("Bad position format on line %d", fLine));
    // A DP between a V X and its arc or circle fails.
    if (fCentrePending) return Fail(Numbered("Expected a DB or DC record (line %d)", fLine));
    AirspaceSegment s;
    s.type = SegmentType::Point;
    s.latitude = p->latitude;
    s.longitude = p->longitude;
    fCurrent.segments.push_back(s);
    // DP and DC reset the direction to '+', while DA and DB keep it, so one "V D=-" serves several
    // arcs in a row.
    fDirection = '+';
    return true;
  }

  bool Circle(std::string_view arg) {
    std::string_view r = WithoutComment(arg);
    const std::optional<double> value = TakeNumber(r);
    r = SkipBlanks(r);
    bool km = false;
    // Only "km" as the whole rest after blanks switches units. Worked example: "DC 2.5 km" gives
    // 2500 m, while "DC 2.5" gives 2.5 x kOpenAirNauticalMile.
    if (r.size() == 2 && Upper(r[0]) == 'K' && Upper(r[1]) == 'M') {
      km = true;
      r = {};
    }
    if (!value || !r.empty() || !(*value > 0) || *value > kMaxRadiusNm)
      return Fail(Numbered("Bad radius format on line %d", fLine));
    if (!fHaveCentre) return Fail(Numbered("Missing centre for DC record (line %d)", fLine));
    AirspaceSegment s;
    s.type = SegmentType::Circle;
    s.latitude = fCentre.latitude;
    s.longitude = fCentre.longitude;
    s.radius = km ? *value * 1000 : *value * kOpenAirNauticalMile;
    fCurrent.segments.push_back(s);
    fCentrePending = false;
    fDirection = '+';
    return true;
  }

  bool Arc(std::string_view arg, bool betweenPoints) {
    AirspaceSegment s;
    std::string_view r = arg;
    if (betweenPoints) {
      const std::optional<Position> a = TakePosition(r, true);
      // DB needs two positions with a ',' after the first. The second may be followed only by
      // blanks or a comment.
      const std::optional<Position> b = a ? TakePosition(r, false) : std::nullopt;
      if (!b) return Fail(Numbered("Bad arc position format on line %d", fLine));
      s.type = SegmentType::ArcPoints;
      s.startLatitude = a->latitude;
      s.startLongitude = a->longitude;
      s.endLatitude = b->latitude;
      s.endLongitude = b->longitude;
    } else {
      r = WithoutComment(r);
      double values[3];
      for (int i = 0; i < 3; ++i) {
        r = SkipBlanks(r);
        // "," separates the values here: decimals only with ".".
        const std::optional<double> v = TakeNumber(r, false);
        r = SkipBlanks(r);
        // The first two values must be followed by ',' and the last by nothing. So "DA 2, 0, 90"
        // passes and "DA 2, 0, 90 x" fails.
        const bool separator = i < 2 ? (!r.empty() && r.front() == ',') : r.empty();
        if (!v || !separator) return Fail(Numbered("Bad arc position format on line %d", fLine));
        if (i < 2) r.remove_prefix(1);
        values[i] = *v;
      }
      // TakeNumber reads no sign, so the bearings lie in 0..360.
      if (!(values[0] > 0) || values[0] > kMaxRadiusNm || values[1] > 360 || values[2] > 360)
        return Fail(Numbered("Bad arc position format on line %d", fLine));
      s.type = SegmentType::ArcBearings;
      s.radius = values[0] * kOpenAirNauticalMile;
      s.startBearing = values[1];
      s.endBearing = values[2];
    }
    // The centre check comes after the format checks, so a malformed line reports its format error
    // first.
    if (!fHaveCentre) return Fail(Numbered("Missing centre for DB record (line %d)", fLine));
    s.latitude = fCentre.latitude;
    s.longitude = fCentre.longitude;
    s.direction = fDirection;
    fCurrent.segments.push_back(s);
    fCentrePending = false;
    return true;
  }

  Airspaces& fOut;
  std::string& fError;
  const OpenAirNotice& fNotice;
  // Cleared once notice returns false.
  bool fNotify = true;
  std::string fStarter;  // "AC" or "AN", whichever came first
  Airspace fCurrent;
  bool fOpen = false;
  bool fTerrain = false;
  int fLine = 0, fStartLine = 0, fCentreLine = 0;
  char fDirection = '+';
  Position fCentre;
  // fHaveCentre means a V X was seen at some time. fCentrePending means that V X has not yet been
  // used by a DA, DB or DC.
  bool fHaveCentre = false, fCentrePending = false;
};

void Append(std::string& text, const char* pattern, auto... values) {
  char buffer[160];
  // Output longer than 159 characters is cut.
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  text += buffer;
}

std::string PositionText(double latitude, double longitude) {
  return OpenAirAngle(latitude, true) + "  " + OpenAirAngle(longitude, false);
}

}  // namespace

int ParseOpenAirText(std::string_view text, Airspaces& out, std::string& error,
                     const OpenAirNotice& notice) {
  Airspaces read;
  try {
    Reader reader(read, error, notice);
    int line = 0;
    std::size_t start = 0;
    // Lines end at CR, LF or CR LF, and a CR LF pair counts as one break. Lines are numbered from
    // 1, and a final line without a break is still read.
    while (start < text.size()) {
      std::size_t end = start;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      if (!reader.Line(text.substr(start, end - start), ++line)) return -1;
      if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
      start = end + 1;
    }
    if (!reader.End(line)) return -1;
    // out is touched only after the whole text has parsed, so on any error it keeps its previous
    // contents. Because the reserve sits inside the try, a failed allocation there is reported
    // too.
    out.reserve(out.size() + read.size());
  } catch (const std::bad_alloc&) {
    error = "Memory allocation error";
    return -1;
  }
  for (Airspace& a : read) out.push_back(std::move(a));
  // Gives the number of airspaces added, not the size of out.
  return static_cast<int>(read.size());
}

int ParseOpenAir(std::string_view text, Airspaces& out, const OpenAirNotice& notice) {
  std::string error;
  const int count = ParseOpenAirText(text, out, error, notice);
  if (count < 0) ShowErrorBox("Parsing CTR buffer", error);
  return count;
}

std::string DyNoticeText(int line) {
  return Numbered("CTR at line %d:  DY record (not implemented)", line);
}

std::string OpenAirAngle(double degrees, bool latitude) {
  // Rounds to whole seconds first. Worked example: 47.51 gives 171036 s and "47:30:36 N".
  const long long total = std::llround(std::fabs(degrees) * 3600);
  // A negative value that rounds to 0 s is written with N or E.
  const char hemisphere =
      latitude ? (degrees < 0 && total ? 'S' : 'N') : (degrees < 0 && total ? 'W' : 'E');
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld %c", total / 3600, total / 60 % 60,
                total % 60, hemisphere);
  return text;
}

std::string WriteOpenAir(const Airspaces& airspaces, bool arcs, bool comments, int accuracy,
                         bool all) {
  std::string text;
  bool first = true;
  for (std::size_t n = 0; n < airspaces.size(); ++n) {
    const Airspace& a = airspaces[n];
    if (!all && !a.selected) continue;
    // A blank line separates airspaces.
    if (!first) text += "\r\n";
    first = false;
    if (comments) text += "*Airspace category\r\n";
    text += "AC " + a.classText + "\r\n";
    if (comments) text += "*Airspace name\r\n";
    text += "AN " + a.name + "\r\n";
    if (comments) text += "*Airspace floor (Remark)\r\n";
    text += "AL " + a.floorText + "\r\n";
    if (comments) text += "*Airspace ceiling\r\n";
    text += "AH " + a.ceilingText + "\r\n";
    if (comments)
      text +=
          "*Use records V, DP, DA, DB or DC\r\n"
          "*Pos. formats: DD.dd... or DD:MM.mm... or DD:MM:SS\r\n";
    // When arcs is false, curves are written as chord points. An airspace that gives fewer than 2
    // points falls back to its segments.
    if (!arcs) {
      Waypoints points;
      if (AirspaceToPoints(a, static_cast<int>(n), accuracy, 1, points) >= 2) {
        for (const WaypointRecord& p : points)
          text += "DP " +
                  PositionText(SemicirclesToRadians(p.latitude) / kDegree,
                               SemicirclesToRadians(p.longitude) / kDegree) +
                  "\r\n";
        continue;
      }
    }
    for (const AirspaceSegment& s : a.segments) {
      switch (s.type) {
        case SegmentType::Point:
          text += "DP " + PositionText(s.latitude, s.longitude) + "\r\n";
          break;
        case SegmentType::Circle:
          text += "V X=" + PositionText(s.latitude, s.longitude) + "\r\n";
          text += "DC " + platform::FormatFixed(s.radius / kOpenAirNauticalMile, 4) + "\r\n";
          break;
        case SegmentType::ArcPoints:
          // Arcs write V D before V X, so the direction is in force when the DA or DB is read
          // back. Reading a DP or DC resets the direction to '+', which is why circles write no V
          // D.
          Append(text, "V D=%c\r\n", s.direction);
          text += "V X=" + PositionText(s.latitude, s.longitude) + "\r\n";
          text += "DB " + PositionText(s.startLatitude, s.startLongitude) + ",  " +
                  PositionText(s.endLatitude, s.endLongitude) + "\r\n";
          break;
        case SegmentType::ArcBearings:
          Append(text, "V D=%c\r\n", s.direction);
          text += "V X=" + PositionText(s.latitude, s.longitude) + "\r\n";
          text += "DA " + platform::FormatFixed(s.radius / kOpenAirNauticalMile, 4) + ", " +
                  platform::FormatFixed(s.startBearing, 2) + ", " +
                  platform::FormatFixed(s.endBearing, 2) + "\r\n";
          break;
      }
    }
  }
  return text;
}
