#pragma once
// Numbers in files and protocol texts: "." as the decimal separator whatever the user's locale.
// Both programs read and write their numbers through these; the album's QString forms
// (album/common/NumberText.h) and the device tool's text helpers build on them.

#include <cstddef>
#include <string>

namespace platform {

// Reads a decimal number from s[0, n): surrounding blanks (space, tab, CR, LF) are ignored; an
// empty or blank text gives 0 (true). Accepted: optional sign (+ or -), digits with an optional
// "." fraction (at least one digit in all), optional exponent (e or E, optional sign, digits).
// Anything else ("1,5", "nan", "inf", hex, "." or "-" alone, a value beyond the double range)
// gives false and leaves value untouched. Values too small for a double become 0.
bool ParseDecimal(const char* s, std::size_t n, double& value);

// Reads a decimal integer from s[0, n) with an optional "+" or "-" and nothing else (no blanks).
// False, value untouched, for anything else or a value beyond the int range.
bool ParseInteger(const char* s, std::size_t n, int& value);

// Writes value as files hold it: up to 15 significant digits in the shorter of fixed and
// scientific form (printf's "%.15g"), "." as separator, exponent as "E", a "-" only when
// negative, no leading zeros ("1E20", "1.5E-5"). -0 gives "0"; NaN "NAN"; "INF", "-INF".
// out takes at least kGeneralNumberSize bytes (no terminating NUL); gives the length.
constexpr std::size_t kGeneralNumberSize = 40;
std::size_t FormatGeneral(double value, char* out);

// value with a fixed number of decimals and "." as the separator (printf's "%.6f" for decimals
// 6); "nan", "inf", "-inf" for the values that have no digits.
std::string FormatFixed(double value, int decimals);

}  // namespace platform
