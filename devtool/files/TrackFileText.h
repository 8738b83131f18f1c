#pragma once
// Pieces shared by the track file readers and writers: what a reader gives, the "Track List"
// choice between several tracks of a file, number and time texts (always "." as the decimal
// point, whatever the locale) and the position texts of the KML descriptions.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// KML track hash state of a read log.
constexpr int kHashMismatch = 0;  // the file carries a hash that does not fit its content
constexpr int kHashNone = 1;      // the file carries no hash (or is no KML file)
constexpr int kHashVerified = 2;  // the hash fits: the log is unchanged since it was written

// What a track file reader gives.
// The lines of a text: LF, CR LF or CR end a line; numbered from 1.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : fText(text) {}
  bool Next(std::string_view& line);
  int Number() const { return fNumber; }

 private:
  std::string_view fText;
  std::size_t fAt = 0;
  int fNumber = 0;
};

struct TrackFileResult {
  TrackPoints points;  // the first point carries the new-segment flag
  bool utc = false;    // the times are UTC
  int hashState = kHashNone;
  bool pressureAltitude = false;  // the file carries pressure altitudes (CSV "H-Baro")
};

// The dialog "Track List": picks one of several tracks of a file.
class ITrackListChooser {
 public:
  virtual ~ITrackListChooser() = default;
  // lines: one per track, in the file's order. Gives the index chosen, or nothing (cancelled).
  virtual std::optional<int> ChooseTrack(const std::vector<std::string>& lines) = 0;
};

// A track's line in the list: "YYYY-MM-DD   hh:mm:ss" of its first point.
std::string TrackListLine(GpsTime firstPointTime);

// "YYYY-MM-DDThh:mm:ss", with "Z" appended when utc.
std::string IsoTimeText(GpsTime time, bool utc);
// The same for calendar fields.
std::string IsoTimeText(const CalendarTime& time, bool utc);

// Reads an ISO time: year-month-day "T" hour:minute:second (numbers of one to nine digits),
// an optional fraction (".5" or more rounds up to the next second), then nothing (local time),
// "Z", or an offset "+hh" / "-hh" optionally followed by two-digit minutes and seconds, each
// optionally preceded by ":", subtracted to give UTC. utc tells whether the time is UTC
// ("Z" or an offset). False for anything else, for fields out of range and for instants a
// GpsTime cannot hold (such as times before 1989-12-31); for the last, *outOfRange (when given)
// is set.
bool ParseIsoTime(std::string_view text, GpsTime& time, bool& utc, bool* outOfRange = nullptr);

// A decimal number ("-12.5", "3E2") with optional blanks around it; false for an empty text and
// anything else.
bool ParseDecimal(std::string_view text, double& value);
// A whole decimal number with optional sign and blanks around it, at most 18 digits.
bool ParseInteger(std::string_view text, std::int64_t& value);

// semicircles as decimal degrees with six decimals ("%.6f"; other fixed-point numbers are written
// with FormatFixed).
std::string Degrees6(std::int32_t semicircles);
// GPS altitude [dm] in whole metres, rounded half away from zero (-125 dm gives -13 m).
int AltitudeMetres(std::int32_t decimetres);

// The position in a KML description table: "N 46  12  34.56" (latitude) or "E 007  12  34.56"
// (longitude): hemisphere, degrees, minutes, seconds with hundredths of the absolute value.
std::string PositionTableText(std::int32_t semicircles, bool latitude);

// Appends printf-formatted text (integers and texts only: "%f" would follow the locale); one
// call formats at most 255 characters.
void AppendFormat(std::string& out, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// text without the DOS end-of-file bytes (Ctrl-Z, 0x1A) at its end, which old programs put
// after the last line. Every text reader reads what this gives.
std::string_view WithoutEndOfFileMark(std::string_view text);

// Whether any point has the time 0, 0x7FFFFFFF or 0xFFFFFFFF (a log without usable times).
bool HasInvalidPointTime(std::span<const TrackPointRecord> points);
