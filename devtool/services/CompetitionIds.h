#pragma once
// Pilot numbers kept in an instrument as waypoints: the competition ID and the CIVL ID encoded
// in the positions of the waypoints "COMPID" and "CIVLID" (or, in special mode, the competition
// ID as the name "-" and digits), and the check that reads them back before a track log
// download in competition mode.

#include "devtool/waypoints/WaypointRecord.h"

#include <string_view>

struct GpsAccessBlock;

// One second of arc [rad].
constexpr double kArcSecond = 4.848136811095e-6;

// The position [rad] of number n (0 to 17999999): with d0..d4 its units to ten-thousands digits
// and h = n / 100000, latitude d2 degrees d1 minutes d0 seconds N, longitude h degrees d4
// minutes d3 seconds E. 12345 lies at 3 deg 4' 5" N, 0 deg 1' 2" E.
void EncodeIdPosition(int number, double& latitude, double& longitude);

// The number a position [rad] encodes, or -1: both coordinates non-negative, rounded to whole
// seconds of arc, latitude degrees, minutes and seconds each below 10, longitude degrees below
// 180 and its minutes and seconds below 10.
int DecodeIdPosition(double latitude, double longitude);

// One waypoint read in check mode (identifier and comment joined by a blank, position [rad]):
// in special mode a text "-" and digits gives the competition ID; otherwise a text beginning
// with "CIVLID" or "COMPID" gives that number from the position. A match sets only the number
// it carries in block.selection ({competition ID, CIVL ID}), so a unit with both waypoints
// keeps both, and shows "Comp ID = %, CIVL ID = %", "Comp ID = %" or "CIVL ID = %" as the
// transfer's status.
void CheckCompetitionWaypoint(GpsAccessBlock& block, std::string_view text, double latitude,
                              double longitude, bool special);

// Installs the check for the device families: active while the setting CompMode is on, special
// mode from CompSpecial.
void InstallCompetitionCheck();

// The ID waypoints for competition ID c and CIVL ID v (each only when not -1): "COMPID" with
// comment "COMPID <c>", "CIVLID" with "CIVLID <v>", each at its encoded position, and with
// extra (CompWptNNN) and c known "-<c>" (identifier cut to 6 characters) at 0/0; altitude 0,
// time now.
Waypoints PilotIdWaypoints(int competitionId, int civlId, bool extra);
