#include "devtool/protocols/mlr/MlrSentences.h"

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mlr {

namespace {

constexpr std::size_t kFieldMax = 40;

std::string Field(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return std::string(text.substr(0, kFieldMax));
}

// "major.minor" as two whole numbers; false when the text has no leading number.
bool Version(std::string_view text, int& major, int& minor) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  const std::string a(text.substr(0, dot));
  const std::string b(dot == std::string_view::npos ? "" : text.substr(dot + 1));
  char* end = nullptr;
  const long m = std::strtol(a.c_str(), &end, 10);
  if (end == a.c_str() || m < 0 || m > 9999) return false;
  major = static_cast<int>(m);
  const long n = std::strtol(b.c_str(), &end, 10);
  minor = end == b.c_str() || n < 0 || n > 9999 ? 0 : static_cast<int>(n);
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Cuts the line end off.
std::string_view Line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

// "DDMM.mmm" or "DDDMM.mmm" with its hemisphere as degrees; nullopt when broken.
std::optional<double> Angle(std::string_view text, std::string_view hemisphere, char positive,
                            char negative, double limit) {
  if (text.empty() || hemisphere.size() != 1) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !(value >= 0)) return std::nullopt;
  const double degrees = std::floor(value / 100) + std::fmod(value, 100) / 60;
  if (degrees > limit) return std::nullopt;
  if (hemisphere[0] == positive) return degrees;
  if (hemisphere[0] == negative) return -degrees;
  return std::nullopt;
}

// The "%0*d.%03d,%c" field of an angle [deg]: whole degrees and minutes, thousandths of a minute.
std::string AngleText(double degrees, int degreeDigits, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  long thousandths = std::lround(std::fabs(degrees) * 60000.0);  // [1/1000 minute]
  const long whole = thousandths / 60000;
  thousandths -= whole * 60000;
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld%02ld.%03ld,%c", degreeDigits, whole, thousandths / 1000,
                thousandths % 1000, hemisphere);
  return text;
}

}  // namespace

std::string CheckField(std::string_view head) {
  unsigned sum = 0;
  for (char c : head)
    sum += static_cast<unsigned char>(c);
  char text[8];
  std::snprintf(text, sizeof text, "%04X", sum & 0xFFFFu);
  return text;
}

std::string PmlrCommand(std::string_view head) {
  return std::string(head) + CheckField(head) + "\r\n";
}

std::optional<std::string_view> SpeedCommand(std::uint32_t speed) {
  switch (speed) {
    case 115200:
      return "$PMLR,24,02,0103,039B\r\n";
    case 57600:
      return "$PMLR,24,02,0102,039A\r\n";
    case 38400:
      return "$PMLR,24,02,0101,0399\r\n";
    case 19200:
      return "$PMLR,24,02,0100,0398\r\n";
    case 4800:
      return "$PMLR,24,02,0110,0388\r\n";
    default:
      return std::nullopt;
  }
}

std::string RestartCommand(int point) {
  return PmlrCommand("$PMLR,59," + std::to_string(point) + ",");
}

std::string OwnerNameCommand(std::string_view name) {
  std::string safe = SentenceFieldText(name);
  if (safe.size() > kFieldMax) safe.resize(kFieldMax);
  return "$PMLR,IDGPS,01," + safe + ",       *00\r\n";
}

std::optional<ProductAnswer> ParseProductAnswer(std::string_view line) {
  line = Line(line);
  if (!StartsWith(line, "$PMLR,IDGPS,01,")) return std::nullopt;
  std::vector<std::string_view> fields;
  if (SplitChecksummedSentence(line, fields, 8) < 3) return std::nullopt;
  const auto field = [&](std::size_t i) {
    return i + 2 < fields.size() ? Field(fields[i + 2]) : std::string();
  };
  ProductAnswer answer;
  answer.product = field(1);
  answer.user = field(2);
  answer.name = field(3);
  if (!Version(field(4), answer.major, answer.minor)) answer.major = answer.minor = 0;
  answer.model = field(5);
  return answer;
}

Maker MakerOf(std::string_view product) {
  if (StartsWith(product, "DGIFLY ")) return Maker::Digifly;
  if (StartsWith(product, "CPILOT ")) return Maker::CPilot;
  if (StartsWith(product, "COMO")) return Maker::CoMo;
  return Maker::Mlr;
}

const char* MakerName(Maker maker) {
  switch (maker) {
    case Maker::Digifly:
      return "Digifly";
    case Maker::CoMo:
      return "CoMo";
    case Maker::CPilot:
      return "CPilot";
    case Maker::Mlr:
      break;
  }
  return "MLR";
}

std::string ProductLine(const ProductAnswer& answer) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %s SW%d.%02d", MakerName(MakerOf(answer.product)),
                answer.model.c_str(), answer.major, answer.minor);
  return text;
}

bool DeliversGpsTime(const ProductAnswer& answer) {
  if (!StartsWith(answer.product, "SP24")) return false;
  const int version = answer.major * 100 + answer.minor;
  return version <= 271 || version >= 990;
}

long ParsePointCount(std::string_view line) {
  line = Line(line);
  if (!StartsWith(line, "$PMLR,NUMTRACKPOINTS,")) return -1;
  std::vector<std::string_view> fields;
  if (SplitChecksummedSentence(line, fields, 4) < 3) return -2;
  const std::string number = Field(fields[2]);
  char* end = nullptr;
  const long count = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0' || count < 0 || count > 100000000) return -2;
  return count;
}

std::string WaypointSentence(const WaypointRecord& waypoint) {
  std::string id = SentenceFieldText(waypoint.identifier);
  if (id.size() > kWaypointIdMax) id.resize(kWaypointIdMax);
  const std::string body =
      "GPWPL," + AngleText(SemicirclesToDegrees(waypoint.latitude), 2, 'N', 'S') + "," +
      AngleText(SemicirclesToDegrees(waypoint.longitude), 3, 'E', 'W') + "," + id;
  return ChecksummedSentence(body, HexCase::Upper);
}

int ParseWaypointSentence(std::string_view line, WaypointRecord& waypoint, GpsTime now) {
  line = Line(line);
  if (!StartsWith(line, "$GPWPL,")) return 1;
  std::vector<std::string_view> fields;
  if (SplitChecksummedSentence(line, fields, 7) < 6) return 7;
  const std::optional<double> latitude = Angle(fields[1], fields[2], 'N', 'S', 90);
  const std::optional<double> longitude = Angle(fields[3], fields[4], 'E', 'W', 180);
  if (!latitude || !longitude) return 7;
  std::string_view text = fields[5];
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (text.empty()) return 6;
  std::string id;
  if (text.size() > kWaypointIdMax || !CheckWaypointId(text, false, id)) return 5;
  waypoint = WaypointRecord();
  waypoint.identifier = id;
  waypoint.latitude = DegreesToSemicircles(*latitude);
  waypoint.longitude = DegreesToSemicircles(*longitude);
  waypoint.time = now;
  return 0;
}

}  // namespace mlr
