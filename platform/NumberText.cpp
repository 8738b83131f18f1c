/*
 * Converts numbers between text and double with "." as the separator whatever the locale, through
 * std::from_chars and std::to_chars. ParseDecimal trims blanks and hands the rest to ParseTrimmed,
 * which checks the accepted form by hand before from_chars converts it and sorts range errors into
 * too large and too small. FormatGeneral gives the "%.15g" form with its exponent rewritten.
 */
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number without surrounding blanks (n > 0).
bool ParseTrimmed(const char* s, std::size_t n, double& value) {
  // Check the form ourselves: std::from_chars also takes "inf", "nan" and rejects "+".
  std::size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++i;
  // from_chars accepts a leading "-" but not "+", so only a "+" is skipped for the conversion;
  // negative still keeps the sign for the zero given on underflow.
  const std::size_t numberStart = s[0] == '+' ? 1 : 0;
  int digits = 0;
  bool nonZero = false;
  long order = 0;  // decimal order of the leading significant digit, for range errors
  for (; i < n && IsDigit(s[i]); ++i, ++digits) {
    if (s[i] != '0') nonZero = true;
    if (nonZero) ++order;
  }
  if (i < n && s[i] == '.') {
    for (++i; i < n && IsDigit(s[i]); ++i, ++digits) {
      if (s[i] != '0') nonZero = true;
      if (!nonZero) --order;
    }
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    if (i == n || !IsDigit(s[i])) return false;
    long exponent = 0;
    // The exponent is capped at 100000 so a long digit run cannot overflow the long; a larger
    // exponent is far outside the double range anyway.
    for (; i < n && IsDigit(s[i]); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
    order += negativeExponent ? -exponent : exponent;
  }
  if (i != n) return false;

  double v = 0;
  const auto [end, error] = std::from_chars(s + numberStart, s + n, v, std::chars_format::general);
  if (end != s + n) return false;
  // The order decides which way the range was left: "1e400" has order 401 and fails, "1e-400" has
  // order -399 and reads as 0 with its sign.
  if (error == std::errc::result_out_of_range || std::isinf(v)) {
    if (order > 0) return false;  // beyond the double range
    v = negative ? -0.0 : 0.0;    // below the smallest double
  } else if (error != std::errc()) {
    return false;
  }
  value = v;
  return true;
}

}  // namespace

bool ParseDecimal(const char* s, std::size_t n, double& value) {
  std::size_t first = 0, last = n;
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  if (first == last) {
    value = 0;
    return true;
  }
  return ParseTrimmed(s + first, last - first, value);
}

bool ParseInteger(const char* s, std::size_t n, int& value) {
  const char* begin = s;
  const char* end = s + n;
  if (begin != end && *begin == '+') ++begin;
  int v = 0;
  const auto [ptr, error] = std::from_chars(begin, end, v);
  // begin == end rejects both "" and a lone "+"; ptr != end rejects trailing text such as "12a".
  if (begin == end || error != std::errc() || ptr != end) return false;
  value = v;
  return true;
}

std::size_t FormatGeneral(double value, char* out) {
  auto put = [out](const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  };
  if (std::isnan(value)) return put("NAN");
  if (std::isinf(value)) return put(value > 0 ? "INF" : "-INF");
  if (value == 0) return put("0");
  char text[kGeneralNumberSize];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  // "%.15g" writes the exponent as e+20 / e-05; the files have E20 / E-5.
  char* e = std::find(text, result.ptr, 'e');
  char* end = result.ptr;
  // The exponent is rewritten in place, which works because the text never grows: "1.5e-05"
  // becomes "1.5E-5", "1e+20" becomes "1E20". The sign character is always consumed but only a "-"
  // is copied, and zeros are dropped up to the last digit.
  if (e != result.ptr) {
    char* w = e;
    *w++ = 'E';
    const char* p = e + 1;
    if (*p++ == '-') *w++ = '-';
    while (p < result.ptr - 1 && *p == '0') ++p;
    while (p < result.ptr) *w++ = *p++;
    end = w;
  }
  std::memcpy(out, text, std::size_t(end - text));
  return std::size_t(end - text);
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  char buffer[400];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // When integer and decimal digits together do not fit in the buffer, the result is an empty
  // string.
  if (r.ec != std::errc()) return {};
  return std::string(buffer, r.ptr);
}

}  // namespace platform
