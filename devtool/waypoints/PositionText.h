#pragma once
// Positions as users type them and files hold them, the one display form, and the fields of
// NMEA 0183 sentences. Angles come out in radians; south and west are negative.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Axis { Latitude, Longitude };

// A typed position: blanks; an optional hemisphere mark ("N", "n", "+" / "S", "s", "-" for a
// latitude, "E", "e", "+" / "W", "w", "-" for a longitude) and blanks; whole degrees (below 90
// or 180); then the end, a fraction after "." or "," (decimal degrees), or blanks and whole
// minutes below 60 followed by the end, a fraction, or blanks and seconds below 60 with an
// optional fraction. Only blanks may follow. "N 47 30 15.25", "-12.5", "E 008 45,5".
// Nothing when the text is anything else.
std::optional<double> ParsePositionText(std::string_view text, Axis axis);

// A position that starts with its hemisphere letter, as GEO waypoint files hold it: blanks, "N"
// or "S" (latitude) / "E" or "W" (longitude) in either case, blanks, degrees (below 90 or 180),
// then blanks and minutes (below 60) and optionally blanks and seconds (below 60), each part
// optionally with a fraction that ends the position. rest gets the text after the number.
std::optional<double> ParseHemisphereFirst(std::string_view text, Axis axis,
                                           std::string_view& rest);

// "ddmm.mmm" / "dddmm.mmm" followed by its hemisphere letter in either case, as SeeYou files hold
// it: blanks around it allowed; the digits below 9000 (18000 for a longitude) with minutes below
// 60; the "." and at least one decimal are required.
std::optional<double> ParseDdmmWithLetter(std::string_view text, Axis axis);

// An NMEA angle field "ddmm.mmmm" (any number of degree digits, minutes below 60, optional
// fraction), without sign: the hemisphere is a field of its own.
std::optional<double> ParseNmeaAngle(std::string_view field);

struct NmeaTime {
  int seconds = 0;      // of the day, hh x 3600 + mm x 60 + ss
  double fraction = 0;  // [s] below 1
};
// An NMEA time field "hhmmss" with an optional fraction; at most 235959 (minutes and seconds
// below 60).
std::optional<NmeaTime> ParseNmeaTime(std::string_view field);

// ParseSignedDecimal's failures.
constexpr int kDecimalBlank = -1;     // nothing but blanks
constexpr int kDecimalOverflow = -2;  // more than 9 significant digits before the point
constexpr int kDecimalTrailing = -4;  // anything else (text after the number)
// blanks, an optional sign, digits, optionally "." or "," and decimals, blanks. Gives 0 and the
// value, or one of the failures above.
int ParseSignedDecimal(std::string_view text, double& value);

struct UtmZone {
  int zone = 0;   // 1..60
  char band = 0;  // "C".."X" without "I" and "O" (and "B"), upper case
  bool operator==(const UtmZone&) const = default;
};
// ParseUtmZone's failures.
constexpr int kZoneMissing = -1;     // no zone number
constexpr int kZoneOutOfRange = -2;  // 0 or above 60
constexpr int kZoneBadBand = -3;     // no band letter, or not one of "B".."X" without I and O
constexpr int kZoneTrailing = -4;    // text after the letter
// blanks, the zone number, optional blanks, the band letter in either case, blanks: "32V",
// "32 v". Gives 0, or one of the failures above.
int ParseUtmZone(std::string_view text, UtmZone& zone);

// semicircles as hundredths of a second of arc (x 0.030174851417541504, rounded half away from
// zero), the unit of the display form.
std::int64_t SemicirclesToHundredths(std::int32_t semicircles);

// The display form: "N 47  30  15.25" (latitude, " %02d  %02d  %02d.%02d") or
// "E 008  45  30.00" (longitude, degrees with three digits); hundredths as above.
std::string FormatPosition(std::int64_t hundredths, Axis axis);
std::u16string FormatPositionWide(std::int64_t hundredths, Axis axis);

// An angle [deg] as the coordinate conversion tool shows it: "N 47 30 15.25000" (latitude,
// "%c %02d %02d %02d.%05d") or "E 008 45 30.00000" (longitude, three degree digits), seconds
// with hundred-thousandths rounded; a fraction that rounds up to a whole second carries into
// the seconds (and on into minutes and degrees).
std::string FormatPositionPrecise(double degrees, Axis axis);

// SplitNmeaSentence's failures.
constexpr int kNmeaNoDollar = -1;    // the sentence does not start with "$"
constexpr int kNmeaBadDigit = -2;    // a checksum digit is not hexadecimal (or missing)
constexpr int kNmeaTrailing = -3;    // text after the two checksum digits
constexpr int kNmeaMismatch = -4;    // the checksum differs
constexpr int kNmeaNoChecksum = -5;  // no "*"
// Checks "$...*hh" (the exclusive-or of every character between "$" and "*" as two hexadecimal
// digits in either case; nothing may follow them, line ends included) and splits the text
// between them at ",": fields[0] is the sentence name ("GPRMC"). Only the first maxFields
// fields are given. Gives the number of fields given, or a failure above.
int SplitNmeaSentence(std::string_view sentence, std::vector<std::string_view>& fields,
                      std::size_t maxFields = 100);
