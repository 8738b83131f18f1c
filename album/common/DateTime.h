#pragma once
// TDateTime: a point in time as days since 1899-12-30 00:00, the fraction being the time of day.
// Values before the origin keep the classic form: the integer part counts the days back and the
// fraction's absolute value is the time of day (-1.25 is 1899-12-29 06:00). Dates are
// proleptic Gregorian; no time zone is attached (the album keeps UTC or camera-local times).

#include <QDateTime>
#include <QString>
#include <QStringView>

using TDateTime = double;

constexpr double UnixDateDelta = 25569.0;  // 1970-01-01 as TDateTime
constexpr double SecsPerDay = 86400.0;
constexpr double MSecsPerDay = 86400000.0;

// unixSeconds / 86400 + 25569, no time-zone shift.
TDateTime UnixToDateTime(double unixSeconds);
// The inverse [s], rounded to whole milliseconds.
double DateTimeToUnix(TDateTime value);

// Years 1..9999; false for a date that does not exist (2001-02-29).
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
// Throws EConvertError on a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
// The fraction of a day; throws EConvertError outside 0..23 h, 0..59 min, 0..59 s, 0..999 ms.
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// Date and time together; before 1899-12-30 the time is subtracted (the classic form).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

struct TDateTimeParts {
  int year, month, day, hour, minute, second, msec;
  int dayOfWeek;  // 1 = Sunday .. 7 = Saturday
};
// Rounded to the nearest millisecond first; a time that rounds up to 24:00 is 00:00 of the next
// day. Values that are not finite or lie outside the years 1..9999 give all parts 0.
TDateTimeParts DecodeDateTime(TDateTime value);

// Formats with the classic date-time pattern letters (either case):
//   y, yy: year in 2 digits; yyy, yyyy: 4 digits
//   m, mm: month (1, 01), or minutes when it follows an h/hh, with only non-letters between
//   d, dd: day; h, hh: hour (0..23); n, nn: minutes; s, ss: seconds; z: ms (7), zzz: (007)
// Text in '...' or "..." is copied without the quotes, every other character as it is.
QString FormatDateTime(QStringView pattern, TDateTime value);

// Qt date-times in UTC. Values out of the Qt range or not finite give an invalid QDateTime.
QDateTime DateTimeToQDateTime(TDateTime value);
// Converted to UTC first; an invalid QDateTime gives 0.
TDateTime QDateTimeToDateTime(const QDateTime& value);
