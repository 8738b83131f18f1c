/*
 * Checks the conversion between GpsTime seconds and calendar fields, whose origin is 1989-12-31
 * 00:00:00, a Sunday. Known instants are tested both ways, every day up to 2099 is compared with
 * std::chrono, and out-of-range calendar fields or Unix seconds are checked to give 0, the value
 * that means no time.
 */
#include "devtool/core/GpsTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// dayOfWeek counts Sunday as 0, matching weekday::c_encoding in the calendar test below.
struct Known {
  GpsTime time;
  int year, month, day, hour, minute, second, dayOfWeek;
};

void ExpectFields(const CalendarTime& c, const Known& k) {
  EXPECT_EQ(c.year, k.year);
  EXPECT_EQ(c.month, k.month);
  EXPECT_EQ(c.day, k.day);
  EXPECT_EQ(c.hour, k.hour);
  EXPECT_EQ(c.minute, k.minute);
  EXPECT_EQ(c.second, k.second);
  EXPECT_EQ(c.dayOfWeek, k.dayOfWeek);
  // GpsTime holds whole seconds, so a converted time never has milliseconds.
  EXPECT_EQ(c.milliseconds, 0);
}

}  // namespace

TEST(GpsTime, KnownInstantsBothWays) {
  const Known cases[] = {
      {0, 1989, 12, 31, 0, 0, 0, 0},  // the origin, a Sunday
      {86399, 1989, 12, 31, 23, 59, 59, 0},
      {315619200, 2000, 1, 1, 0, 0, 0, 6},      // a Saturday
      {320762096, 2000, 2, 29, 12, 34, 56, 2},  // leap day of a century year
      {994323903, 2021, 7, 4, 9, 5, 3, 0},
      {3471379199u, 2099, 12, 31, 23, 59, 59, 4},  // the end of the range devices use
      {3476476800u, 2100, 3, 1, 0, 0, 0, 1},       // 2100 is no leap year
  };
  for (const Known& k : cases) {
    SCOPED_TRACE(k.time);
    ExpectFields(GpsTimeToCalendar(k.time), k);
    EXPECT_EQ(
        CalendarToGpsTime(MakeCalendarTime(k.year, k.month, k.day, k.hour, k.minute, k.second)),
        k.time);
  }
}

// Covers about forty thousand days. ASSERT stops at the first mismatch instead of repeating it for
// every later day.
TEST(GpsTime, EveryDayTo2099RoundTripsAndAgreesWithTheStandardCalendar) {
  using namespace std::chrono;
  const sys_days origin = sys_days(year(1989) / December / 31);
  const sys_days last = sys_days(year(2099) / December / 31);
  for (sys_days d = origin; d <= last; d += days(1)) {
    const std::int64_t dayNumber = (d - origin).count();
    // Varies the time of day from day to day: day 1 gives 7919 s, which is 02:11:59, and the
    // product stays far inside 64 bits.
    const std::int64_t secondOfDay = (dayNumber * 7919) % 86400;  // a different time each day
    const GpsTime t = static_cast<GpsTime>(dayNumber * 86400 + secondOfDay);
    const CalendarTime c = GpsTimeToCalendar(t);
    const year_month_day ymd(d);
    ASSERT_EQ(c.year, int(ymd.year())) << t;
    ASSERT_EQ(c.month, unsigned(ymd.month())) << t;
    ASSERT_EQ(c.day, unsigned(ymd.day())) << t;
    ASSERT_EQ(c.dayOfWeek, weekday(d).c_encoding()) << t;
    ASSERT_EQ(c.hour * 3600 + c.minute * 60 + c.second, secondOfDay) << t;
    ASSERT_EQ(CalendarToGpsTime(c), t);
  }
}

// Days 29 to 31 roll over into the next month, so 2021-02-30 is March 2 and, in leap year 2020,
// March 1. Months 0 and 13, day 0 or 32, and hour, minute or second out of range give 0. So does a
// time before the origin or more than 0xFFFFFFFF seconds after it: 2126-02-06 06:28:15 is the last
// representable second.
TEST(GpsTime, CalendarFieldsOutOfRangeGiveNoTime) {
  struct Case {
    CalendarTime c;
    GpsTime expected;
  };
  const Case cases[] = {
      // Days up to 31 count on through the month, as typed dates and devices give them.
      {MakeCalendarTime(2021, 2, 30), CalendarToGpsTime(MakeCalendarTime(2021, 3, 2))},
      {MakeCalendarTime(2020, 2, 30), CalendarToGpsTime(MakeCalendarTime(2020, 3, 1))},
      {MakeCalendarTime(2021, 4, 31), CalendarToGpsTime(MakeCalendarTime(2021, 5, 1))},
      {MakeCalendarTime(2021, 0, 1), 0},
      {MakeCalendarTime(2021, 13, 1), 0},
      {MakeCalendarTime(2021, 1, 0), 0},
      {MakeCalendarTime(2021, 1, 32), 0},
      {MakeCalendarTime(2021, 1, 1, 24, 0, 0), 0},
      {MakeCalendarTime(2021, 1, 1, 0, 60, 0), 0},
      {MakeCalendarTime(2021, 1, 1, 0, 0, 60), 0},
      // Before the origin and beyond 32 bits: no GpsTime, rather than a wrapped one.
      {MakeCalendarTime(1989, 12, 30, 23, 59, 59), 0},
      {MakeCalendarTime(1970, 1, 1), 0},
      {MakeCalendarTime(2126, 2, 6, 6, 28, 15), 0xFFFFFFFFu},
      {MakeCalendarTime(2126, 2, 6, 6, 28, 16), 0},
      {MakeCalendarTime(9999, 12, 31), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c.year << "-" << k.c.month << "-" << k.c.day << " "
                                    << k.c.hour << ":" << k.c.minute << ":" << k.c.second);
    EXPECT_EQ(CalendarToGpsTime(k.c), k.expected);
  }
  // Without this, the rolled-over cases would also pass if both sides came out as 0.
  EXPECT_NE(CalendarToGpsTime(MakeCalendarTime(2021, 2, 30)), 0u);
}

TEST(GpsTime, UnixSecondsOutsideTheRangeGiveNoTime) {
  // 631065600 is the Unix second of the origin. It maps to GpsTime 0, the same value an earlier
  // second gives.
  EXPECT_EQ(UnixToGpsTime(631065600), 0u);
  EXPECT_EQ(UnixToGpsTime(631065601), 1u);
  EXPECT_EQ(UnixToGpsTime(631065599), 0u);
  EXPECT_EQ(UnixToGpsTime(631065600LL + 0xFFFFFFFFLL), 0xFFFFFFFFu);
  EXPECT_EQ(UnixToGpsTime(631065600LL + 0x100000000LL), 0u);
  // The inverse adds the same offset: 315619200 + 631065600 = 946684800.
  EXPECT_EQ(GpsTimeToUnix(315619200), 946684800);  // 2000-01-01
}
