#include "devtool/waypoints/PositionText.h"

#include "devtool/core/DigitText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kMinuteOfArc = 0.0002908882086657;  // [rad]
// Degree digits beyond these would only overflow; no valid text has that many.
constexpr int kWholeDigitsMax = 9;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A read position in a text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : fText(text) {}
  bool End() const { return fAt >= fText.size(); }
  char Peek() const { return End() ? '\0' : fText[fAt]; }
  void Skip() { ++fAt; }
  // Skips blanks; gives whether there were any.
  bool Blanks() {
    const std::size_t start = fAt;
    while (!End() && fText[fAt] == ' ')
      ++fAt;
    return fAt > start;
  }
  bool BlanksToEnd() {
    Blanks();
    return End();
  }
  // 1 to maxDigits digits as a whole number.
  bool Whole(std::int64_t& value, int maxDigits = kWholeDigitsMax) {
    value = 0;
    int digits = 0;
    while (!End() && IsDigit(fText[fAt])) {
      if (++digits > maxDigits) return false;
      value = value * 10 + (fText[fAt++] - '0');
    }
    return digits > 0;
  }
  // At a decimal separator ("." or ",", or only "." when comma is false): reads it and at least
  // one digit after it as the fraction.
  bool Fraction(double& fraction, bool comma = true) {
    const char c = Peek();
    if (!(c == '.' || (comma && c == ','))) return false;
    const std::size_t start = fAt;
    ++fAt;
    double scale = 0.1;
    fraction = 0;
    int digits = 0;
    while (!End() && IsDigit(fText[fAt])) {
      fraction += (fText[fAt++] - '0') * scale;
      scale *= 0.1;
      ++digits;
    }
    if (digits == 0) fAt = start;
    // A long run of nines must not add up to a whole unit.
    fraction = std::min(fraction, std::nextafter(1.0, 0.0));
    return digits > 0;
  }
  bool AtDecimalSeparator() const { return Peek() == '.' || Peek() == ','; }
  // Whether blanks followed by a digit stand here.
  bool BlanksThenDigit() const {
    std::size_t at = fAt;
    if (at >= fText.size() || fText[at] != ' ') return false;
    while (at < fText.size() && fText[at] == ' ')
      ++at;
    return at < fText.size() && IsDigit(fText[at]);
  }
  std::string_view Rest() const { return fText.substr(std::min(fAt, fText.size())); }

 private:
  std::string_view fText;
  std::size_t fAt = 0;
};

double Limit(Axis axis) {
  return axis == Axis::Latitude ? 90 : 180;
}

// Reads the number part common to the typed and the GEO forms: degrees, then a fraction or
// minutes (with a fraction or seconds with an optional fraction). With requireEnd the text must
// end (blanks allowed) after the number; a part is only taken when blanks and a digit follow.
std::optional<double> ReadAngle(Cursor& in, Axis axis, bool requireEnd) {
  std::int64_t degrees = 0;
  if (!in.Whole(degrees) || degrees >= Limit(axis)) return std::nullopt;
  double value = static_cast<double>(degrees);
  double fraction = 0;
  if (in.Fraction(fraction)) {
    value += fraction;
  } else if (in.AtDecimalSeparator()) {
    return std::nullopt;
  } else if (in.BlanksThenDigit()) {
    in.Blanks();
    std::int64_t minutes = 0;
    if (!in.Whole(minutes) || minutes >= 60) return std::nullopt;
    value += minutes / 60.0;
    if (in.Fraction(fraction)) {
      value += fraction / 60.0;
    } else if (in.AtDecimalSeparator()) {
      return std::nullopt;
    } else if (in.BlanksThenDigit()) {
      in.Blanks();
      std::int64_t seconds = 0;
      if (!in.Whole(seconds) || seconds >= 60) return std::nullopt;
      value += seconds / 3600.0;
      if (in.Fraction(fraction))
        value += fraction / 3600.0;
      else if (in.AtDecimalSeparator())
        return std::nullopt;
    }
  }
  if (requireEnd && !in.BlanksToEnd()) return std::nullopt;
  // The parts are below their limits, but their sum may round up to the limit itself.
  if (!(value < Limit(axis))) return std::nullopt;
  return value;
}

