#pragma once
// The $PMLR command sentences of MLR, LogIt and Tracklogger units, their product answer and the
// $GPWPL waypoint sentences of the fast mode and of the upload, as pure functions over text.

#include "devtool/core/GpsTime.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mlr {

// Fixed commands, sent exactly as they are.
inline constexpr std::string_view kProductRequest = "$PMLR,26,01,01,0339\r\n";
inline constexpr std::string_view kStopCommand = "$PMLR,06,00,02A9\r\n";
inline constexpr std::string_view kTrackLogCommand = "$PMLR,24,02,0101,0399\r\n";  // at 38400
inline constexpr std::string_view kWaypointCommand = "$PMLR,24,02,0301,039B\r\n";  // at 38400
inline constexpr std::string_view kPointCountRequest = "$PMLR,58,00,02B0\r\n";
inline constexpr std::string_view kEraseCommand = "$PMLR,99,00,02B5\r\n";

// The speed the MLR family downloads at [baud].
constexpr std::uint32_t kMlrFastSpeed = 38400;
// The speed every unit of both families talks at outside a download [baud].
constexpr std::uint32_t kBaseSpeed = 4800;

// The check field of a $PMLR command: the sum of the character codes of head (from "$" up to
// and including its last comma) modulo 65536 as four upper-case hexadecimal digits.
std::string CheckField(std::string_view head);
// head + its check field + CR LF.
std::string PmlrCommand(std::string_view head);

// The LogIt/Tracklogger speed command of a download speed [baud] (115200, 57600, 38400, 19200
// or 4800); nullopt for any other speed.
std::optional<std::string_view> SpeedCommand(std::uint32_t speed);

// The restart request of a Tracklogger: "$PMLR,59,<point>," with its check field.
std::string RestartCommand(int point);

// The owner-name command: "$PMLR,IDGPS,01," + name + ",       *00\r\n". The name is made safe
// for its field (SentenceFieldText) and cut to 40 characters.
std::string OwnerNameCommand(std::string_view name);

// The unit kinds of the MLR family, told apart by the beginning of the product text.
enum class Maker { Mlr, Digifly, CoMo, CPilot };

// The product answer "$PMLR,IDGPS,01,f1,f2,f3,f4,f5*hh\r": up to five fields of at most 40
// characters each, leading blanks dropped.
struct ProductAnswer {
  std::string product;       // field 1: the product text ("SP24 ...", "DGIFLY ...", "TRACKLOGGER")
  std::string user;          // field 2: the owner name of a LogIt/Tracklogger (unused on MLR units)
  std::string name;          // field 3: follows the maker name in the display name
  int major = 0, minor = 0;  // field 4: "major.minor"
  std::string model;         // field 5
};

// Checks and splits one answer line (with or without its line end); nullopt when it is not a
// product answer or its checksum is wrong.
std::optional<ProductAnswer> ParseProductAnswer(std::string_view line);

Maker MakerOf(std::string_view product);
const char* MakerName(Maker maker);  // "MLR", "Digifly", "CoMo", "CPilot"
// "MLR %s SW%d.%02d" and its kin, with model, major and minor.
std::string ProductLine(const ProductAnswer& answer);

// Whether the unit stamps its points with GPS time instead of UTC: an "SP24" unit with version
// below 2.00, from 2.00 to 2.71, or from 9.90 on. Its points are moved back by kGpsTimeShift.
bool DeliversGpsTime(const ProductAnswer& answer);
constexpr std::uint32_t kGpsTimeShift = 14;  // [s]

// The answer to the point-count request, "$PMLR,NUMTRACKPOINTS,<n>*hh": gives n, or -1 when the
// line is another sentence, -2 when it is this one but broken (checksum, number).
long ParsePointCount(std::string_view line);

// One waypoint sentence of the upload: "$GPWPL,DDMM.mmm,N,DDDMM.mmm,E,ID*hh\r\n" (upper-case
// checksum); the identifier is made safe for its field.
std::string WaypointSentence(const WaypointRecord& waypoint);

// Reads a "$GPWPL" sentence of the fast mode: 0 and the waypoint (empty comment, time now), or
// the error: 1 not a waypoint sentence (skipped by the reader), 5 a character of the identifier
// that is not allowed ("E305 Bad waypoint ID character"), 6 no identifier ("E306 Missing
// waypoint ID"), 7 a broken position or checksum.
int ParseWaypointSentence(std::string_view line, WaypointRecord& waypoint, GpsTime now);

}  // namespace mlr
