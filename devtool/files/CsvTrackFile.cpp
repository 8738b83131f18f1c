#include "devtool/files/CsvTrackFile.h"

#include "devtool/analysis/Ellipsoid.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/core/StatusText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kWriteCaption = "Save CSV track log file";
constexpr const char* kReadCaption = "Read CSV track log file";
constexpr std::size_t kHeadingScan = 200;
constexpr std::size_t kFieldsMax = 20;

// ---- Writing ----

// The point of the log window seconds before point i: the leg (k - 1, k) that crosses that
// instant, and the part of the leg from k - 1 to it (0..1). At or before the first point: k = 0.
struct WindowStart {
  std::size_t k = 0;
  double part = 0;
};

WindowStart FindWindowStart(std::span<const TrackPointRecord> points, std::size_t i, int window) {
  const std::int64_t start = std::int64_t{points[i].time} - window;
  std::size_t k = i;
  while (k > 0 && std::int64_t{points[k - 1].time} > start)
    --k;
  if (k == 0) return {};
  const std::int64_t t0 = points[k - 1].time, t1 = points[k].time;
  // t0 <= start < t1 here.
  return {k, t1 > t0 ? double(start - t0) / double(t1 - t0) : 1.0};
}

double Lerp(double a, double b, double part) {
  return a + (b - a) * part;
}

// cumulative[i]: the distance [m] along the log from the first point to point i.
double SpeedKmh(std::span<const TrackPointRecord> points, std::span<const double> cumulative,
                std::size_t i, int window) {
  const WindowStart from = FindWindowStart(points, i, window);
  double metres = cumulative[i] - cumulative[from.k];
  if (from.k > 0) metres += (1 - from.part) * (cumulative[from.k] - cumulative[from.k - 1]);
  return metres * 3.6 / window;
}

double Altitude(const TrackPointRecord& p, bool pressure) {
  return pressure ? double(p.pressureAltitude) : p.gpsAltitude / 10.0;
}

double ClimbMs(std::span<const TrackPointRecord> points, std::size_t i, int window, bool pressure) {
  const WindowStart from = FindWindowStart(points, i, window);
  const double before = from.k == 0 ? Altitude(points[0], pressure)
                                    : Lerp(Altitude(points[from.k - 1], pressure),
                                           Altitude(points[from.k], pressure), from.part);
  return (Altitude(points[i], pressure) - before) / window;
}

// The bearing from the window's start to point i, or previous when they are under 10 m apart.
int Bearing(std::span<const TrackPointRecord> points, std::size_t i, int window, bool parts400,
            int previous) {
  const WindowStart from = FindWindowStart(points, i, window);
  const double meridian = SemicirclesToRadians(points[i].longitude);
  auto project = [&](const TrackPointRecord& p) {
    return TransverseMercator(SemicirclesToRadians(p.latitude), SemicirclesToRadians(p.longitude),
                              meridian);
  };
  PlanePoint earlier = project(points[0]);
  if (from.k > 0) {
    const PlanePoint a = project(points[from.k - 1]), b = project(points[from.k]);
    earlier = {Lerp(a.x, b.x, from.part), Lerp(a.y, b.y, from.part)};
  }
  const PlanePoint now = project(points[i]);
  const double dx = now.x - earlier.x, dy = now.y - earlier.y;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r < 10) return previous;
  const double factor = parts400 ? 63.6619772 : 57.2957795;
  const double a = std::asin(dy / r) * factor;
  const double quarter = parts400 ? 100 : 90;
  const int bearing = static_cast<int>(dx < 0 ? 3 * quarter + a : quarter - a);
  const int last = parts400 ? 399 : 359;
  return bearing < 0 || bearing > last ? 0 : bearing;
}

void AppendAltitude(std::string& out, std::int32_t decimetres) {
  const std::int64_t dm = decimetres;
  if (dm < 0)
    AppendFormat(out, ",-%lld", static_cast<long long>((5 - dm) / 10));
  else
    AppendFormat(out, ",%lld", static_cast<long long>((dm + 5) / 10));
}

// ---- Reading ----