int Sign(char c, Axis axis) {
  const bool latitude = axis == Axis::Latitude;
  if (c == '+' || c == (latitude ? 'N' : 'E') || c == (latitude ? 'n' : 'e')) return 1;
  if (c == '-' || c == (latitude ? 'S' : 'W') || c == (latitude ? 's' : 'w')) return -1;
  return 0;
}

// "ddmm" digits and an optional fraction as minutes of arc; nothing when the minutes part is 60
// or more.
std::optional<double> DdmmMinutes(std::int64_t digits, double fraction) {
  const std::int64_t minutes = digits % 100;
  if (minutes >= 60) return std::nullopt;
  return static_cast<double>(digits - 40 * (digits / 100)) + fraction;
}

}  // namespace

std::optional<double> ParsePositionText(std::string_view text, Axis axis) {
  Cursor in(text);
  in.Blanks();
  int sign = 1;
  if (const int mark = Sign(in.Peek(), axis)) {
    sign = mark;
    in.Skip();
    in.Blanks();
  }
  const std::optional<double> degrees = ReadAngle(in, axis, true);
  if (!degrees) return std::nullopt;
  return sign * *degrees * kDegree;
}

std::optional<double> ParseHemisphereFirst(std::string_view text, Axis axis,
                                           std::string_view& rest) {
  Cursor in(text);
  in.Blanks();
  const char letter = in.Peek();
  const int sign = letter == '+' || letter == '-' ? 0 : Sign(letter, axis);
  if (sign == 0) return std::nullopt;
  in.Skip();
  in.Blanks();
  const std::optional<double> degrees = ReadAngle(in, axis, false);
  if (!degrees) return std::nullopt;
  rest = in.Rest();
  return sign * *degrees * kDegree;
}

std::optional<double> ParseDdmmWithLetter(std::string_view text, Axis axis) {
  Cursor in(text);
  in.Blanks();
  std::int64_t digits = 0;
  double fraction = 0;
  if (!in.Whole(digits) || digits >= Limit(axis) * 100 || !in.Fraction(fraction, false))
    return std::nullopt;
  const std::optional<double> minutes = DdmmMinutes(digits, fraction);
  if (minutes && !(*minutes < Limit(axis) * 60)) return std::nullopt;
  const char letter = in.Peek();
  const int sign = letter == '+' || letter == '-' ? 0 : Sign(letter, axis);
  if (!minutes || sign == 0) return std::nullopt;
  in.Skip();
  if (!in.BlanksToEnd()) return std::nullopt;
  return sign * *minutes * kMinuteOfArc;
}

std::optional<double> ParseNmeaAngle(std::string_view field) {
  Cursor in(field);
  std::int64_t digits = 0;
  double fraction = 0;
  if (!in.Whole(digits)) return std::nullopt;
  if (!in.End() && !in.Fraction(fraction, false)) return std::nullopt;
  if (!in.End()) return std::nullopt;
  const std::optional<double> minutes = DdmmMinutes(digits, fraction);
  if (!minutes) return std::nullopt;
  return *minutes * kMinuteOfArc;
}

std::optional<NmeaTime> ParseNmeaTime(std::string_view field) {
  if (field.size() < 6) return std::nullopt;
  for (int i = 0; i < 6; ++i)
    if (!IsDigit(field[i])) return std::nullopt;
  auto two = [&](int at) { return (field[at] - '0') * 10 + (field[at + 1] - '0'); };
  NmeaTime time;
  const int hours = two(0), minutes = two(2), seconds = two(4);
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  time.seconds = hours * 3600 + minutes * 60 + seconds;
  Cursor in(field.substr(6));
  if (!in.End() && (!in.Fraction(time.fraction, false) || !in.End())) return std::nullopt;
  return time;
}

