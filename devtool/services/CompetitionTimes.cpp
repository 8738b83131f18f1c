#include "devtool/services/CompetitionTimes.h"

#include <cstdio>

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// Digits at text[at...] as a number (at most 9 digits); false without a digit.
bool Number(std::string_view text, std::size_t& at, int& value) {
  const std::size_t from = at;
  value = 0;
  while (at < text.size() && at - from < 9 && text[at] >= '0' && text[at] <= '9')
    value = value * 10 + (text[at++] - '0');
  return at > from;
}

bool Take(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::string FormatCompetitionTime(GpsTime time) {
  if (time == 0) return {};
  const CalendarTime t = GpsTimeToCalendar(time);
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d-%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<GpsTime> ParseCompetitionTime(std::string_view text) {
  text = text.substr(0, 79);
  std::size_t at = 0;
  while (at < text.size() && Blank(text[at]))
    ++at;
  if (at == text.size()) return GpsTime{0};
  int year, month, day, hour, minute, second;
  if (!Number(text, at, year) || year > 2999 || !Take(text, at, '-') || !Number(text, at, month) ||
      month < 1 || month > 12 || !Take(text, at, '-') || !Number(text, at, day) || day < 1 ||
      day > 31)
    return std::nullopt;
  if (at >= text.size() || !Blank(text[at])) return std::nullopt;
  while (at < text.size() && Blank(text[at]))
    ++at;
  if (!Number(text, at, hour) || hour > 23 || !Take(text, at, ':') || !Number(text, at, minute) ||
      minute > 59 || !Take(text, at, ':') || !Number(text, at, second) || second > 59)
    return std::nullopt;
  while (at < text.size() && Blank(text[at]))
    ++at;
  if (at != text.size()) return std::nullopt;
  if (year < 1990) return std::nullopt;  // before the device tool's epoch
  return CalendarToGpsTime(MakeCalendarTime(year, month, day, hour, minute, second));
}

std::string ReadCompetitionTimes(std::string_view startText, std::string_view stopText,
                                 GpsTime& start, GpsTime& stop) {
  const std::optional<GpsTime> a = ParseCompetitionTime(startText);
  if (!a) return "Bad start time";
  const std::optional<GpsTime> b = ParseCompetitionTime(stopText);
  if (!b) return "Bad stop time";
  if (*a != 0 && *b != 0 && *a >= *b) return "Stop time before start time";
  start = *a;
  stop = *b;
  return {};
}
