#include "album/common/DateTime.h"

#include "album/common/NumberText.h"

#include <cmath>

namespace {

constexpr qint64 kMSecsPerDay = 86400000;
constexpr qint64 kFirstDay = -693593;     // 0001-01-01
constexpr qint64 kLastDay = 2958465;      // 9999-12-31
constexpr qint64 kJulianOrigin = 2415019;  // Julian day of 1899-12-30

// Days since 1970-01-01 of a proleptic Gregorian date, and back (valid for any year).
qint64 DaysFromCivil(qint64 year, int month, int day) {
  year -= month <= 2;
  const qint64 era = (year >= 0 ? year : year - 399) / 400;
  const qint64 yearOfEra = year - era * 400;
  const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(qint64 days, int& year, int& month, int& day) {
  days += 719468;
  const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
  const qint64 dayOfEra = days - era * 146097;
  const qint64 yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const qint64 mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The day (integer part, counted back before the origin) and the time of day [ms], rounded to
// the millisecond with 24:00 carried into the next day. False for values too large to hold.
bool SplitDateTime(TDateTime value, qint64& day, qint64& msOfDay) {
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
  const double whole = std::trunc(value);
  day = static_cast<qint64>(whole);
  msOfDay = std::llround(std::fabs(value - whole) * MSecsPerDay);
  if (msOfDay >= kMSecsPerDay) {
    msOfDay -= kMSecsPerDay;
    ++day;
  }
  return true;
}

TDateTime Combine(qint64 day, double timeOfDay) {
  const double d = static_cast<double>(day);
  return day >= 0 ? d + timeOfDay : d - timeOfDay;
}

void AppendNumber(QString& out, int value, int width) {
  char digits[12];
  int n = 0;
  unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out += u'-';
  for (int k = n; k < width; ++k) out += u'0';
  while (n > 0) out += QLatin1Char(digits[--n]);
}

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

}  // namespace

TDateTime UnixToDateTime(double unixSeconds) { return unixSeconds / SecsPerDay + UnixDateDelta; }

double DateTimeToUnix(TDateTime value) {
  return std::round((value - UnixDateDelta) * MSecsPerDay) / 1000.0;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  value = static_cast<double>(DaysFromCivil(year, month, day)) + UnixDateDelta;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value))
    throw EConvertError("Invalid argument to date encode");
  return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    throw EConvertError("Invalid argument to time encode");
  return (((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  const TDateTime date = EncodeDate(year, month, day);
  return Combine(static_cast<qint64>(date), EncodeTime(hour, minute, second, msec));
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  TDateTimeParts parts{};
  qint64 day = 0, ms = 0;
  if (!SplitDateTime(value, day, ms) || day < kFirstDay || day > kLastDay) return parts;
  CivilFromDays(day - static_cast<qint64>(UnixDateDelta), parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.msec = static_cast<int>(ms % 1000);
  parts.dayOfWeek = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;  // day 0 was a Saturday
  return parts;
}

QString FormatDateTime(QStringView pattern, TDateTime value) {
  const TDateTimeParts t = DecodeDateTime(value);
  QString out;
  out.reserve(pattern.size() + 8);
  char16_t lastToken = 0;
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n;) {
    const char16_t c = pattern[i].unicode();
    if (c == u'\'' || c == u'"') {
      qsizetype close = i + 1;
      while (close < n && pattern[close] != c) ++close;
      out += pattern.sliced(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    char16_t token = UpperAscii(c);
    if (token < u'A' || token > u'Z') {
      out += QChar(c);
      ++i;
      continue;
    }
    qsizetype count = 1;
    while (i + count < n && UpperAscii(pattern[i + count].unicode()) == token) ++count;
    if (token == u'M' && lastToken == u'H') token = u'N';
    lastToken = token;
    switch (token) {
      case u'Y':
        if (count <= 2)
          AppendNumber(out, t.year % 100, 2);
        else
          AppendNumber(out, t.year, 4);
        break;
      case u'M':
        AppendNumber(out, t.month, count == 1 ? 1 : 2);
        break;
      case u'D':
        AppendNumber(out, t.day, count == 1 ? 1 : 2);
        break;
      case u'H':
        AppendNumber(out, t.hour, count == 1 ? 1 : 2);
        break;
      case u'N':
        AppendNumber(out, t.minute, count == 1 ? 1 : 2);
        break;
      case u'S':
        AppendNumber(out, t.second, count == 1 ? 1 : 2);
        break;
      case u'Z':
        AppendNumber(out, t.msec, count >= 3 ? 3 : 1);
        break;
      default:
        out += pattern.sliced(i, count);
        break;
    }
    i += count;
  }
  return out;
}

QDateTime DateTimeToQDateTime(TDateTime value) {
  qint64 day = 0, ms = 0;
  if (!SplitDateTime(value, day, ms)) return {};
  const QDate date = QDate::fromJulianDay(day + kJulianOrigin);
  if (!date.isValid()) return {};
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
  if (!value.isValid()) return 0;
  const QDateTime utc = value.toUTC();
  return Combine(utc.date().toJulianDay() - kJulianOrigin,
                 utc.time().msecsSinceStartOfDay() / MSecsPerDay);
}
