#include "devtool/protocols/magellan/MagellanSentences.h"

#include "devtool/core/DigitText.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/files/MagellanTrackFile.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/protocols/SentenceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace magellan {

namespace {

constexpr std::size_t kSentenceLimit = 100;

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits)
    value = value * 10 + (c - '0');
  return value;
}

bool Hemisphere(std::string_view text, char positive, char negative, double& value) {
  if (text.size() != 1 || (text[0] != positive && text[0] != negative)) return false;
  if (text[0] == negative) value = -value;
  return true;
}

// Degrees and minutes with three decimals: "%04d.%03d" for latitude (dd mm), "%05d.%03d" for
// longitude (ddd mm).
std::string DegreesMinutes(std::int32_t semicircles, bool latitude, char& hemisphere) {
  const double degrees = SemicirclesToDegrees(semicircles);
  hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  const long thousandths = std::lround(std::fabs(degrees) * 60000.0);  // of a minute
  const long whole = thousandths / 60000, minuteThousandths = thousandths % 60000;
  char text[24];
  std::snprintf(text, sizeof text, latitude ? "%04ld.%03ld" : "%05ld.%03ld",
                whole * 100 + minuteThousandths / 1000, minuteThousandths % 1000);
  return text;
}

}  // namespace

int SentenceCollector::Put(char c) {
  if (c == '$') {  // a new sentence, whatever came before
    fState = State::Body;
    fBody.clear();
    fSum = 0;
    return 0;
  }
  switch (fState) {
    case State::Idle:
      return 0;
    case State::Body:
      if (c == '*') {
        fState = State::High;
      } else if (fBody.size() >= kSentenceLimit) {
        fState = State::Idle;
      } else {
        fBody += c;
        fSum ^= static_cast<unsigned char>(c);
      }
      return 0;
    case State::High:
    case State::Low: {
      const int digit = HexDigit(c);
      if (digit < 0) {
        fState = State::Idle;
        return kBadChecksumDigit;
      }
      fSum ^= fState == State::High ? digit << 4 : digit;
      fState = fState == State::High ? State::Low : State::Cr;
      return 0;
    }
    case State::Cr:
      fState = c == '\r' && fSum == 0 ? State::Lf : State::Idle;
      return fState == State::Lf ? 0 : kBadChecksumOrCr;
    case State::Lf:
      fState = State::Idle;
      return c == '\n' ? 1 : kMissingLf;
  }
  return 0;
}

bool DecodeVersion(std::string_view body, Product& product) {
  const std::vector<std::string_view> f = SplitSentenceFields(body);
  if (f.size() < 4 || f[0] != "PMGNVER" || !Digits(f[1])) return false;
  double version = 0;
  if (!ParseDecimal(f[2], version) || version < 0 || version > 1e6) return false;
  product.model = Number(f[1].substr(0, 6));
  product.version = static_cast<int>(std::lround(version * 100));
  product.text = std::string(f[3]);
  return true;
}

int DecodeTrackPoint(std::string_view body, TrackPointRecord& point, bool& valid) {
  const std::vector<std::string_view> f = SplitSentenceFields(body);
  if (f.empty() || f[0] != "PMGNTRK") return 1;
  const auto field = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
  double latitude = 0, longitude = 0;
  if (!ParseDegreesMinutes(field(1), 2, 90, latitude)) return 1;
  if (!Hemisphere(field(2), 'N', 'S', latitude)) return 2;
  if (!ParseDegreesMinutes(field(3), 3, 180, longitude)) return 3;
  if (!Hemisphere(field(4), 'E', 'W', longitude)) return 4;
  std::int64_t altitude = 0;
  if (!ParseInteger(field(5), altitude) || std::llabs(altitude) > 1000000) return 5;
  std::int64_t decimetres = 0;
  if (field(6) == "M")
    decimetres = altitude * 10;
  else if (field(6) == "F")
    decimetres = std::llround(static_cast<double>(altitude) * 3.048);
  else
    return 6;
  const std::string_view time = field(7);
  const std::size_t dot = time.find('.');
  double seconds = 0;
  if (time.substr(0, dot).size() != 6 || !Digits(time.substr(0, dot)) ||
      (dot != std::string_view::npos && !Digits(time.substr(dot + 1))) ||
      !ParseDecimal(time.substr(4), seconds))
    return 7;
  const int hour = Number(time.substr(0, 2)), minute = Number(time.substr(2, 2));
  if (hour > 23 || minute > 59 || seconds >= 60) return 7;
  if (field(8) != "A" && field(8) != "V") return 8;
  const std::string_view date = field(10);
  if (date.size() != 6 || !Digits(date)) return 10;
  const GpsTime day = CalendarToGpsTime(MakeCalendarTime(
      2000 + Number(date.substr(4, 2)), Number(date.substr(2, 2)), Number(date.substr(0, 2))));
  if (day == 0) return 10;
  valid = field(8) == "A";
  point.latitude = DegreesToSemicircles(latitude);
  point.longitude = DegreesToSemicircles(longitude);
  point.gpsAltitude = static_cast<std::int32_t>(decimetres);
  point.pressureAltitude = 0;
  point.time = day + static_cast<GpsTime>(hour * 3600 + minute * 60 + std::lround(seconds));
  return 0;
}

bool DecodeWaypoint(std::string_view body, WaypointRecord& waypoint) {
  const std::vector<std::string_view> f = SplitSentenceFields(body);
  if (f.size() < 9 || f[0] != "PMGNWPL") return false;
  double latitude = 0, longitude = 0;
  std::int64_t altitude = 0;
  if (!ParseDegreesMinutes(f[1], 2, 90, latitude) || !Hemisphere(f[2], 'N', 'S', latitude) ||
      !ParseDegreesMinutes(f[3], 3, 180, longitude) || !Hemisphere(f[4], 'E', 'W', longitude) ||
      !ParseInteger(f[5], altitude) || std::llabs(altitude) > 1000000)
    return false;
  if (f[6] == "F")
    altitude = std::llround(static_cast<double>(altitude) * 0.3048);
  else if (f[6] != "M")
    return false;
  WaypointRecord w;
  if (!CheckWaypointId(f[7], true, w.identifier)) return false;
  w.comment = CleanWaypointComment(f[8]);
  w.latitude = DegreesToSemicircles(latitude);
  w.longitude = DegreesToSemicircles(longitude);
  w.altitude = static_cast<std::int32_t>(altitude);
  waypoint = std::move(w);
  return true;
}

std::string WaypointSentence(const WaypointRecord& waypoint) {
  char north = 'N', east = 'E';
  const std::string latitude = DegreesMinutes(waypoint.latitude, true, north);
  const std::string longitude = DegreesMinutes(waypoint.longitude, false, east);
  char head[64];
  std::snprintf(head, sizeof head, "PMGNWPL,%s,%c,%s,%c,%04d,M,", latitude.c_str(), north,
                longitude.c_str(), east, std::clamp(waypoint.altitude, 0, 9999));
  return ChecksummedSentence(std::string(head) + SentenceFieldText(waypoint.identifier) + "," +
                             SentenceFieldText(waypoint.comment));
}

}  // namespace magellan
