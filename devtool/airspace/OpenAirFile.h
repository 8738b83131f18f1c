#pragma once
// OpenAir airspace files: the reader (lenient about line ends, blanks, comments and the newer
// records that only describe an airspace) and the writer (exact: CR LF, whole seconds of arc).
//
// Reading, line by line (a line ends at CR LF, LF or CR; leading blanks skipped; empty lines and
// lines starting with "*" ignored; the keyword is the text up to the first blank; a blank
// followed by "*" starts a comment):
// - "AC" and "AN": whichever comes first in the text starts every new airspace; "AC" sets the
//   class, "AN" the name. An airspace without an "AN" record is named "Unnamed (line %d)".
// - "AH" ceiling and "AL" floor: a number ("." or "," decimals) with an optional unit: "M"
//   metres, "F", "FT", "MSL" or none feet (0.3048 m), a blank inserted in the stored text when
//   missing and F, FT, M stored in lower case; "FL" and a number: hundreds of feet; any other
//   text ("GND", "UNL") is 0 for a floor and kUnlimitedCeiling for a ceiling.
// - "V D=+"/"V D=-" the direction of the following arcs (reset to "+" at every airspace and after
//   each point and circle), "V X=" the centre (kept until the next "V X="), "V W=" and "V Z="
//   ignored.
// - "DP" point, "DB" arc between two points, "DA" arc by radius [NM] and bearings ("," separates
//   them, decimals with "." only), "DC" circle
//   (radius in NM of 1852.185 m, or km with "km"; above 0 and at most 10000).
// - "TO"/"TC" end the airspace; what follows up to the next airspace is terrain and skipped.
// - Ignored: "AT", "SB", "SP" and the descriptive records "AA", "AF", "AG", "AI", "AR", "AX",
//   "AY". "DY" is not used; it is reported through the notice.
// Positions: latitude then longitude; each degrees (up to 90/180) with decimals, or "deg:min"
// with decimals, or "deg:min:sec" with decimals; blanks; "N"/"S" or "E"/"W" in either case.
//
// Errors (one text, with the line): "Missing airspace name (line %d)", "No segments in airspace
// (line %d)" (the line where the airspace began), "Bad ceiling format (line %d)", "Bad remark
// format (line %d)", "Bad direction format on line %d", "Bad position format on line %d",
// "Multiple V record types (line %d)", "Bad variable assignment format on line %d", "Expected a
// DB or DC record (line %d)", "Bad arc position format on line %d", "Missing centre for DB record
// (line %d)", "Bad radius format on line %d", "Missing centre for DC record (line %d)", "Unknown
// record type on line %d", "Missing DB or DC segment (line %d)", "Memory allocation error".

#include "devtool/airspace/Airspace.h"

#include <functional>
#include <string>
#include <string_view>

// Called for a "DY" record with its line; gives false when no further notices are wanted.
using OpenAirNotice = std::function<bool(int line)>;

// Reads the airspaces of text into out (appended; each with the default warning distance, not
// selected). Gives the number read, or -1 with error; out is unchanged then.
int ParseOpenAirText(std::string_view text, Airspaces& out, std::string& error,
                     const OpenAirNotice& notice = {});

// ParseOpenAirText that shows a failure in an error box captioned "Parsing CTR buffer".
int ParseOpenAir(std::string_view text, Airspaces& out, const OpenAirNotice& notice = {});

// The notice of a "DY" record: "CTR at line %d:  DY record (not implemented)".
std::string DyNoticeText(int line);

// The OpenAir text of the selected airspaces (every one with all set), in list order, separated
// by an empty line, CR LF line ends. With arcs, arcs and circles are written as "V" and "DA",
// "DB", "DC" records; without, as the "DP" points of AirspaceToPoints at accuracy [m]. With
// comments each record has a "*" line before it. Positions in whole seconds of arc.
std::string WriteOpenAir(const Airspaces& airspaces, bool arcs, bool comments, int accuracy,
                         bool all = false);

// "%d:%02d:%02d %c" of an angle [deg] rounded to whole seconds.
std::string OpenAirAngle(double degrees, bool latitude);

// Nautical miles as the files count them [m].
constexpr double kOpenAirNauticalMile = 1852.185;
