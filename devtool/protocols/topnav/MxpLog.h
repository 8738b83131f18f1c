#pragma once
// The MXP track log of Top Navigator (type 9) and XC Trainer (type 10) units: a header line and
// one line per position, each ending with two hexadecimal digits, the exclusive-or of the
// characters before them. A record machine fed one line at a time (CR and LF removed).
//
// Header (characters counted from 0): 0-2 "@tn" or "@xc"; 3-6 the version; 7-10 the serial number
// (hexadecimal); 13-24 year - 2000, month, day, hour, minute, second (decimal pairs); 25-26 the
// geodetic ID "01"; 27-30 the number of positions; 31-32 the interval (hexadecimal); 33 the
// position format ("0" pressure altitude, "1" GPS altitude, "2" both); checksum over 0-35 in
// 36-37. Position: 0-3 the record number, 4-7 seconds after the start (counting again after a
// fall), 8-9 the GPS-valid entry, 10-15 latitude, 16-21 longitude (signed, 1/24000 degree),
// 22-25 the altitude of the format (format 2: pressure, then GPS in 26-29), all hexadecimal;
// checksum over the characters before it (0-25, or 0-29 in format 2).

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace topnav {

constexpr std::size_t kMxpLineMax = 100;

class MxpLogReader {
 public:
  // xcTrainer: type 10 ("@xc"), else type 9 ("@tn"); utcOffset [s] is taken from the times of
  // a Top Navigator only.
  MxpLogReader(bool xcTrainer, std::int32_t utcOffset)
      : fXcTrainer(xcTrainer), fUtcOffset(xcTrainer ? 0 : utcOffset) {}

  // One line. Gives 0, or -1 with error (the text after "E202 "; "Memory allocation error"
  // when the points do not fit).
  int Line(std::string_view line, std::string& error);

  bool HaveHeader() const { return fHaveHeader; }
  // Every announced position has arrived (at once for a header announcing none).
  bool Complete() const { return fHaveHeader && fPoints.size() >= fAnnounced; }
  int Announced() const { return static_cast<int>(fAnnounced); }
  int Serial() const { return fSerial; }
  const std::string& Version() const { return fVersion; }  // "1.234" or "1.2-34"
  int Format() const { return fFormat; }
  TrackPoints& Points() { return fPoints; }
  // "Top Navigator V1.234, S/N 4660" or "XC Trainer V1.2-34, S/N 4660".
  std::string ProductLine() const;

 private:
  int Header(std::string_view line, std::string& error);
  int Position(std::string_view line, std::string& error);

  const bool fXcTrainer;
  const std::int32_t fUtcOffset;
  bool fHaveHeader = false;
  std::string fVersion;
  int fSerial = 0;
  GpsTime fStart = 0;
  std::size_t fAnnounced = 0;
  int fFormat = 1;
  int fNextRecord = -1;  // -1: the first (0 or 1) not yet seen
  std::uint32_t fLastValue = 0;
  std::uint32_t fDays = 0;
  TrackPoints fPoints;
};

}  // namespace topnav