int ParseSignedDecimal(std::string_view text, double& value) {
  Cursor in(text);
  if (in.BlanksToEnd()) return kDecimalBlank;
  int sign = 1;
  if (in.Peek() == '+' || in.Peek() == '-') {
    sign = in.Peek() == '-' ? -1 : 1;
    in.Skip();
  }
  std::int64_t whole = 0;
  int digits = 0, significant = 0;
  while (IsDigit(in.Peek())) {
    const int digit = in.Peek() - '0';
    ++digits;
    // Leading zeros are not significant.
    if ((significant > 0 || digit != 0) && ++significant > 9) return kDecimalOverflow;
    whole = whole * 10 + digit;
    in.Skip();
  }
  double fraction = 0;
  const bool hasFraction = in.Fraction(fraction);
  if ((digits == 0 && !hasFraction) || !in.BlanksToEnd()) return kDecimalTrailing;
  value = sign * (static_cast<double>(whole) + fraction);
  return 0;
}

int ParseUtmZone(std::string_view text, UtmZone& zone) {
  Cursor in(text);
  in.Blanks();
  std::int64_t number = 0;
  if (!in.Whole(number, 3)) return IsDigit(in.Peek()) ? kZoneOutOfRange : kZoneMissing;
  if (number < 1 || number > 60) return kZoneOutOfRange;
  in.Blanks();
  char band = in.Peek();
  if (band >= 'a' && band <= 'z') band = static_cast<char>(band - 'a' + 'A');
  if (band < 'B' || band > 'X' || band == 'I' || band == 'O') return kZoneBadBand;
  in.Skip();
  if (!in.BlanksToEnd()) return kZoneTrailing;
  zone.zone = static_cast<int>(number);
  zone.band = band;
  return 0;
}

std::int64_t SemicirclesToHundredths(std::int32_t semicircles) {
  const double value = semicircles * 0.030174851417541504;
  return static_cast<std::int64_t>(value < 0 ? value - 0.5 : value + 0.5);
}

std::string FormatPosition(std::int64_t hundredths, Axis axis) {
  const bool latitude = axis == Axis::Latitude;
  const char hemisphere = latitude ? (hundredths < 0 ? 'S' : 'N') : (hundredths < 0 ? 'W' : 'E');
  const std::int64_t h = hundredths < 0 ? -hundredths : hundredths;
  char text[48];
  std::snprintf(text, sizeof text,
                latitude ? "%c %02lld  %02lld  %02lld.%02lld" : "%c %03lld  %02lld  %02lld.%02lld",
                hemisphere, static_cast<long long>(h / 360000),
                static_cast<long long>(h / 6000 % 60), static_cast<long long>(h / 100 % 60),
                static_cast<long long>(h % 100));
  return text;
}

std::u16string FormatPositionWide(std::int64_t hundredths, Axis axis) {
  const std::string text = FormatPosition(hundredths, axis);
  return std::u16string(text.begin(), text.end());
}

std::string FormatPositionPrecise(double degrees, Axis axis) {
  const bool latitude = axis == Axis::Latitude;
  const char hemisphere = latitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
  // Hundred-thousandths of a second; rounding the whole value carries every part.
  const long long units = std::llround(std::fabs(degrees) * 3600.0 * 100000.0);
  const long long seconds = units / 100000;
  char text[48];
  std::snprintf(text, sizeof text,
                latitude ? "%c %02lld %02lld %02lld.%05lld" : "%c %03lld %02lld %02lld.%05lld",
                hemisphere, seconds / 3600, seconds / 60 % 60, seconds % 60, units % 100000);
  return text;
}

int SplitNmeaSentence(std::string_view sentence, std::vector<std::string_view>& fields,
                      std::size_t maxFields) {
  fields.clear();
  if (sentence.empty() || sentence.front() != '$') return kNmeaNoDollar;
  const std::size_t star = sentence.find('*');
  if (star == std::string_view::npos) return kNmeaNoChecksum;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i)
    sum ^= static_cast<unsigned char>(sentence[i]);
  const int high = star + 1 < sentence.size() ? HexDigit(sentence[star + 1]) : -1;
  const int low = star + 2 < sentence.size() ? HexDigit(sentence[star + 2]) : -1;
  if (high < 0 || low < 0) return kNmeaBadDigit;
  if (star + 3 != sentence.size()) return kNmeaTrailing;
  if (static_cast<unsigned>(high * 16 + low) != sum) return kNmeaMismatch;
  std::string_view body = sentence.substr(1, star - 1);
  while (fields.size() < maxFields) {
    const std::size_t comma = body.find(',');
    fields.push_back(body.substr(0, comma));
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return static_cast<int>(fields.size());
}
