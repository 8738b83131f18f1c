#include "devtool/core/StatusText.h"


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

