#include "devtool/driver/StatusText.h"

#include <charconv>
#include <cmath>

std::string FormatPercentValues(std::string_view pattern, const std::int64_t* values, int count) {
  std::string text;
  text.reserve(pattern.size() + 16);
  int next = 0;
  for (char c : pattern) {
    if (c == '%' && next < count)
      text += std::to_string(values[next++]);
    else
      text += c;
  }
  return text;
}

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  char buffer[400];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return {};
  return std::string(buffer, r.ptr);
}
