#include "devtool/protocols/topnav/MxpLog.h"

#include "devtool/core/DigitText.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/files/MagellanTrackFile.h"

namespace topnav {

namespace {

constexpr double kSemicirclesPer24000th = 497.1026962963;  // 2^31 / 180 / 24000

// The length check and the checksum over the characters before position at.
int Checked(std::string_view line, std::size_t length, std::string& error) {
  if (line.size() < length) {
    error = "Too short line";
    return -1;
  }
  const std::size_t at = length - 2;
  std::uint32_t sum = 0;
  if (!FixedHex(line, at, 2, sum)) {
    error = "Bad checksum format";
    return -1;
  }
  if (NmeaChecksum(line.substr(0, at)) != sum) {
    error = "Bad checksum";
    return -1;
  }
  return 0;
}

}  // namespace

std::string MxpLogReader::ProductLine() const {
  return (fXcTrainer ? "XC Trainer V" : "Top Navigator V") + fVersion +
         FormatPercent(", S/N %", fSerial);
}

int MxpLogReader::Header(std::string_view line, std::string& error) {
  if (Checked(line, 38, error) != 0) return -1;
  if (line.substr(0, 3) != (fXcTrainer ? "@xc" : "@tn")) {
    error = "Bad identifier";
    return -1;
  }
  const std::string_view v = line.substr(3, 4);
  fVersion = fXcTrainer ? std::string(v.substr(0, 1)) + "." + std::string(v.substr(1, 1)) + "-" +
                              std::string(v.substr(2, 2))
                        : std::string(v.substr(0, 1)) + "." + std::string(v.substr(1, 3));
  std::uint32_t serial = 0;
  if (!FixedHex(line, 7, 4, serial)) {
    error = "Bad S/N entry";
    return -1;
  }
  fSerial = static_cast<int>(serial);
  int f[6];
  for (int i = 0; i < 6; ++i)
    if (!FixedDecimal(line, 13 + 2 * static_cast<std::size_t>(i), 2, f[i])) {
      error = "Bad start time entry";
      return -1;
    }
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 24 || f[4] > 59 || f[5] > 59) {
    error = "Bad start time value";
    return -1;
  }
  if (line.substr(25, 2) != "01") {
    error = "Bad geodetic ID";
    return -1;
  }
  std::uint32_t count = 0, interval = 0;
  if (!FixedHex(line, 27, 4, count)) {
    error = "Bad track positions entry";
    return -1;
  }
  if (!FixedHex(line, 31, 2, interval)) {
    error = "Bad interval entry";
    return -1;
  }
  if (line[33] < '0' || line[33] > '2') {
    error = "Bad position format entry";
    return -1;
  }
  fFormat = line[33] - '0';
  fAnnounced = count;
  // An hour of 24 is midnight of the next day.
  fStart = CalendarToGpsTime(MakeCalendarTime(2000 + f[0], f[1], f[2])) +
           static_cast<GpsTime>(f[3] * 3600 + f[4] * 60 + f[5]);
  fHaveHeader = true;
  return 0;
}

int MxpLogReader::Position(std::string_view line, std::string& error) {
  const bool both = fFormat == 2;
  if (Checked(line, both ? 32 : 28, error) != 0) return -1;
  std::uint32_t number = 0, value = 0, valid = 0;
  if (!FixedHex(line, 0, 4, number)) {
    error = "Bad record number entry";
    return -1;
  }
  if (fNextRecord < 0 ? number > 1 : number != static_cast<std::uint32_t>(fNextRecord)) {
    error = "Bad record number sequence";
    return -1;
  }
  if (!FixedHex(line, 4, 4, value)) {
    error = "Bad position time entry";
    return -1;
  }
  if (!FixedHex(line, 8, 2, valid)) {
    error = "Bad GPS pos. valid entry";
    return -1;
  }
  std::int32_t latitude, longitude, first, second = 0;
  if (!FixedSignedHex(line, 10, 6, 24, latitude) || !FixedSignedHex(line, 16, 6, 24, longitude)) {
    error = "Bad position value entry";
    return -1;
  }
  if (!FixedSignedHex(line, 22, 4, 16, first) ||
      (both && !FixedSignedHex(line, 26, 4, 16, second))) {
    error = "Bad height entry";
    return -1;
  }
  if (fNextRecord >= 0 && value < fLastValue) fDays += 86400;
  fLastValue = value;
  fNextRecord = static_cast<int>(number) + 1;
  TrackPointRecord p;
  p.time = fStart + value + fDays - static_cast<GpsTime>(fUtcOffset);
  p.latitude = RoundToSemicircles(latitude * kSemicirclesPer24000th);
  p.longitude = RoundToSemicircles(longitude * kSemicirclesPer24000th);
  switch (fFormat) {
    case 0:
      p.pressureAltitude = first;
      break;
    case 1:
      p.gpsAltitude = first * 10;
      break;
    default:
      p.pressureAltitude = first;
      p.gpsAltitude = second * 10;
      break;
  }
  p.flags = fPoints.empty() ? kPointNewSegment : 0;
  if (AppendTrackPoint(fPoints, p) != 0) {
    error = "Memory allocation error";
    return -1;
  }
  return 0;
}

int MxpLogReader::Line(std::string_view line, std::string& error) {
  if (line.empty()) return 0;
  return fHaveHeader ? Position(line, error) : Header(line, error);
}

}  // namespace topnav
