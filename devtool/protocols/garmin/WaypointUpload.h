#pragma once
// The waypoint upload (A100) over either link, each waypoint in the unit's waypoint type.

#include "devtool/protocols/garmin/GarminConnect.h"
#include "devtool/waypoints/WaypointRecord.h"

namespace garmin {

// Serial: the records packet, each waypoint ("Sending waypoint % of %" every fifth, "Sent wpt
// %/%" to the host), transfer complete with command 7, every packet acknowledged by the unit;
// "Waypoint % of % sent". Nothing is sent for no waypoints. Gives the count, or -1 after an
// error box (caption "Upload waypoints", E400 to E406) or a stop; after the records packet every
// failure sends the abort-transfer command.
int SerialWaypointUpload(SerialLink& link, const Unit& unit, const Waypoints& waypoints);

// USB: the same packets without acknowledgements; "Transfer completed". E403 to E406.
int UsbWaypointUpload(UsbLink& link, const Unit& unit, const Waypoints& waypoints);

}  // namespace garmin
