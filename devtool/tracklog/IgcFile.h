#pragma once
// IGC flight recorder files: reading one into a track log, writing a track log with the device
// tool's own security record (G record), checking that record, and the small edits a save
// makes (pilot lines added to an instrument's file, the proposed file name).
//
// Reading is lenient about line ends (CR LF, LF or CR alone) and skips record types it does not
// use; writing is exact: CR LF line ends, the documented field widths.

#include "devtool/core/GpsTime.h"
#include "devtool/core/SecurityKeys.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/TrackLog.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The longest line the reader looks at and the longest header text the writer puts in a line
// [characters].
constexpr std::size_t kIgcLineMax = 80;
constexpr std::size_t kIgcHeaderTextMax = 80;

// Thousandths of a minute of arc to semicircles (2^31 / (180 x 60000)).
constexpr double kSemicirclesPerMilliMinute = 198.8410785185;

struct IgcParseResult {
  TrackPoints points;        // the first point carries the new-segment flag
  std::string manufacturer;  // the three characters after "A"
  std::string serial;  // the logger serial, three characters; "000" when the A record has none
  GpsTime date = 0;    // the HFDTE date at 00:00:00
  std::string error;   // why the text was refused (at most 80 characters); empty on success
};

// Reads IGC text: the A record first (manufacturer and serial), the HFDTE date in either form
// ("HFDTEDDMMYY" or "HFDTEDATE:DDMMYY[,NN]"), one I record (a "TDS" extension from column 36
// on gives the milliseconds of each fix), and the B records. A B record at the time of the one
// before it is skipped; one 3600 s or more before it is taken as the next day. Other record
// types are skipped. Lines end at LF, CR LF or a CR alone; only their first 80 characters are
// read; empty lines are skipped.
// Gives the number of points, or -1 with result.error: "No A-record found", "Missing A-record",
// "Multiple A-records", "Multiple HFDTE-records", "Multiple I-records", "Missing HFDTE-record
// before line %d", "Format error on line %d", "No positions found".
int ParseIgcText(std::string_view text, IgcParseResult& result);

// A task declared in the instrument, written as C records when asked.
struct IgcTaskPoint {
  std::int32_t latitude = 0;   // [semicircles]
  std::int32_t longitude = 0;  // [semicircles]
  std::string name;
};
struct IgcTask {
  GpsTime declared = 0;    // declaration date and time
  GpsTime flightDate = 0;  // day of the flight
  int number = 0;
  std::string name;
  std::vector<IgcTaskPoint> points;  // take-off, start, turn points, finish, landing
};

struct IgcWriteInput {
  std::span<const TrackPointRecord> points;
  int origin = kOriginFile;  // only a log downloaded by this program (kOriginDownload) is signed
  std::string pilot;
  std::string gliderType;
  std::string gliderId;
  std::string competitionId;
  std::string competitionClass;
  std::string site;
  std::string productDescription;  // the unit's text for the A record
  std::string serial = "000";      // logger serial: three characters (a shorter one is filled
                                   // up with "0"), or none
  CalendarTime downloadTime;       // UTC
  bool sign = false;               // write the G record (origin kOriginDownload only)
  bool addEnl = false;             // engine noise from each point's depth value
  bool writeTask = false;          // C records from task, when given
  const IgcTask* task = nullptr;
  int version = -1;  // program version for the LXQV line (-1: NavdropVersionNumber())
};

// Builds the IGC text of in.points: A, H, I (with ENL), C (task), B, LXQV lines and, when signed,
// the G record; CR LF after every line. Header texts are cleaned (CleanIgcHeaderText) so that no
// text can start a record of its own. Positions are rounded to thousandths of a minute,
// altitudes to whole metres (half away from zero) and limited to the five-character field
// (-9999..99999).
// Gives the length of text, or -1 when there is no point or memory ran out. *signedOut (when
// given) tells whether a G record was written.
int WriteIgcText(const IgcWriteInput& in, std::string& text, bool* signedOut = nullptr);

// Header text fit for one IGC line: control characters (below 0x20, and 0x7F) removed, cut to
// kIgcHeaderTextMax characters.
std::string CleanIgcHeaderText(std::string_view text);

// The security record is an integrity mark, not a signature (see SecurityKeys.h): it shows that
// the covered lines are unchanged since a program holding the same key wrote them.
//
// The 16 hexadecimal digits of the security record for a file whose lines before the G record
// ran the CRC-32 register up to crc (from kCrc32Initial, line ends included): the register is
// run over the key's constant bytes, four at a time, the two results form a 64-bit value (the
// first in the low half), and its bits are rearranged by the key's permutation.
std::string IgcSecurityDigits(std::uint32_t crc, const IgcSecurityKey& key);

enum class IgcSecurityResult { Passed, Failed, NoRecord };

// Checks the security record of a whole file: lines of the types A, B, C, I, HF and LX are
// covered in full (line ends included), other H and L lines are skipped, and any other line
// before the G record fails the check. After the record's 16 digits only CR and LF may follow.
IgcSecurityResult CheckIgcSecurity(std::string_view file,
                                   const IgcSecurityKey& key = CurrentIgcSecurityKey());
// "Security check PASSED", "Security check FAILED" or "No security record".
const char* IgcSecurityResultText(IgcSecurityResult result);

// The pilot texts of a save; a save from an instrument's file shows the ones the file holds.
struct IgcPilotValues {
  std::string pilot;
  std::string gliderType;
  std::string gliderId;
  std::string site;
  std::string competitionClass;
  bool empty() const {
    return pilot.empty() && gliderType.empty() && gliderId.empty() && site.empty() &&
           competitionClass.empty();
  }
};

// The texts of the first HFPLT, HFGTY, HFGID, HFSIT and HFCCL lines: what follows the ":" (or
// the five-letter code when there is none), leading and trailing blanks removed.
IgcPilotValues ReadIgcPilotHeaders(std::string_view file);

// file with the lines "LPLTNAME ", "LPLTGLIDERTYPE ", "LPLTGLIDERID ", "LPLTSITE " and
// "LPLTCLASS " followed by the typed texts (cleaned; only the texts not empty) inserted before
// its first line that begins with "B" or "C" (at the end when there is none). The new lines end
// like the file's first line (CR LF unless it ends in LF alone).
std::string InsertIgcPilotLines(std::string_view file, const IgcPilotValues& typed);

// "YYYY-MM-DD-hh-mm-ss.igc" from the time of the first point.
std::string IgcFileNameProposal(GpsTime firstPointTime);
