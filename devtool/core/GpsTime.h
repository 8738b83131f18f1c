#pragma once
// The device tool's time: whole seconds since 1989-12-31 00:00:00 UTC, and its calendar form.

#include <cstdint>

// Seconds since 1989-12-31 00:00:00 UTC. 0 means "no time"; kGpsTimeInvalid and
// kGpsTimeInvalidAlt are treated as invalid where a reader or a protocol says so.
using GpsTime = std::uint32_t;

constexpr GpsTime kGpsTimeNone = 0;
constexpr GpsTime kGpsTimeInvalid = 0x7FFFFFFF;
constexpr GpsTime kGpsTimeInvalidAlt = 0xFFFFFFFF;

// 1989-12-31 00:00:00 UTC in seconds since 1970-01-01.
constexpr std::int64_t kGpsTimeUnixOffset = 631065600;

// Calendar fields in the order of the system's calendar time record.
struct CalendarTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;      // 1..12
  std::uint16_t dayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday; not read by CalendarToGpsTime
  std::uint16_t day = 0;        // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// The calendar fields of time, no time-zone shift; milliseconds are 0. Exact for every time up to
// 2099-12-31 23:59:59 (the range devices use) and beyond it, following the Gregorian calendar.
CalendarTime GpsTimeToCalendar(GpsTime time);

// The inverse: seconds of the day plus 86400 times the day number, milliseconds and day of week
// ignored. The day is counted through the month lengths, so 30 February is 2 March (1 March in a
// leap year), as a device or a typed date may give it. Gives 0 (no time) for fields out of range
// (month 1..12, day 1..31, hour 0..23, minute and second 0..59) and for instants before
// 1989-12-31 00:00:00 or beyond 2126-02-06 06:28:15, which a GpsTime cannot hold.
GpsTime CalendarToGpsTime(const CalendarTime& calendar);

// Convenience for building calendar times field by field.
CalendarTime MakeCalendarTime(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);

// Seconds since 1970-01-01 UTC and back; a value a GpsTime cannot hold gives 0.
std::int64_t GpsTimeToUnix(GpsTime time);
GpsTime UnixToGpsTime(std::int64_t unixSeconds);

// The current system time (UTC) as a GpsTime and as calendar fields with milliseconds.
GpsTime GpsTimeNow();
CalendarTime CalendarNowUtc();
