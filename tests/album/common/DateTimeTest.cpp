/*
 * Tests the album's day-count date/time values. The integer part counts days from 1899-12-30, and
 * the fraction is the time of day. The tests cover known dates, every day of the years 1 to 9999
 * against QDate, rejection of invalid fields, the form of negative values, millisecond rounding
 * with carry, Unix and QDateTime conversions and pattern formatting. Random cases use fixed seeds
 * so failures repeat.
 */
#include "album/common/DateTime.h"

#include "album/common/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

// Readable QStrings in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {
// Time parts not passed must be zero; dayOfWeek is checked separately.
void ExpectParts(const TDateTimeParts& p, int year, int month, int day, int hour = 0,
                 int minute = 0, int second = 0, int msec = 0) {
  EXPECT_EQ(p.year, year);
  EXPECT_EQ(p.month, month);
  EXPECT_EQ(p.day, day);
  EXPECT_EQ(p.hour, hour);
  EXPECT_EQ(p.minute, minute);
  EXPECT_EQ(p.second, second);
  EXPECT_EQ(p.msec, msec);
}
}  // namespace

TEST(DateTime, KnownDatesAcrossMonthAndLeapYearBorders) {
  struct Case {
    int year, month, day;
    double value;
    int dayOfWeek;
  };
  // dayOfWeek counts Sunday as 1 and Saturday as 7, so day 0 (1899-12-30) is 7. 1900 is no leap
  // year, so 1900-02-28 is day 60 and 1900-03-01 is day 61. Dates before 1582-10-15 still follow
  // the Gregorian rules.
  const Case cases[] = {
      {1899, 12, 30, 0, 7},       {1899, 12, 31, 1, 1},       {1899, 12, 29, -1, 6},
      {1900, 1, 1, 2, 2},         {1900, 2, 28, 60, 4},       {1900, 3, 1, 61, 5},
      {1970, 1, 1, 25569, 5},     {2000, 2, 29, 36585, 3},    {2000, 3, 1, 36586, 4},
      {2024, 12, 31, 45657, 3},   {1600, 2, 29, -109512, 3},  {1582, 10, 4, -115869, 2},
      {1, 1, 1, -693593, 2},      {9999, 12, 31, 2958465, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
    const TDateTimeParts p = DecodeDateTime(c.value);
    ExpectParts(p, c.year, c.month, c.day);
    EXPECT_EQ(p.dayOfWeek, c.dayOfWeek);
  }
}

TEST(DateTime, EveryDayOfTheRangeAgreesWithQDate) {
  // Covers 0001-01-01 to 9999-12-31, the first and last values of the known-dates list.
  for (qint64 day = -693593; day <= 2958465; ++day) {
    // The offset maps day 0 to the Julian day of 1899-12-30 in QDate's counting.
    const QDate date = QDate::fromJulianDay(day + 2415019);
    const TDateTimeParts p = DecodeDateTime(static_cast<double>(day));
    // QDate numbers Monday 1 to Sunday 7, and % 7 + 1 shifts this to Sunday 1 to Saturday 7
    // (Saturday 6 becomes 7). FAIL stops at the first bad day instead of reporting millions.
    if (p.year != date.year() || p.month != date.month() || p.day != date.day() ||
        p.dayOfWeek != date.dayOfWeek() % 7 + 1)
      FAIL() << "day " << day << " decoded as " << p.year << "-" << p.month << "-" << p.day
             << " (" << p.dayOfWeek << ")";
    TDateTime encoded = 0;
    if (!TryEncodeDate(date.year(), date.month(), date.day(), encoded) || encoded != day)
      FAIL() << "day " << day << " encoded as " << encoded;
  }
}

TEST(DateTime, InvalidDatesAndTimesAreRejected) {
  struct Date {
    int year, month, day;
  };
  for (Date d : {Date{2001, 2, 29}, Date{1900, 2, 29}, Date{2000, 2, 30}, Date{2024, 4, 31},
                 Date{2024, 1, 32}, Date{2024, 1, 0}, Date{2024, 0, 1}, Date{2024, 13, 1},
                 Date{0, 1, 1}, Date{10000, 1, 1}, Date{-1, 1, 1}}) {
    // The value 123 shows that a failed TryEncodeDate leaves its output alone, while EncodeDate
    // and EncodeDateTime throw.
    TDateTime value = 123;
    EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, value)) << d.year << "-" << d.month;
    EXPECT_EQ(value, 123);
    EXPECT_THROW(EncodeDate(d.year, d.month, d.day), EConvertError);
    EXPECT_THROW(EncodeDateTime(d.year, d.month, d.day, 0, 0, 0), EConvertError);
  }
  struct Time {
    int hour, minute, second, msec;
  };
  // Each time field is pushed just past its range on either side; 23:59:59.999 is the last valid
  // time.
  for (Time t : {Time{24, 0, 0, 0}, Time{-1, 0, 0, 0}, Time{0, 60, 0, 0}, Time{0, -1, 0, 0},
                 Time{0, 0, 60, 0}, Time{0, 0, 0, 1000}, Time{0, 0, 0, -1}}) {
    EXPECT_THROW(EncodeTime(t.hour, t.minute, t.second, t.msec), EConvertError);
    EXPECT_THROW(EncodeDateTime(2000, 1, 1, t.hour, t.minute, t.second, t.msec), EConvertError);
  }
}

