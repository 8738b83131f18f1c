#pragma once
// Magellan track files (".log", read only): NMEA 0183 style "$PMGNTRK" sentences with their
// checksums, one per point, an optional "$PMGNFMT" format line first and "$PMGNCMD,END" last.

#include "devtool/files/TrackFileText.h"

#include <string>
#include <string_view>
#include <vector>

// The NMEA checksum of a sentence body (the characters between "$" and "*"): their exclusive-or.
unsigned char NmeaChecksum(std::string_view body);

// The fields of a sentence body, cut at every ",".
std::vector<std::string_view> SplitSentenceFields(std::string_view body);

// "ddmm.mmm" with degreeDigits digits of degrees (2 for a latitude, 3 for a longitude) as
// degrees; false for other text, minutes of 60 or more, or degrees not below limit.
bool ParseDegreesMinutes(std::string_view text, std::size_t degreeDigits, double limit,
                         double& degrees);

// Decodes a file. Lines end at CR LF or LF; line 1 is skipped when it begins "$PMGNFMT,". Every
// other non-empty line needs a valid checksum ("*" and two upper-case hexadecimal digits after
// the body); "$PMGNCMD,END" ends the file. "$PMGNTRK" fields: latitude ddmm.mmm (below 90
// degrees), "N"/"S", longitude dddmm.mmm (below 180 degrees), "E"/"W", altitude (whole number),
// "M" or "F" (feet, x 0.3048 rounded), time hhmmss.ss (rounded to the second), status ("A";
// any other skips the point), a name (ignored), date ddmmyy (year 2000 + yy). Times are UTC;
// only the first point starts a segment. Gives the number of points, or -1 with error "Bad line
// %d" (lines counted from 1) for any other line or a field in error.
int ParseMagellanTrackText(std::string_view text, TrackFileResult& result, std::string& error);

// ParseMagellanTrackText with the error box (caption "Decoding track log file"). Gives the
// number of points, 0 after the box; result is unchanged then.
int ReadMagellanTrack(std::string_view text, TrackFileResult& result);
