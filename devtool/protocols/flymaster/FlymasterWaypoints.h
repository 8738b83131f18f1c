#pragma once
// Waypoints read from and written to a Flymaster instrument.

#include "devtool/protocols/flymaster/FlymasterConnect.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <functional>
#include <string>
#include <string_view>

namespace flymaster {

// One "$PFMWPL" sentence into a waypoint: 0, or the error number (1 bad checksum digit, 2
// characters after the checksum, 3 checksum mismatch, 4 no "*", 5 too few fields, 6 to 9 bad
// latitude, hemisphere, longitude or side, 10 bad altitude, 11 empty name).
int ParseWaypointSentence(std::string_view line, WaypointRecord& waypoint);

// The sentence that stores a waypoint (upper-case checksum): position in degrees and minutes,
// the comment cleaned for a field and padded to 16 characters, the altitude within 0..9999, ",1"
// for an airport. name gets the 16 characters sent.
std::string WaypointSentence(const WaypointRecord& waypoint, std::string& name);

// Checks the instrument's answer to a stored waypoint; 0 or the error number (as for
// ParseWaypointSentence, 6 no "ACK", 7 another name).
int CheckWaypointAnswer(std::string_view line, std::string_view firmware, std::string_view name);

// "$PFMWPL,*3c" and the waypoints until 1000 ms pass without data. Each waypoint is handed to
// each (when given; check mode: nothing is kept) or appended to waypoints. Gives the count, or -1
// after an error box (caption "Read GPS waypoints": E300 to E304, "E302 Format error %") or a
// stop.
int ReadWaypoints(SentenceLink& link, Waypoints& waypoints,
                  const std::function<void(const WaypointRecord&)>& each = {});

// Sends every waypoint, each answered within 2000 ms, 100 ms apart. Gives the number sent, or -1
// after an error box ("Waypoint upload error", "Waypoint upload response error") or a stop.
int WriteWaypoints(SentenceLink& link, const Product& product, const Waypoints& waypoints);

}  // namespace flymaster