TEST(DateTime, TimesAreFractionsAndNegativeValuesKeepTheClassicForm) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999 / MSecsPerDay);
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0), 0.25);
  // Before day 0 the integer part counts back, but the fraction still adds time forward. So -1.25
  // is day -1 at 06:00, and -2.75 is day -2 at 18:00.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0), -2.75);
  EXPECT_EQ(EncodeDateTime(2000, 2, 29, 18, 0, 0), 36585.75);

  ExpectParts(DecodeDateTime(-1.25), 1899, 12, 29, 6);
  ExpectParts(DecodeDateTime(-2.75), 1899, 12, 28, 18);
  ExpectParts(DecodeDateTime(-0.25), 1899, 12, 30, 6);  // no day to count back: same as 0.25
  ExpectParts(DecodeDateTime(-693593.5), 1, 1, 1, 12);
  // 1850-06-15 encodes as a negative value, so subtracting ms per day moves further from zero. In
  // the classic form that is later on the same day, and the decoded clock must read back ms
  // exactly.
  for (int ms : {0, 1, 999, 59999, 3599999, 43200000, 86399999}) {
    const TDateTimeParts p =
        DecodeDateTime(EncodeDateTime(1850, 6, 15, 0, 0, 0) - ms / MSecsPerDay);
    EXPECT_EQ(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.msec, ms);
    EXPECT_EQ(p.day, 15);
  }
}

TEST(DateTime, DecodingRoundsToTheMillisecondAndCarries) {
  struct Case {
    double value;
    int year, month, day, hour, minute, second, msec;
  };
  const double noon = EncodeDateTime(2020, 1, 1, 12, 0, 0);
  // Values a hair below midnight round up to 00:00:00.000 of the next day, carrying through the
  // month and year. 1e-10 days is about 9 µs, below half a millisecond.
  const Case cases[] = {
      {noon - 1e-10, 2020, 1, 1, 12, 0, 0, 0},
      {noon + 1e-10, 2020, 1, 1, 12, 0, 0, 0},
      {noon + 59.9996 / SecsPerDay, 2020, 1, 1, 12, 1, 0, 0},
      {noon + 0.0004 / SecsPerDay, 2020, 1, 1, 12, 0, 0, 0},
      {noon + 0.0006 / SecsPerDay, 2020, 1, 1, 12, 0, 0, 1},
      {36585.9999999999, 2000, 3, 1, 0, 0, 0, 0},    // 2000-02-29 24:00
      {45657.99999999999, 2025, 1, 1, 0, 0, 0, 0},   // 2024-12-31 24:00
      {61 - 1e-11, 1900, 3, 1, 0, 0, 0, 0},
      {-1.99999999999, 1899, 12, 30, 0, 0, 0, 0},    // 1899-12-29 24:00
      {UnixToDateTime(1e9 + 0.123), 2001, 9, 9, 1, 46, 40, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.value);
    ExpectParts(DecodeDateTime(c.value), c.year, c.month, c.day, c.hour, c.minute, c.second,
                c.msec);
  }
}

TEST(DateTime, ValuesOutsideTheYearsOneTo9999DecodeAsZero) {
  // Days -693594 and 2958466 lie one step outside 0001-01-01 and 9999-12-31. Non-finite and huge
  // values fall out the same way and give all-zero parts.
  for (double value : {-693594.0, 2958466.0, 1e300, -1e300, std::nan(""),
                       std::numeric_limits<double>::infinity()}) {
    const TDateTimeParts p = DecodeDateTime(value);
    ExpectParts(p, 0, 0, 0);
    EXPECT_EQ(p.dayOfWeek, 0);
  }
}

TEST(DateTime, UnixSecondsRoundTripToTheMillisecond) {
  EXPECT_EQ(UnixToDateTime(0), UnixDateDelta);
  EXPECT_EQ(UnixToDateTime(86400 * 1.5), UnixDateDelta + 1.5);
  EXPECT_EQ(DateTimeToUnix(UnixDateDelta + 0.25), 21600);
  // 951829509.007 s after 1970 is 2000-02-29 13:05:09.007, so the milliseconds survive the
  // conversion.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2000, 2, 29, 13, 5, 9, 7)), 951829509.007);
  std::mt19937_64 random(3);
  std::uniform_int_distribution<qint64> ms(-2208988800000, 253402300799999);  // 1900..9999
  for (int i = 0; i < 100000; ++i) {
    // Whole milliseconds over 1900..9999 must come back bit-exact after the round trip through the
    // day value.
    const double seconds = static_cast<double>(ms(random)) / 1000;
    ASSERT_EQ(DateTimeToUnix(UnixToDateTime(seconds)), seconds) << std::setprecision(17)
                                                                << seconds;
  }
}

