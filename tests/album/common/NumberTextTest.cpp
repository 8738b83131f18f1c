/*
 * Tests the album's locale-independent number text. PointStrToFloat and TryPointStrToFloat read
 * numbers with a point. FloatToPointStr writes 15 significant digits in printf's %g form with an
 * upper-case, unpadded exponent; RoundHalfEven rounds to qint64, and FormatFloat applies digit
 * patterns. Reference checks compare against printf, round trips and integer arithmetic over
 * seeded random values.
 */
#include "album/common/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// printf("%.15g") with the exponent written as the files have it, as a reference.
QString PrintfG15(double value) {
  // The C library writes the locale's decimal point and an exponent such as e+15 or e-05. The
  // lines below turn 1e+15 into 1E15 and 1.5e-05 into 1.5E-5; stoi drops the plus sign and the
  // leading zeros.
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string s = text;
  const char point = *std::localeconv()->decimal_point;
  for (char& c : s)
    if (c == point) c = '.';
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return QString::fromStdString(s);
  const bool negative = s[e + 1] == '-';
  const int exponent = std::stoi(s.substr(e + 2));
  return QString::fromStdString(s.substr(0, e) + "E" + (negative ? "-" : "") +
                                std::to_string(exponent));
}
}  // namespace

TEST(PointStrToFloat, ReadsNumbersWithPointAndOptionalParts) {
  struct Case {
    const char16_t* text;
    double expected;
  };
  // Leading and trailing whitespace is allowed, and text of only whitespace reads as 0. An
  // exponent of any size on zero is accepted, as is underflow to zero, with the sign kept.
  const Case cases[] = {
      {u"", 0},
      {u" \t\r\n", 0},
      {u"0", 0},
      {u"1.5", 1.5},
      {u" -2.25\t\r\n", -2.25},
      {u"+3", 3},
      {u".5", 0.5},
      {u"5.", 5},
      {u"-.5", -0.5},
      {u"007", 7},
      {u"1e3", 1000},
      {u"1E-3", 0.001},
      {u"2.5e+2", 250},
      {u"-0", -0.0},
      {u"46.1234567890123", 46.1234567890123},
      {u"0.1", 0.1},
      {u"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {u"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {u"1e-400", 0},
      {u"-1e-400", -0.0},
      {u"0e999999", 0},
      {u"0.00000000000000000000000000000000000000000000000000000000000000000000000000000001",
       1e-80},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(PointStrToFloat(text), c.expected);
    double value = 99;
    EXPECT_TRUE(TryPointStrToFloat(text, value));
    EXPECT_EQ(value, c.expected);
    // EXPECT_EQ treats -0 and 0 as equal, so the sign is checked apart.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

TEST(PointStrToFloat, RejectsEverythingElseQuotingTheText) {
  // Covers locale commas, non-finite words, hex, bare signs or points, incomplete exponents,
  // overflow to infinity, trailing letters, non-ASCII digits and a no-break space.
  for (const char16_t* raw :
       {u"1,5", u"nan", u"NaN", u"inf", u"-inf", u"infinity", u"0x10", u"0x1p3", u".", u"-",
        u"+", u"-.", u"1e", u"1e+", u"e5", u".e5", u"1.2.3", u"--1", u"+-1", u"1 2", u"1e400",
        u"-1e400", u"abc", u"1d", u"12a", u" 1,5 ", u"\u0661", u"\uFF11", u"1\u00A0", u"1e5.5"}) {
    const QString text = QString::fromUtf16(raw);
    SCOPED_TRACE(text.toStdString());
    double value = 99;
    EXPECT_FALSE(TryPointStrToFloat(text, value));
    // A rejected text leaves the output untouched.
    EXPECT_EQ(value, 99);
    try {
      PointStrToFloat(text);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), "'" + text + "' is not a valid floating point value");
    }
  }
}

TEST(FloatToPointStr, WritesFifteenDigitsInTheShorterForm) {
  struct Case {
    double value;
    const char* expected;
  };
  // Follows printf's %g rule: exponent form when the decimal exponent is below -4 or at least 15.
  // So 0.0001 stays plain, 0.00001 becomes 1E-5, and 999999999999999.9 rounds up to 1E15. Signed
  // zero writes as 0.
  const Case cases[] = {
      {0.1, "0.1"},
      {46.123456789012345, "46.1234567890123"},
      {100, "100"},
      {1e15, "1E15"},
      {123456789012345, "123456789012345"},
      {999999999999999.9, "1E15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-5, "1.5E-5"},
      {1e20, "1E20"},
      {-1.5, "-1.5"},
      {-2.5e-7, "-2.5E-7"},
      {1e100, "1E100"},
      {0.30000000000000004, "0.3"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {0.0, "0"},
      {-0.0, "0"},
      {kNaN, "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToPointStr(c.value), c.expected) << c.value;
}

TEST(FloatToPointStr, MatchesPrintfForRandomDoubles) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    double value;
    // Random bit patterns reach subnormals and extreme exponents; zero and non-finite values are
    // left to the case list.
    const std::uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    ASSERT_EQ(FloatToPointStr(value), PrintfG15(value)) << bits;
  }
}

TEST(FloatToPointStr, RoundTripsValuesOfUpToFifteenDigits) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digitCount(1, 15), digit(0, 9), exponent(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    // Builds texts of at most 15 significant digits, which a double keeps so that writing gives
    // back the same value. Every tenth exponent is multiplied by 7 to reach about ±280.
    std::string text = random() % 2 ? "-" : "";
    const int n = digitCount(random);
    for (int k = 0; k < n; ++k) text += static_cast<char>('0' + digit(random));
    text += "e" + std::to_string(i % 10 == 0 ? exponent(random) * 7 : exponent(random));
    const double value = PointStrToFloat(QString::fromStdString(text));
    const QString written = FloatToPointStr(value);
    ASSERT_EQ(PointStrToFloat(written), value) << text << " -> " << written.toStdString();
  }
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    double value;
    qint64 expected;
  };
  // Exact halves go to the even integer, while values just off a half round normally. Above 2^52
  // every double is an integer and passes through. Out-of-range values saturate, and NaN gives 0.
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {1234.5, 1234},
      {1235.5, 1236},
      {2.4, 2},
      {2.6, 3},
      {-2.6, -3},
      {0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {1000000000000000.5, 1000000000000000},
      {4503599627370497.0, 4503599627370497},
      {1e19, std::numeric_limits<qint64>::max()},
      {-1e19, std::numeric_limits<qint64>::min()},
      {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(FormatFloat, RoundsTheFifteenDigitDecimalHalfAwayFromZero) {
  struct Case {
    const char16_t* pattern;
    double value;
    const char* expected;
    QChar separator = u'.';
  };
  // The value is first written with 15 significant digits, and that decimal is rounded half away
  // from zero. So 1.005, stored slightly below, reads as 1.00500000000000 and becomes 1.01. Digits
  // past the fifteenth come out as zeros, a result that rounds to zero loses its minus sign, and
  // the separator argument replaces the point.
  const Case cases[] = {
      {u"0.00", 1000 / 1609.344, "0.62"},
      {u"0.00", 3280.8399, "3280.84"},
      {u"0.0", 22.369362920544, "22.4"},
      {u"0.0", 19.4384449244, "19.4"},
      {u"0%", 7.6, "8%"},
      {u"0.0", 12.25, "12.3"},
      {u"0.000000", -33.5, "-33.500000"},
      {u"0.00", 1.005, "1.01"},
      {u"0.00", 84.875, "84.88"},
      {u"0.00", 2.675, "2.68"},
      {u"0.00", 0.005, "0.01"},
      {u"0.00", -0.005, "-0.01"},
      {u"0", 0.5, "1"},
      {u"0", -0.5, "-1"},
      {u"0", 1.5, "2"},
      {u"0", 2.5, "3"},
      {u"0", 99.5, "100"},
      {u"0.00", 9.995, "10.00"},
      {u"00", 5, "05"},
      {u"000.0", -1.25, "-001.3"},
      {u"0.00", 1234.567, "1234,57", u','},
      {u"0", 1e20, "100000000000000000000"},
      {u"0", 1.2345678901234567e20, "123456789012346000000"},
      {u"0", 123.456, "123"},
      {u"0.00", 0, "0.00"},
      {u"0.00", -0.0, "0.00"},
      {u"0.00", -0.001, "0.00"},
      {u"0", -0.4, "0"},
      {u"0.00", 1e-20, "0.00"},
      {u"0.0000", 0.00005, "0.0001"},
      {u"0.00000000000000000000", 0.1, "0.10000000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf16(c.pattern), c.value, c.separator), c.expected)
        << QString::fromUtf16(c.pattern).toStdString() << " " << c.value;
}

TEST(FormatFloat, OptionalDigitsLiteralsAndSpecialValues) {
  struct Case {
    const char16_t* pattern;
    double value;
    const char* expected;
  };
  // # is an optional digit: trailing ones drop with their zeros, and a leading one vanishes on a
  // zero integer part. Other characters are copied, quoted ones without their quotes, and the sign
  // goes before the whole text. An empty pattern writes the value in short form with the given
  // separator.
  const Case cases[] = {
      {u"0.##", 1.5, "1.5"},
      {u"0.##", 1, "1"},
      {u"0.##", 1.999, "2"},
      {u"0.0#", 1.5, "1.5"},
      {u"0.0#", 1.256, "1.26"},
      {u"0.0#", 2, "2.0"},
      {u"#.##", 0.5, ".5"},
      {u"#.##", 0, ""},
      {u"#", 0.4, ""},
      {u"#", 0.5, "1"},
      {u"##0", 7, "7"},
      {u"#,##0.00", 1234.5, "1234.50"},  // grouping is not written
      {u"0.0 km/h", 12.34, "12.3 km/h"},
      {u"0.0\" h.\"", 1.25, "1.3 h."},
      {u"'#'0", 5, "#5"},
      {u"~0~", -3, "-~3~"},
      {u"abc", 5, "abc"},
      {u"", 1.5, "1.5"},
      {u"0.00", kNaN, "NAN"},
      {u"0.00", kInf, "INF"},
      {u"0.00", -kInf, "-INF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf16(c.pattern), c.value), c.expected)
        << QString::fromUtf16(c.pattern).toStdString() << " " << c.value;
  EXPECT_EQ(FormatFloat(u"", -2.5, u','), "-2,5");
}

TEST(FormatFloat, AgreesWithDecimalRoundingOfThousandths) {
  // n/1000 reads back as exactly n thousandths at 15 digits, so "0.00" must round n half away
  // from zero in decimal, whatever the binary value is.
  std::mt19937_64 random(42);
  std::uniform_int_distribution<qint64> thousandths(-100000000, 100000000);
  for (int i = 0; i < 20000; ++i) {
    const qint64 n = thousandths(random);
    const qint64 magnitude = n < 0 ? -n : n;
    // Rounds the magnitude half up in integers: n = -1005 gives magnitude 1005, then 101
    // hundredths, written 1.01 and signed -1.01.
    const qint64 hundredths = (magnitude + 5) / 10;
    QString expected = QString::number(hundredths / 100) + '.' +
                       QString::number(hundredths % 100).rightJustified(2, u'0');
    // A result of zero hundredths gets no sign, matching FormatFloat's unsigned 0.00 for small
    // negatives such as n = -4.
    if (n < 0 && hundredths != 0) expected.prepend(u'-');
    ASSERT_EQ(FormatFloat(u"0.00", static_cast<double>(n) / 1000), expected) << n;
  }
}
