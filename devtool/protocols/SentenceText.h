#pragma once

#include "devtool/core/GpsTime.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Sentences of the NMEA-style instrument protocols ("$PFMWPR,...*3C\r\n"), shared by every
// family that speaks them.
// Text the user typed (pilot name, glider, waypoint name) made safe to stand as one field of a
// sentence: "," "*" "$" "!" and every control character (CR, LF, XON, XOFF, DEL, ...) become a
// blank, so that the text can neither add a field nor end or start a sentence. Other bytes
// (letters of any language) stay as they are. A protocol whose fields end at other characters
// (";" of the IQ Basic lines) names them in separators; they become blanks too.
std::string SentenceFieldText(std::string_view text, std::string_view separators = {});

enum class HexCase { Upper, Lower };

// "$" + body + "*" + the exclusive-or of every byte of body as two hexadecimal digits in the
// given case + CR LF. The body is sent as it is: clean user text with SentenceFieldText first.
std::string ChecksummedSentence(std::string_view body, HexCase hexCase = HexCase::Upper);

// Checks an answer as units send it ("$PFMSNP,GpsSD,,1234,2.03*5A\r\n"): the exclusive-or of
// every character from the second one up to "*" must equal the two hexadecimal digits (either
// case) after it; what follows the digits (the line end) is not looked at. Then cuts the text
// before "*" at every ",", giving at most maxFields fields (each ends at its ","); field 0 keeps
// its "$". Gives the number of fields, or -1 when there is no "*", fewer than two characters
// after it, a character there that is not a hexadecimal digit, or a different checksum.
int SplitChecksummedSentence(std::string_view text, std::vector<std::string_view>& fields,
                             std::size_t maxFields);

// Firmware versions of instruments ("1.03n", "2.02", "10.0"): the leading number (digits with
// at most one ".") is compared by value, then what follows it as text. Gives <0, 0 or >0 as a
// is older than, the same as, or newer than b. "10.0" is newer than "2.02"; "1.04" newer than
// "1.03n"; "1.03o" newer than "1.03n".
int CompareFirmware(std::string_view a, std::string_view b);

// One line of an instrument's track list ("$PFMLST,003,001,28.07.16,12:34:56,01:02:03"): the
// sentence name, the track count, the track's index, its date (day.month.year, two digits each,
// year + 2000), start time and duration (hours:minutes:seconds, blanks allowed).
struct TrackListEntry {
  int count = 0;
  int index = 0;
  GpsTime start = 0;           // UTC
  std::uint32_t duration = 0;  // [s]
};
// Checks the fields of one track list sentence (fields[0] is its name with the "$") against
// name; gives null and the line, or the error text: "Too few parameters" (fewer than 6 fields),
// "Bad NMEA identifier", "Bad track count parameter", "Bad track index parameter", "Bad track
// date parameter" (day 1-31, month 1-12, no 31st in April, June, September and November, the
// 29th of February only in years divisible by 4), "Bad track time parameter" (hours 0-23,
// minutes and seconds 0-59), "Bad track duration parameter".
const char* ParseTrackListEntry(std::span<const std::string_view> fields, std::string_view name,
                                TrackListEntry& line);
