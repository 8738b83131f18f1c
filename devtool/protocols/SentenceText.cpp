#include "devtool/protocols/SentenceText.h"

#include "devtool/core/DigitText.h"
#include "devtool/files/MagellanTrackFile.h"

std::string SentenceFieldText(std::string_view text, std::string_view separators) {
  std::string safe(text);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ',' || c == '*' || c == '$' || c == '!' ||
        separators.find(c) != std::string_view::npos)
      c = ' ';
  }
  return safe;
}

std::string ChecksummedSentence(std::string_view body, HexCase hexCase) {
  const char* digits = hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned char sum = NmeaChecksum(body);
  std::string sentence;
  sentence.reserve(body.size() + 6);
  sentence += '$';
  sentence += body;
  sentence += '*';
  sentence += digits[sum >> 4];
  sentence += digits[sum & 0x0F];
  sentence += "\r\n";
  return sentence;
}

namespace {

// A whole number of digits with blanks around (and, in times, between) them; -1 for anything
// else.
long Whole(std::string_view text) {
  long value = 0;
  bool digits = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9' || value > 100000000) return -1;
    value = value * 10 + (c - '0');
    digits = true;
  }
  return digits ? value : -1;
}

// "a<sep>b<sep>c" as three whole numbers.
bool ThreeNumbers(std::string_view text, char separator, long (&parts)[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find(separator) : text.size();
    if (end == std::string_view::npos) return false;
    parts[i] = Whole(text.substr(0, end));
    if (parts[i] < 0) return false;
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  return true;
}

bool HoursMinutesSeconds(std::string_view text, std::uint32_t& seconds) {
  long p[3];
  if (!ThreeNumbers(text, ':', p) || p[0] > 23 || p[1] > 59 || p[2] > 59) return false;
  seconds = static_cast<std::uint32_t>(p[0] * 3600 + p[1] * 60 + p[2]);
  return true;
}

// The numeric start of a firmware text and where it ends.
double FirmwareNumber(std::string_view text, std::size_t& end) {
  double value = 0, scale = 0;
  end = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      break;
    }
  }
  return value;
}

}  // namespace

int SplitChecksummedSentence(std::string_view text, std::vector<std::string_view>& fields,
                             std::size_t maxFields) {
  fields.clear();
  const std::size_t star = text.find('*', text.empty() ? 0 : 1);
  if (star == std::string_view::npos || text.size() - star < 3) return -1;
  const int high = HexDigit(text[star + 1]), low = HexDigit(text[star + 2]);
  if (high < 0 || low < 0) return -1;
  if (NmeaChecksum(text.substr(1, star - 1)) != high * 16 + low) return -1;
  std::string_view body = text.substr(0, star);
  while (fields.size() < maxFields) {
    const std::size_t comma = body.find(',');
    fields.push_back(body.substr(0, comma));
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return static_cast<int>(fields.size());
}

int CompareFirmware(std::string_view a, std::string_view b) {
  std::size_t endA = 0, endB = 0;
  const double numberA = FirmwareNumber(a, endA), numberB = FirmwareNumber(b, endB);
  if (numberA != numberB) return numberA < numberB ? -1 : 1;
  const int rest = a.substr(endA).compare(b.substr(endB));
  return rest < 0 ? -1 : rest > 0 ? 1 : 0;
}

const char* ParseTrackListEntry(std::span<const std::string_view> fields, std::string_view name,
                                TrackListEntry& line) {
  if (fields.size() < 6) return "Too few parameters";
  if (fields[0] != name) return "Bad NMEA identifier";
  const long count = Whole(fields[1]);
  if (count < 0) return "Bad track count parameter";
  const long index = Whole(fields[2]);
  if (index < 0) return "Bad track index parameter";
  long date[3];
  if (!ThreeNumbers(fields[3], '.', date)) return "Bad track date parameter";
  const long day = date[0], month = date[1], year = date[2] + 2000;
  const bool shortMonth = month == 4 || month == 6 || month == 9 || month == 11;
  // February has no 30th or 31st either: those would turn into a day of March.
  if (day < 1 || day > 31 || month < 1 || month > 12 || date[2] > 99 || (shortMonth && day > 30) ||
      (month == 2 && (day > 29 || (day == 29 && year % 4 != 0))))
    return "Bad track date parameter";
  std::uint32_t start = 0, duration = 0;
  if (!HoursMinutesSeconds(fields[4], start)) return "Bad track time parameter";
  if (!HoursMinutesSeconds(fields[5], duration)) return "Bad track duration parameter";
  line.count = static_cast<int>(count);
  line.index = static_cast<int>(index);
  line.start = CalendarToGpsTime(MakeCalendarTime(static_cast<int>(year), static_cast<int>(month),
                                                  static_cast<int>(day))) +
               start;
  line.duration = duration;
  return nullptr;
}
