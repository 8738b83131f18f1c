#pragma once
// The NMEA-style sentences of Magellan units: collecting them from the line, decoding track
// points and waypoints, and the waypoint sentence of an upload. Pure functions over text.

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace magellan {

// Commands, sent as they are.
inline constexpr std::string_view kVersionCommand = "$PMGNCMD,VERSION*28\r\n";
inline constexpr std::string_view kTrackCommand = "$PMGNCMD,TRACK,2*23\r\n";
inline constexpr std::string_view kWaypointCommand = "$PMGNCMD,WAYPOINT*71\r\n";
inline constexpr std::string_view kStopCommand = "$PMGNCMD,STOP*6A\r\n";
inline constexpr std::string_view kEndCommand = "$PMGNCMD,END*3D\r\n";

// Broken sentences, the number in "E206 Format error %".
constexpr int kBadChecksumDigit = 2;
constexpr int kBadChecksumOrCr = 3;  // no CR after the digits, or the checksum differs
constexpr int kMissingLf = 4;

// Cuts the byte stream into sentences: from "$" (at most 100 characters up to "*"), "*", two
// hexadecimal digits, CR, LF. Bytes outside a sentence are passed over; a sentence that grows
// past 100 characters is dropped.
class SentenceCollector {
 public:
  // Takes one byte. Gives 1 when a sentence is complete (Body() holds the text between "$" and
  // "*"), 0 while collecting, or a broken-sentence number above (the collector starts afresh).
  int Put(char c);
  const std::string& Body() const { return fBody; }

 private:
  enum class State { Idle, Body, High, Low, Cr, Lf } fState = State::Idle;
  std::string fBody;
  int fSum = 0;
};

struct Product {
  int model = 0;
  int version = 0;  // x 100: "3.14" is 314
  std::string text;
};
// "PMGNVER,<model>,<version>,<text>"; false for any other sentence.
bool DecodeVersion(std::string_view body, Product& product);

// "PMGNTRK,ddmm.mmm,N,dddmm.mmm,E,altitude,M|F,hhmmss[.ss],A|V,name,ddmmyy": the point (GPS
// altitude in decimetres, feet x 3.048 rounded; time rounded to the second; the first field the
// flags of the caller) and whether it is valid ("A"). Gives 0, or the number of the field that
// cannot be read (1 latitude ... 10 date).
int DecodeTrackPoint(std::string_view body, TrackPointRecord& point, bool& valid);

// "PMGNWPL,ddmm.mmm,N,dddmm.mmm,E,altitude,M|F,name,comment[,icon]": the waypoint (identifier
// from the name by the identifier rule, comment cleaned); false when it cannot be read.
bool DecodeWaypoint(std::string_view body, WaypointRecord& waypoint);

// "$PMGNWPL,%04d.%03d,%c,%05d.%03d,%c,%04d,M,%s,%s*hh\r\n": position as degrees and minutes
// with three decimals, altitude clamped to 0..9999 m, identifier and comment made safe for a
// sentence field.
std::string WaypointSentence(const WaypointRecord& waypoint);

}  // namespace magellan
