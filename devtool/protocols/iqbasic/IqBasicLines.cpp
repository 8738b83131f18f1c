#include "devtool/protocols/iqbasic/IqBasicLines.h"

#include "devtool/core/DigitText.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iqbasic {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t at = line.find(';');
    fields.push_back(Trim(line.substr(0, at)));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + 1);
  }
}

// Decimal digits only, at most 9 of them.
bool Number(std::string_view s, int& value) {
  if (s.empty() || s.size() > 9) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "a<sep>b<sep>c" of numbers.
bool Triple(std::string_view s, char separator, int (&v)[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t at = i < 2 ? s.find(separator) : s.size();
    if (at == std::string_view::npos || !Number(Trim(s.substr(0, at)), v[i])) return false;
    s.remove_prefix(i < 2 ? at + 1 : at);
  }
  return true;
}

// "<N|S>  dd'mm.mmm" (any blanks after the letter) as thousandths of a minute, signed.
bool Angle(std::string_view field, char positive, char negative, int maxDegrees, long long& value) {
  if (field.empty() || (field[0] != positive && field[0] != negative)) return false;
  const bool minus = field[0] == negative;
  field = Trim(field.substr(1));
  const std::size_t tick = field.find('\'');
  const std::size_t dot = field.find('.');
  if (tick == std::string_view::npos || dot == std::string_view::npos || dot < tick) return false;
  int degrees, minutes, thousandths;
  if (!Number(field.substr(0, tick), degrees) ||
      !Number(field.substr(tick + 1, dot - tick - 1), minutes) || field.size() - dot - 1 != 3 ||
      !Number(field.substr(dot + 1), thousandths))
    return false;
  if (degrees > maxDegrees || minutes > 59 || (degrees == maxDegrees && (minutes || thousandths)))
    return false;
  value = (static_cast<long long>(degrees) * 60 + minutes) * 1000 + thousandths;
  if (minus) value = -value;
  return true;
}

// Thousandths of a minute as semicircles.
std::int32_t MilliMinutes(long long value) {
  return DegreesToSemicircles(static_cast<double>(value) / 60000.0);
}

}  // namespace

std::string TrackRequest(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "ACT_21_%02X\r\n", index & 0xFF);
  return text;
}

std::optional<std::uint32_t> ParameterValue(std::string_view line, int parameter) {
  char head[8];
  std::snprintf(head, sizeof head, "RPA_%02X_", parameter);
  line = Trim(line);
  if (line.substr(0, 7) != head) return std::nullopt;
  const std::string_view hex = line.substr(7);
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    value |= static_cast<std::uint32_t>(high * 16 + low) << (4 * i);
  }
  return value;
}

std::string ModelName(int type) {
  return type == 0 ? "IQ-BASIC" : "6015";
}

std::string ProductLine(const Product& p) {
  char text[80];
  std::snprintf(text, sizeof text, "%s, SW %d.%d.%02d, S/N %u", ModelName(p.type).c_str(),
                p.version / 1000, p.version / 100 % 10, p.version % 100, p.serial);
  return text;
}

bool ParseTrackListLine(std::string_view line, ListedLine& track) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() < 5) return false;
  int index, date[3], time[3], duration[3];
  if (!Number(f[0], index) || index > 254) return false;
  if (!Triple(f[1], '.', date) || !Triple(f[2], ':', time) || !Triple(f[4], ':', duration))
    return false;
  if (date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31 || time[0] > 23 || time[1] > 59 ||
      time[2] > 59 || duration[1] > 59 || duration[2] > 59 || date[0] > 99)
    return false;
  track.index = index;
  track.start = CalendarToGpsTime(
      MakeCalendarTime(2000 + date[0], date[1], date[2], time[0], time[1], time[2]));
  track.duration = static_cast<std::uint32_t>(duration[0] * 3600 + duration[1] * 60 + duration[2]);
  return true;
}

int ParseWaypointLine(std::string_view line, WaypointRecord& w) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() < 4) return 5;
  if (f[0].empty()) return 1;
  long long lat, lon;
  if (!Angle(f[1], 'N', 'S', 89, lat)) return 2;
  if (!Angle(f[2], 'E', 'W', 180, lon)) return 3;
  std::string_view altitude = f[3];
  const bool minus = !altitude.empty() && altitude.front() == '-';
  if (minus) altitude.remove_prefix(1);
  int metres;
  if (!Number(altitude, metres) || metres > 99999) return 4;
  w = WaypointRecord();
  w.latitude = MilliMinutes(lat);
  w.longitude = MilliMinutes(lon);
  w.altitude = minus ? -metres : metres;
  w.comment = std::string(f[0].substr(0, kWaypointCommentMax));
  w.identifier = std::string(f[0].substr(0, std::min(f[0].find(' '), kWaypointIdMax)));
  return 0;
}

std::string WaypointUploadLine(const WaypointRecord& w) {
  std::string name = SentenceFieldText(w.comment.empty() ? w.identifier : w.comment, ";'");
  name.resize(16, ' ');
  const long long lat = std::llround(std::fabs(SemicirclesToDegrees(w.latitude)) * 60000);
  const long long lon = std::llround(std::fabs(SemicirclesToDegrees(w.longitude)) * 60000);
  char text[96];
  std::snprintf(text, sizeof text,
                "%s;%c  %02lld'%02lld.%03lld;%c %03lld'%02lld.%03lld;%6d;   400\r\n", name.c_str(),
                w.latitude < 0 ? 'S' : 'N', lat / 60000, lat / 1000 % 60, lat % 1000,
                w.longitude < 0 ? 'W' : 'E', lon / 60000, lon / 1000 % 60, lon % 1000,
                std::clamp(w.altitude, -99999, 999999));
  return text;
}

bool UploadAccepted(std::string_view answer) {
  answer = Trim(answer);
  return answer == "Done" || answer == "already exist";
}

}  // namespace iqbasic
