#include "album/common/NumberText.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The number part of text, without its blanks, in a char buffer for std::from_chars.
class AsciiBuffer {
 public:
  // False when the text holds a character outside ASCII (never part of a number).
  bool Assign(QStringView text) {
    fSize = static_cast<std::size_t>(text.size());
    if (fSize > sizeof fSmall) fLarge.resize(fSize);
    char* out = Data();
    for (QChar c : text) {
      if (c.unicode() >= 0x80) return false;
      *out++ = static_cast<char>(c.unicode());
    }
    return true;
  }
  char* Data() { return fSize > sizeof fSmall ? fLarge.data() : fSmall; }
  std::size_t Size() const { return fSize; }

 private:
  char fSmall[64];
  std::string fLarge;
  std::size_t fSize = 0;
};

bool ParsePointStr(QStringView text, double& value) {
  qsizetype first = 0, last = text.size();
  while (first < last && IsBlank(text[first].unicode())) ++first;
  while (last > first && IsBlank(text[last - 1].unicode())) --last;
  if (first == last) {
    value = 0;
    return true;
  }
  AsciiBuffer buffer;
  if (!buffer.Assign(text.sliced(first, last - first))) return false;
  return platform::ParseDecimal(buffer.Data(), buffer.Size(), value);
}

// Copies literal pattern text, dropping the quotes around '...' and "..." parts.
void AppendLiteral(QString& out, QStringView text) {
  QChar quote;
  for (QChar c : text) {
    if (quote.isNull() && (c == u'\'' || c == u'"'))
      quote = c;
    else if (c == quote)
      quote = QChar();
    else
      out += c;
  }
}

bool IsPlaceholder(QChar c) { return c == u'0' || c == u'#'; }

}  // namespace

double PointStrToFloat(QStringView text) {
  double value = 0;
  if (!ParsePointStr(text, value))
    throw EConvertError("'" + text.toString().toStdString() +
                        "' is not a valid floating point value");
  return value;
}

bool TryPointStrToFloat(QStringView text, double& value) { return ParsePointStr(text, value); }

bool TryPointStrToFloat(const char* text, std::size_t size, double& value) {
  return platform::ParseDecimal(text, size, value);
}

std::size_t FloatToPointChars(double value, char* out) { return platform::FormatGeneral(value, out); }

QString FloatToPointStr(double value) {
  char text[FloatToPointCharsSize];
  return QString::fromLatin1(text, qsizetype(FloatToPointChars(value, text)));
}

qint64 RoundHalfEven(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<qint64>::max();
  if (value < -kLimit) return std::numeric_limits<qint64>::min();
  double rounded = std::round(value);  // halves away from zero
  if (std::fabs(value - rounded) == 0.5) rounded = 2.0 * std::round(value / 2.0);
  return static_cast<qint64>(rounded);
}

QString FormatFloat(QStringView pattern, double value, QChar decimalSeparator) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (pattern.isEmpty()) {
    QString text = FloatToPointStr(value);
    if (decimalSeparator != u'.') text.replace(u'.', decimalSeparator);
    return text;
  }

  // Find the number part of the pattern, outside quoted text.
  const qsizetype n = pattern.size();
  qsizetype start = -1;
  for (qsizetype i = 0; i < n && start < 0; ++i) {
    const QChar c = pattern[i];
    if (c == u'\'' || c == u'"') {
      while (++i < n && pattern[i] != c) {
      }
    } else if (IsPlaceholder(c) || (c == u'.' && i + 1 < n && IsPlaceholder(pattern[i + 1]))) {
      start = i;
    }
  }
  if (start < 0) {
    QString text;
    AppendLiteral(text, pattern);
    return text;
  }
  int integerZeros = 0, decimals = 0, mandatoryDecimals = 0;
  qsizetype end = start;
  for (; end < n && (IsPlaceholder(pattern[end]) || pattern[end] == u','); ++end)
    if (pattern[end] == u'0') ++integerZeros;
  if (end + 1 < n && pattern[end] == u'.' && IsPlaceholder(pattern[end + 1])) {
    for (++end; end < n && IsPlaceholder(pattern[end]); ++end) {
      ++decimals;
      if (pattern[end] == u'0') mandatoryDecimals = decimals;
    }
  }

  // 15 significant digits d.dddddddddddddde±x, read as 0.ddd... * 10^point.
  char scientific[32];
  const auto converted = std::to_chars(scientific, scientific + sizeof scientific,
                                       std::fabs(value), std::chars_format::scientific, 14);
  char digits[16];  // one more for a carry out of the leading digit
  digits[0] = scientific[0];
  std::copy(scientific + 2, scientific + 16, digits + 1);
  int count = scientific[0] == '0' ? 0 : 15;  // 0 for zero
  int exponent = 0;
  std::from_chars(scientific + 17 + (scientific[17] == '+' ? 1 : 0), converted.ptr, exponent);
  int point = exponent + 1;

  // Round half away from zero to the pattern's decimals.
  const long keep = static_cast<long>(point) + decimals;
  if (keep < 0) {
    count = 0;
  } else if (keep < count) {
    const bool up = digits[keep] >= '5';
    count = static_cast<int>(keep);
    if (up) {
      int j = count - 1;
      for (; j >= 0 && digits[j] == '9'; --j) digits[j] = '0';
      if (j >= 0) {
        ++digits[j];
      } else {  // 9.99 -> 10.0
        std::copy_backward(digits, digits + count, digits + count + 1);
        digits[0] = '1';
        ++count;
        ++point;
      }
    }
  }
  while (count > 0 && digits[count - 1] == '0') --count;
  const bool zero = count == 0;
  if (zero) point = 0;
  // Digit k of the number, counted from its leading digit (the integer digits are 0..point-1).
  const auto digitAt = [&digits, count](long k) {
    return k >= 0 && k < count ? QChar(digits[k]) : QChar(u'0');
  };

  QString text;
  text.reserve(pattern.size() + std::max(point, 0) + decimals + 2);
  if (value < 0 && !zero) text += u'-';
  AppendLiteral(text, pattern.first(start));
  for (int k = std::max(point, 0); k < integerZeros; ++k) text += u'0';
  for (long k = 0; k < point; ++k) text += digitAt(k);
  int shownDecimals = decimals;  // without the zero optional ones at the end
  while (shownDecimals > mandatoryDecimals && digitAt(point + shownDecimals - 1L) == u'0')
    --shownDecimals;
  if (shownDecimals > 0) text += decimalSeparator;
  for (int k = 0; k < shownDecimals; ++k) text += digitAt(static_cast<long>(point) + k);
  AppendLiteral(text, pattern.sliced(end));
  return text;
}
