#pragma once
// Numbers in the album's texts and files. Files always use "." as the decimal separator,
// whatever the user's locale; the rules here are the ones the files were written with.

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>

#include <stdexcept>

// A text that does not hold what was asked of it (a number, a date).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a number: surrounding blanks (space, tab, CR, LF) are ignored and an empty text gives 0.
// Accepted: optional sign (+ or -), digits with an optional "." fraction (at least one digit in
// all), optional exponent (e or E, optional sign, digits). Anything else ("1,5", "nan", "inf",
// hex, "." or "-" alone, a value beyond the double range) throws EConvertError with the message
//   '<text>' is not a valid floating point value
// quoting the text as given. Values too small for a double become 0.
double PointStrToFloat(QStringView text);
// The same rules; false (and value untouched) instead of the exception.
bool TryPointStrToFloat(QStringView text, double& value);
// The same for text given as bytes (ASCII or UTF-8), without making a string first.
bool TryPointStrToFloat(const char* text, std::size_t size, double& value);

// Writes a number as the files hold it: up to 15 significant digits in the shorter of fixed and
// scientific form (the choice of printf's "%.15g"), "." as separator, exponent as "E", a "-"
// only when negative, no leading zeros ("1E20", "1.5E-5"). -0 gives "0"; NaN "NAN"; "INF", "-INF".
QString FloatToPointStr(double value);
// The same text written to out (at least FloatToPointCharsSize bytes, no terminating NUL);
// gives its length.
constexpr std::size_t FloatToPointCharsSize = 40;  // platform::kGeneralNumberSize
std::size_t FloatToPointChars(double value, char* out);

// Round half to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2. Values beyond the qint64 range
// saturate; NaN gives 0.
qint64 RoundHalfEven(double value);

// Formats with a number pattern: a run of "0" (mandatory digit) and "#" (optional digit) for the
// integer part, optionally "." and "0"/"#" for the decimals; other characters before and after
// are copied ('...' and "..." quote literal text). The value is taken with 15 significant digits
// and rounded half away from zero to the pattern's decimals ("0.00": 1.005 -> "1.01"); zero
// trailing "#" decimals are dropped, and the integer part has at least as many digits as it has
// "0". A value that rounds to zero has no minus sign. "," in the integer part is accepted but
// writes no grouping. An empty pattern writes FloatToPointStr's form. NaN and infinities give
// "NAN", "INF", "-INF".
QString FormatFloat(QStringView pattern, double value, QChar decimalSeparator = u'.');