// The line with its blanks collapsed: none at the ends, runs become one.
std::string CollapseBlanks(std::string_view line) {
  std::string out;
  bool blank = false;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Splits a collapsed line into at most kFieldsMax fields; an empty one is absent. False for a
// quote inside an unquoted field or an open quote.
bool SplitFields(std::string_view line, char separator,
                 std::vector<std::optional<std::string>>& fields) {
  fields.clear();
  std::size_t at = 0;
  while (fields.size() < kFieldsMax) {
    std::string field;
    if (at < line.size() && line[at] == ' ') ++at;  // the blank after a separator
    if (at < line.size() && line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string_view::npos) return false;
      field = std::string(line.substr(at + 1, close - at - 1));
      at = line.find(separator, close + 1);
    } else {
      const std::size_t end = line.find(separator, at);
      field = std::string(line.substr(at, end == std::string_view::npos ? end : end - at));
      if (field.ends_with(' ')) field.pop_back();
      if (field.find('"') != std::string::npos) return false;
      at = end;
    }
    if (field.empty())
      fields.emplace_back();
    else
      fields.emplace_back(std::move(field));
    if (at == std::string_view::npos) break;
    ++at;
  }
  return true;
}

struct CsvHeading {
  int time = -1, latitude = -1, longitude = -1, gps = -1, pressure = -1;
  int clock = -1;  // a "Time" column beside a time column headed "Date" (date and time apart)
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool FindColumns(std::string_view heading, char separator, CsvHeading& columns) {
  std::vector<std::optional<std::string>> fields;
  if (!SplitFields(CollapseBlanks(heading.substr(0, kHeadingScan)), separator, fields))
    return false;
  CsvHeading found;
  auto take = [](int& column, int index, const std::string& name,
                 std::initializer_list<const char*> keys) {
    if (column >= 0) return;
    for (const char* key : keys)
      if (name.find(key) != std::string::npos) {
        column = index;
        return;
      }
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i]) continue;
    const std::string name = Upper(*fields[i]);
    const int index = static_cast<int>(i);
    take(found.time, index, name, {"TIME", "DATE"});
    take(found.latitude, index, name, {"LATITUDE"});
    take(found.longitude, index, name, {"LONGITUDE"});
    take(found.gps, index, name, {"H-GPS", "ALTITUDE", "HEIGHT"});
    take(found.pressure, index, name, {"H-BARO"});
  }
  if (found.time < 0 || found.latitude < 0 || found.longitude < 0) return false;
  // Tables that keep the date and the time of day in two columns ("Date", "Time").
  if (fields[std::size_t(found.time)] && Upper(*fields[std::size_t(found.time)]) == "DATE")
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] && Upper(*fields[i]) == "TIME") found.clock = static_cast<int>(i);
  const std::array<int, 4> distinct = {found.time, found.latitude, found.longitude, found.gps};
  for (std::size_t a = 0; a < distinct.size(); ++a)
    for (std::size_t b = a + 1; b < distinct.size(); ++b)
      if (distinct[a] >= 0 && distinct[a] == distinct[b]) return false;
  columns = found;
  return true;
}

const std::optional<std::string>* Field(const std::vector<std::optional<std::string>>& fields,
                                        int column) {
  static const std::optional<std::string> kAbsent;
  return column >= 0 && std::size_t(column) < fields.size() ? &fields[std::size_t(column)]
                                                            : &kAbsent;
}

}  // namespace

CsvColumns CsvColumnsFromSettings() {
  CsvColumns c;
  c.absTime = SettingNumber(Setting::CsvAbsTime) != 0;
  c.relTime = SettingNumber(Setting::CsvRelTime) != 0;
  c.relDist = SettingNumber(Setting::CsvRelDist) != 0;
  c.accDist = SettingNumber(Setting::CsvAccDist) != 0;
  c.bearingWindow = static_cast<int>(SettingNumber(Setting::CsvBearing));
  c.bearing400 = SettingNumber(Setting::Csv400deg) != 0;
  c.speedWindow = static_cast<int>(SettingNumber(Setting::CsvSpeed));
  c.varioWindow = static_cast<int>(SettingNumber(Setting::CsvVario));
  return c;
}

void StoreCsvColumns(const CsvColumns& c) {
  SetSettingNumber(Setting::CsvAbsTime, c.absTime);
  SetSettingNumber(Setting::CsvRelTime, c.relTime);
  SetSettingNumber(Setting::CsvRelDist, c.relDist);
  SetSettingNumber(Setting::CsvAccDist, c.accDist);
  SetSettingNumber(Setting::CsvBearing, static_cast<std::uint32_t>(c.bearingWindow));
  SetSettingNumber(Setting::Csv400deg, c.bearing400);
  SetSettingNumber(Setting::CsvSpeed, static_cast<std::uint32_t>(c.speedWindow));
  SetSettingNumber(Setting::CsvVario, static_cast<std::uint32_t>(c.varioWindow));
}

