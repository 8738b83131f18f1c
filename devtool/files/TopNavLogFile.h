#pragma once
// The TNCM track log of Top Navigator and XC Trainer units, as they send it and as ".tnc" files
// keep it: a start record, then blocks of position records each opened by a time record, and
// "@EOF". The record machine is fed one line at a time, so the download and the file reader
// share it.
//
// Lines: XON and XOFF are dropped by the caller; a line ends at LF, a CR ends its useful part;
// blanks are collapsed (leading and trailing removed, inner runs made one) and empty lines
// skipped. Records (characters counted from 1):
//   start  78 characters, "@TN" first; 4 the position format (see TncmFormat); 5-8 the serial
//          number (hexadecimal); 15-20 year - 2000, month, day; 21-28 decimal, 29-30, 42-69 and
//          72-77 hexadecimal digits. Lines before a valid start record are passed over.
//   time   14 characters: HHMMSS, 4 hexadecimal digits, 1 decimal digit, "AC", one more.
//   fix    30 characters (34 in format 2): latitude and longitude in 6 hexadecimal digits each
//          (signed 24 bits, 1/6000 degree, at most 540000 and 1080000 in magnitude), the
//          altitudes of the format in 4 hexadecimal digits each (signed 16 bits, metres), then 11
//          hexadecimal digits. A fix that does not read is bad and kept in its place.
//   end    "@EOF".
// A block is timed when the next time record (or the end record) closes it: its fixes get
// T, T + 1, ... with T the date + the day offset + its time record's time of day - the UTC
// offset. Bad fixes mark the block as ignored once; the good ones after them are timed from the
// end of the block's 30-second window.

#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which altitudes a fix carries.
enum class TncmFormat { Pressure = 0, Gps = 1, Both = 2 };

// Numbers of "E202 Format error %".
namespace tncm_fault {
constexpr int kNoTimeRecord = 1;        // the line after the start record is not a time record
constexpr int kTimeTooSoon = 2;         // less than 30 s after the previous time record
constexpr int kTooManyFixes = 3;        // more than 40 fixes after a time record
constexpr int kGoodAfterBadAtEnd = 10;  // closed by the end record
constexpr int kBadAfterGood = 11;
constexpr int kBlockTooLong = 13;  // more than 30 timed fixes
constexpr int kTailDoesNotFit = 14;
constexpr int kClosedByTime = 10;  // added when a time record closed the block
}  // namespace tncm_fault

class TncmLogReader {
 public:
  // formatFromStartRecord: the start record's character 4 chooses the format ("0" pressure,
  // "2" both, anything else GPS); false: always GPS (Top Navigator). utcOffset [s] is taken
  // from every time.
  TncmLogReader(bool formatFromStartRecord, std::int32_t utcOffset)
      : fFormatFromStart(formatFromStartRecord), fUtcOffset(utcOffset) {}

  // One line as received (without its LF). 0, or the fault number.
  int Line(std::string_view raw);

  bool Started() const { return fStarted; }
  bool Ended() const { return fEnded; }
  int IgnoredBlocks() const { return fIgnored; }
  int Serial() const { return fSerial; }
  TncmFormat Format() const { return fFormat; }
  TrackPoints& Points() { return fPoints; }

 private:
  struct Fix {
    bool good;
    TrackPointRecord point;
  };
  int StartRecord(std::string_view line);
  int TimeRecord(std::string_view line, std::uint32_t& secondOfDay) const;
  Fix FixRecord(std::string_view line) const;
  int CloseBlock(bool byTimeRecord);

  const bool fFormatFromStart;
  const std::int32_t fUtcOffset;
  bool fStarted = false, fEnded = false, fTimed = false;
  TncmFormat fFormat = TncmFormat::Gps;
  int fSerial = 0;
  GpsTime fDate = 0;
  std::uint32_t fDayOffset = 0;
  std::uint32_t fBlockTime = 0;  // time of day of the open block's time record
  std::vector<Fix> fBlock;
  int fIgnored = 0;
  TrackPoints fPoints;
};

// The longest line of a TNCM log [characters]; a longer one gives "E203 Too long sentence".
constexpr std::size_t kTncmLineMax = 99;

// Reads a ".tnc" file (the raw log a download kept) with the start record's format. Gives the
// number of points, or -1 with error: "Missing start record", "Missing end-of-file record",
// "Too long sentence", "Format error %".
int ParseTopNavLogText(std::string_view text, std::int32_t utcOffset, TrackFileResult& result,
                       std::string& error);

// The UTC offset of "Set UTC offset for TN" [s]: the setting holds signed minutes.
std::int32_t TopNavUtcOffset();

// ParseTopNavLogText with the error box (caption "Decoding track log file"); the number of
// points, 0 after the box.
int ReadTopNavLog(std::string_view text, TrackFileResult& result);