TEST(FormatDateTime, PatternLetters) {
  const double t = EncodeDateTime(2000, 2, 29, 13, 5, 9, 7);
  struct Case {
    const char16_t* pattern;
    double value;
    const char16_t* expected;
  };
  // Letters are case-insensitive, and m means minutes right after an hour token and month
  // otherwise. yyy writes four digits and yy two. Quoted text is copied without its quotes; a
  // doubled quote adds nothing, and an unclosed quote runs to the end.
  const Case cases[] = {
      {u"yyy-MM-dd", UnixToDateTime(0), u"1970-01-01"},
      {u"hh:mm", UnixToDateTime(3600), u"01:00"},
      {u"yyyy-mm-dd hh:nn:ss", t, u"2000-02-29 13:05:09"},
      {u"YYYY-MM-DD HH:NN:SS", t, u"2000-02-29 13:05:09"},
      {u"dd.mm.yy", t, u"29.02.00"},
      {u"d.m.y h:n:s", t, u"29.2.00 13:5:9"},
      {u"hh:mm:ss.zzz", t, u"13:05:09.007"},
      {u"s.z", t, u"9.7"},
      {u"yyyy-mm-ddThh:nn:ss", t, u"2000-02-29T13:05:09"},
      {u"h 'h' mm", t, u"13 h 05"},       // minutes: only non-letters after the hour token
      {u"hh:mm mm", t, u"13:05 02"},      // the second mm follows minutes, not hours
      {u"hhmm", t, u"1305"},
      {u"hh x mm", t, u"13 x 02"},        // a letter between ends the hour context
      {u"\"hh\"mm", t, u"hh02"},          // quoted letters are no token
      {u"'yyyy' yyyy", t, u"yyyy 2000"},
      {u"'it''s'", t, u"its"},
      {u"'open", t, u"open"},
      {u"mm/dd/yyyy", EncodeDate(9999, 12, 31), u"12/31/9999"},
      {u"yyyy", EncodeDate(33, 1, 1), u"0033"},
      {u"yyyy-mm-dd hh:nn", -1.25, u"1899-12-29 06:00"},
      {u"hh:nn:ss", EncodeDateTime(2000, 1, 1, 23, 59, 59) + 0.9996 / SecsPerDay, u"00:00:00"},
      {u"", t, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf16(c.pattern), c.value),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.pattern).toStdString();
}

TEST(DateTime, QDateTimeConversionsAreUtc) {
  // The day value is taken as UTC, so a time with an offset is shifted first: 2000-03-01 01:00 at
  // +03:00 becomes 2000-02-29 22:00.
  const QDateTime utc(QDate(2000, 2, 29), QTime(13, 5, 9, 7), Qt::UTC);
  const double t = EncodeDateTime(2000, 2, 29, 13, 5, 9, 7);
  const QDateTime converted = DateTimeToQDateTime(t);
  EXPECT_EQ(converted, utc);
  EXPECT_EQ(converted.timeSpec(), Qt::UTC);
  EXPECT_EQ(QDateTimeToDateTime(utc), t);
  EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2000, 2, 29), QTime(15, 5, 9, 7),
                                          Qt::OffsetFromUTC, 7200)),
            t);
  EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2000, 3, 1), QTime(1, 0), Qt::OffsetFromUTC,
                                          3 * 3600)),
            EncodeDateTime(2000, 2, 29, 22, 0, 0));

  const QDateTime before(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
  EXPECT_EQ(DateTimeToQDateTime(-1.25), before);
  EXPECT_EQ(QDateTimeToDateTime(before), -1.25);
  EXPECT_EQ(DateTimeToQDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));

  // Non-finite values give an invalid QDateTime, and an invalid QDateTime gives 0.
  EXPECT_FALSE(DateTimeToQDateTime(std::nan("")).isValid());
  EXPECT_FALSE(DateTimeToQDateTime(std::numeric_limits<double>::infinity()).isValid());
  EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);

  std::mt19937_64 random(11);
  // Whole milliseconds from 1900 to 2100 must survive the conversion to a day value and back
  // exactly.
  std::uniform_int_distribution<qint64> ms(-2208988800000, 4102444800000);  // 1900..2100
  for (int i = 0; i < 20000; ++i) {
    const QDateTime q = QDateTime::fromMSecsSinceEpoch(ms(random), Qt::UTC);
    ASSERT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(q)), q)
        << q.toString(Qt::ISODateWithMs).toStdString();
  }
}