std::string BuildCsvTrackText(std::span<const TrackPointRecord> points, const CsvColumns& c) {
  std::string out;
  out.reserve(20000 + points.size() * 64);
  out += "Date/time,Latitude,Longitude,H-GPS,H-Baro";
  if (c.absTime) out += ",AbsTime";
  if (c.relTime) out += ",RelTime";
  if (c.relDist) out += ",RelDist";
  if (c.accDist) out += ",AccDist";
  if (c.bearingWindow > 0) out += ",Bearing";
  if (c.speedWindow > 0) out += ",Speed";
  if (c.varioWindow > 0) out += ",Vario";
  out += "\r\n";
  bool pressure = false;
  for (const TrackPointRecord& p : points)
    pressure = pressure || p.pressureAltitude != 0;

  std::vector<double> cumulative(points.size(), 0.0);
  if (c.accDist || c.speedWindow > 0)
    for (std::size_t i = 1; i < points.size(); ++i)
      cumulative[i] = cumulative[i - 1] + EllipsoidDistance(points[i - 1], points[i]);
  int bearing = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord& p = points[i];
    const CalendarTime t = GpsTimeToCalendar(p.time);
    AppendFormat(out, "%d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour, t.minute,
                 t.second, p.timeFraction % 1000);
    out += ',' + Degrees6(p.latitude) + ',' + Degrees6(p.longitude);
    AppendAltitude(out, p.gpsAltitude);
    AppendFormat(out, ",%d", p.pressureAltitude);
    if (c.absTime)
      AppendFormat(out, ",%d/%d/%d  %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                   t.second);
    if (c.relTime) {
      const std::int64_t s = std::int64_t{p.time} - points[0].time;
      const std::int64_t a = s < 0 ? -s : s;
      AppendFormat(out, ",%s%d:%02d:%02d", s < 0 ? "-" : "", int(a / 3600), int(a / 60 % 60),
                   int(a % 60));
    }
    if (c.relDist) out += ',' + FormatFixed(i ? EllipsoidDistance(points[0], p) / 1000 : 0, 3);
    if (c.accDist) out += ',' + FormatFixed(cumulative[i] / 1000, 3);
    if (c.bearingWindow > 0) {
      if (i > 0) bearing = Bearing(points, i, c.bearingWindow, c.bearing400, bearing);
      AppendFormat(out, ",%d", bearing);
    }
    if (c.speedWindow > 0)
      out += ',' + FormatFixed(i ? SpeedKmh(points, cumulative, i, c.speedWindow) : 0, 1);
    if (c.varioWindow > 0)
      out += ',' + FormatFixed(i ? ClimbMs(points, i, c.varioWindow, pressure) : 0, 1);
    out += "\r\n";
  }
  return out;
}

int WriteCsvTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points, const CsvColumns& columns) {
  return WriteFileOrReport(path, BuildCsvTrackText(points, columns), creation, kWriteCaption);
}

