#pragma once
// Texts of the status lines and of the host notifications.

#include "platform/NumberText.h"

#include <cstdint>
#include <string>
#include <string_view>

// Fills a status template: each "%" takes the decimal text of the next argument ("Progress %/%"
// with 40 and 120 gives "Progress 40/120"). A "%" left without an argument stays as it is.
std::string FormatPercentValues(std::string_view pattern, const std::int64_t* values, int count);

template <typename... Args>
std::string FormatPercent(std::string_view pattern, Args... args) {
  static_assert(sizeof...(Args) <= 4, "a status template takes at most four numbers");
  const std::int64_t values[] = {static_cast<std::int64_t>(args)..., 0};
  return FormatPercentValues(pattern, values, static_cast<int>(sizeof...(Args)));
}

// value with a fixed number of decimals and "." as the separator, whatever the locale.
using platform::FormatFixed;
