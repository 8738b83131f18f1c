#pragma once
// The text lines of IQ Basic and Flytec 6015 instruments (57600 baud): the commands the program
// sends and the answers it reads, as pure functions over their text. Fields of the list and
// waypoint lines end at ";".
//
// Where the layouts come from: the maker's public "Communication protocol 6015" (V1.3.00) as a
// widely used open description of it reads it: parameter answers "RPA_<nn>_" with the value's
// bytes as hexadecimal pairs, least significant first; list lines
// "<index>;<yy.mm.dd>;<hh:mm:ss>;<UTC offset>;<duration hh:mm:ss>;..." ended by " Done" (or
// "No Data"); waypoint lines "<name>;<N|S>  dd'mm.mmm;<E|W> ddd'mm.mmm;<altitude>;<radius>".
// Every such choice is in this file, so that a real unit's trace can correct it here.

#include "devtool/core/GpsTime.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iqbasic {

// Product requests: the serial number (4 bytes), the device type (1 byte) and the software
// version (2 bytes: value / 1000, value / 100 mod 10, value mod 100 as "%d.%d.%02d").
inline constexpr std::string_view kSerialRequest = "RPA_00\r\n";
inline constexpr std::string_view kTypeRequest = "RPA_01\r\n";
inline constexpr std::string_view kVersionRequest = "RPA_02\r\n";
inline constexpr std::string_view kTrackListRequest = "ACT_20_  \r\n";
inline constexpr std::string_view kWaypointsRequest = "ACT_31_00\r\n";
inline constexpr std::string_view kWaypointUploadCommand = "ACT_32_00\r\n";
// "ACT_21_" + the track's index as two upper-case hexadecimal digits + CR LF.
std::string TrackRequest(int index);

// The value of a parameter answer "RPA_<nn>_<hex pairs>" for parameter (0 to 2): its bytes,
// least significant first, as a number; nothing for another line, an odd count, a bad digit or
// more than 4 bytes.
std::optional<std::uint32_t> ParameterValue(std::string_view line, int parameter);

struct Product {
  std::uint32_t serial = 0;
  int type = 0;
  int version = 0;  // 1305 is "1.3.05"
};
// "IQ-BASIC" for device type 0, "6015" for the others.
std::string ModelName(int type);
// "%s, SW %d.%d.%02d, S/N %d".
std::string ProductLine(const Product& product);

// One line of the track list: index (decimal), date yy.mm.dd, start hh:mm:ss (UTC), the UTC
// offset, the duration hh:mm:ss, further fields not read. False for a line that does not read
// (" Done" and "No Data" among them).
struct ListedLine {
  int index = 0;
  GpsTime start = 0;
  std::uint32_t duration = 0;  // [s]
};
bool ParseTrackListLine(std::string_view line, ListedLine& track);

// One waypoint line as read with "ACT_31_00": gives 0, or the number of the field that does not
// read (1 name, 2 latitude, 3 longitude, 4 altitude, 5 field count). The identifier is the
// name's first word (at most 6 characters), the comment the name (blanks trimmed).
int ParseWaypointLine(std::string_view line, WaypointRecord& waypoint);

// The line of one waypoint sent after "ACT_32_00": the comment (or the identifier when it has
// none) made safe for a field and padded or cut to 16 characters,
// "%s;%c  %02d'%02d.%03d;%c %03d'%02d.%03d;%6d;   400\r\n".
std::string WaypointUploadLine(const WaypointRecord& waypoint);

// Whether an answer to a waypoint line is the unit's acceptance (" Done", or "already exist":
// the unit has it).
bool UploadAccepted(std::string_view answer);

}  // namespace iqbasic