int ParseCsvTrackText(std::string_view text, TrackFileResult& result, std::string& error) {
  text = WithoutEndOfFileMark(text);
  std::size_t at = 0;
  int number = 0;
  auto nextLine = [&](std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    at = end + 1;
    ++number;
    return true;
  };
  std::string_view heading;
  CsvHeading columns;
  char separator = ',';
  if (!nextLine(heading) ||
      (!FindColumns(heading, ',', columns) && !FindColumns(heading, separator = ';', columns))) {
    error = "Could not determine items from header";
    return -1;
  }
  auto fail = [&](const char* pattern) {
    error = FormatPercent(pattern, number);
    return -1;
  };
  TrackFileResult read;
  read.utc = true;
  read.pressureAltitude = columns.pressure >= 0;
  std::vector<std::optional<std::string>> fields;
  for (std::string_view raw; nextLine(raw);) {
    const std::string line = CollapseBlanks(raw);
    if (line.empty()) continue;
    if (!SplitFields(line, separator, fields)) return fail("Error parsing line %");
    TrackPointRecord p;
    const auto* time = Field(fields, columns.time);
    bool utc = false;
    if (!*time) return fail("Error decoding time on line %");
    std::string timeText = **time;
    if (columns.clock >= 0) {
      // "2024/07/07" and "12:00:01" make "2024-07-07T12:00:01".
      const auto* clock = Field(fields, columns.clock);
      if (!*clock) return fail("Error decoding time on line %");
      for (char& c : timeText)
        if (c == '/') c = '-';
      timeText += 'T' + **clock;
    }
    if (!ParseIsoTime(timeText, p.time, utc)) return fail("Error decoding time on line %");
    read.utc = read.utc && utc;
    double degrees = 0;
    const auto* latitude = Field(fields, columns.latitude);
    if (!*latitude || !ParseDecimal(**latitude, degrees))
      return fail("Error decoding latitude on line %");
    if (!(degrees > -90 && degrees < 90)) return fail("Latitude out of range on line %");
    p.latitude = DegreesToSemicircles(degrees);
    const auto* longitude = Field(fields, columns.longitude);
    if (!*longitude || !ParseDecimal(**longitude, degrees))
      return fail("Error decoding longitude on line %");
    if (!(degrees > -180 && degrees < 180)) return fail("Longitude out of range on line %");
    p.longitude = DegreesToSemicircles(degrees);
    double metres = 0;
    if (const auto* gps = Field(fields, columns.gps); *gps) {
      if (!ParseDecimal(**gps, metres) || std::fabs(metres) > 1e8)
        return fail("Bad GPS height data on line %");
      p.gpsAltitude = static_cast<std::int32_t>(std::lround(metres * 10));
    }
    if (const auto* baro = Field(fields, columns.pressure); *baro) {
      if (!ParseDecimal(**baro, metres) || std::fabs(metres) > 1e9)
        return fail("Bad pressure height data on line %");
      p.pressureAltitude = static_cast<std::int32_t>(std::lround(metres));
    }
    if (read.points.empty()) p.flags = kPointNewSegment;
    if (AppendTrackPoint(read.points, p) < 0) {
      error = "Memory allocation error";
      return -1;
    }
  }
  if (read.points.empty()) read.utc = false;
  result = std::move(read);
  return static_cast<int>(result.points.size());
}

int ReadCsvTrack(std::string_view text, TrackFileResult& result) {
  TrackFileResult read;
  std::string error;
  const int count = ParseCsvTrackText(text, read, error);
  if (count < 0) {
    ShowErrorBox(kReadCaption, error);
    return 0;
  }
  if (count > 0) result = std::move(read);
  return count;
}

CsvParameterFields CsvParameterFieldsOf(const CsvColumns& c) {
  auto window = [](int seconds) { return seconds > 0 ? std::to_string(seconds) : std::string(); };
  return {c.absTime,
          c.relTime,
          c.relDist,
          c.accDist,
          window(c.speedWindow),
          window(c.varioWindow),
          window(c.bearingWindow),
          c.bearing400};
}

namespace {

// Whole seconds with blanks around; empty (or only blanks) is 0.
bool ParseWindow(std::string_view text, int& seconds) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    seconds = 0;
    return true;
  }
  const std::size_t last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  if (text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  seconds = value;
  return true;
}

}  // namespace

int CheckCsvParameterFields(const CsvParameterFields& f, CsvColumns& columns, std::string& error) {
  CsvColumns c;
  c.absTime = f.absTime;
  c.relTime = f.relTime;
  c.relDist = f.relDist;
  c.accDist = f.accDist;
  c.bearing400 = f.bearing400;
  if (!ParseWindow(f.bearing, c.bearingWindow)) {
    error = "Bad bearing input";
    return -1;
  }
  if (!ParseWindow(f.speed, c.speedWindow)) {
    error = "Bad speed input";
    return -1;
  }
  if (!ParseWindow(f.vario, c.varioWindow)) {
    error = "Bad vario input";
    return -1;
  }
  columns = c;
  return 0;
}

int EditCsvParameters(ICsvParametersDialog& dialog) {
  const std::optional<CsvParameterFields> typed =
      dialog.Ask(CsvParameterFieldsOf(CsvColumnsFromSettings()));
  if (!typed) return -1;
  CsvColumns columns;
  std::string error;
  if (CheckCsvParameterFields(*typed, columns, error) < 0) {
    ShowErrorBox("Check csv parameters", error);
    return -1;
  }
  StoreCsvColumns(columns);
  return 0;
}
