#pragma once
// The waypoint download (A100) over either link. In check mode (the competition check before a
// track log download) nothing is stored: each waypoint goes to the competition check instead.

#include "devtool/protocols/garmin/GarminConnect.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <functional>

namespace garmin {

// Receives each waypoint in check mode.
using WaypointCheck = std::function<void(const WaypointRecord&)>;

// Serial: command 7, its acknowledgement, the records packet, the waypoints (each acknowledged,
// "Waypoint count %d" to the host, "Waypoint % of % received" every fifth), transfer complete,
// then "% of % waypoints read (%.% secs)". Gives the count, or -1 after an error box (caption
// "Read GPS waypoints", E300 to E310) or a stop; after the command every failure sends the
// abort-transfer command. waypoints is empty after a failure. check not empty: check mode.
int SerialWaypointDownload(SerialLink& link, const Unit& unit, Waypoints& waypoints,
                           const WaypointCheck& check = {});

// USB: the same without acknowledgements ("Receiving waypoints" with the first, "% waypoints
// read"). Caption "Read waypoints", E303 to E336.
int UsbWaypointDownload(UsbLink& link, const Unit& unit, Waypoints& waypoints,
                        const WaypointCheck& check = {});

}  // namespace garmin
