#pragma once
// OziExplorer track files (.plt): six header lines, then one line per point with the position
// in decimal degrees, the altitude in feet and the time as days since 1899-12-30. This is the
// file a download ends in when the album asks for it.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/tracklog/SafeFileWrite.h"

#include <span>
#include <string>
#include <string_view>

// The day number of GpsTime 0 (1989-12-31) counted from 1899-12-30.
constexpr int kPltDayOfGpsTimeZero = 32873;

// The text of the file, CR LF after every line: the four fixed header lines, the line
// "0,2,255,DD.MM.YY hh:mm:ss" + 18 blanks + ",0,0,2,8421376" with now (UTC), the point count,
// and per point "  lat,  lon,S,   feet,days, DD-mon-YY, hh:mm:ss" where S is the new-segment
// flag, feet = dm x 0.328084 rounded half away from zero ("%7d") and days = time / 86400 +
// 32873 with seven decimals, rounded up (0.3 to 8.7 ms above the time: readers that round and
// readers that cut to the second both get the point's second).
std::string BuildPltTrackText(std::span<const TrackPointRecord> points, const CalendarTime& now);

// Reads the text of a file. Leading and trailing blanks are skipped; lines end at LF, CR LF or
// CR. Line 1 must begin with "OziExplorer Track Point File", line 2 must be "WGS 84", lines 3
// to 5 are skipped, line 6 is the point count (0: every line to the end of the file). Point
// lines: latitude (strictly between -90 and 90), longitude (strictly between -180 and 180), an
// ignored field, altitude in feet (-2000 to 30000) and the day number (from 32873 on); further
// fields are ignored. Altitude: feet x 3.048 [dm] rounded half away from zero; time: (days -
// 32873) x 86400 + 0.5 truncated. Only the first point gets the new-segment flag; the times are
// not UTC.
// Gives the number of points, or -1 with error: "Missing format line (1)", "Bad format line
// (1)", "Missing map datum line (2)", "Bad map datum line (2)", "Bad line %d" (with the line's
// number), "Missing line(s)".
int ParsePltTrackText(std::string_view text, TrackFileResult& result, std::string& error);

// Writes points as the file path. Gives 0, or -1 after the error box "File write error" (or
// "File already exists", "File creation error"), caption "Save track log".
int WriteOziTrack(const std::string& path, FileCreation creation,
                  std::span<const TrackPointRecord> points);

// Reads the text of a file into result. Gives the number of points, or 0 after the error box
// (caption "Decoding track log file"); result is unchanged then.
int ReadOziTrack(std::string_view text, TrackFileResult& result);
