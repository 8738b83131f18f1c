/*
 * Converts between GpsTime seconds and calendar fields through Unix time. Day numbers since
 * 1970-01-01 come from era arithmetic over 400-year cycles of 146097 days, with each year shifted
 * to start in March so the leap day falls last. Out-of-range fields and instants a GpsTime cannot
 * hold become kGpsTimeNone.
 */
#include "devtool/core/GpsTime.h"

#include <chrono>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date; the day may run past the end of its month
// (counted on through the month lengths).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as months 11 and 12 of the previous year, so the leap day ends the
  // shifted year.
  year -= month <= 2;
  // Floors the division for negative years, which plain / would round toward zero.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;  // [0, 399]
  const std::int64_t m = month;
  // From March the month lengths run 31, 30, 31, 30, 31 twice, which (153 * m + 2) / 5 reproduces;
  // May (m 2) gives 308 / 5 = 61 days before it.
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01: for 1970-01-01 era 4 and
  // dayOfEra 135080 give 584388 + 135080 = 719468, so the epoch gives 0.
  return era * 146097 + dayOfEra - 719468;
}

// The date of a day number since 1970-01-01.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;  // [0, 146096]
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // [0, 399]
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;  // [0, 11]
  day = static_cast<unsigned>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2);
}

// The calendar fields of a number of milliseconds since 1970-01-01 (not negative).
CalendarTime CalendarFromUnixMilliseconds(std::int64_t ms) {
  const std::int64_t days = ms / (kSecondsPerDay * 1000);
  const std::int64_t msOfDay = ms % (kSecondsPerDay * 1000);
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  // Day 0 gives (0 + 4) % 7 = 4, matching the header's count from 0 = Sunday.
  c.dayOfWeek = static_cast<std::uint16_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
  c.hour = static_cast<std::uint16_t>(msOfDay / 3600000);
  c.minute = static_cast<std::uint16_t>(msOfDay / 60000 % 60);
  c.second = static_cast<std::uint16_t>(msOfDay / 1000 % 60);
  c.milliseconds = static_cast<std::uint16_t>(msOfDay % 1000);
  return c;
}

}  // namespace

CalendarTime GpsTimeToCalendar(GpsTime time) {
  return CalendarFromUnixMilliseconds(GpsTimeToUnix(time) * 1000);
}

GpsTime CalendarToGpsTime(const CalendarTime& c) {
  // Day 31 passes for any month; DaysFromCivil then counts it on, so 31 April gives day index 61
  // from 1 March, which is 1 May.
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 ||
      c.second > 59)
    return kGpsTimeNone;
  const std::int64_t unixSeconds = DaysFromCivil(c.year, c.month, c.day) * kSecondsPerDay +
                                   c.hour * 3600 + c.minute * 60 + c.second;
  return UnixToGpsTime(unixSeconds);
}

CalendarTime MakeCalendarTime(int year, int month, int day, int hour, int minute, int second) {
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  c.hour = static_cast<std::uint16_t>(hour);
  c.minute = static_cast<std::uint16_t>(minute);
  c.second = static_cast<std::uint16_t>(second);
  return c;
}

std::int64_t GpsTimeToUnix(GpsTime time) {
  return kGpsTimeUnixOffset + time;
}

GpsTime UnixToGpsTime(std::int64_t unixSeconds) {
  const std::int64_t t = unixSeconds - kGpsTimeUnixOffset;
  // A time before 1989-12-31 makes t negative, and one more than UINT32_MAX seconds later would
  // overflow a GpsTime; both give kGpsTimeNone.
  if (t < 0 || t > static_cast<std::int64_t>(UINT32_MAX)) return kGpsTimeNone;
  return static_cast<GpsTime>(t);
}

GpsTime GpsTimeNow() {
  using namespace std::chrono;
  return UnixToGpsTime(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

CalendarTime CalendarNowUtc() {
  using namespace std::chrono;
  return CalendarFromUnixMilliseconds(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
