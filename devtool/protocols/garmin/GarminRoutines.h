#pragma once
// The Garmin transfers as worker routines of the GPS access layer, for the serial link
// (protocol type 0) and USB (type 8): read track log, read waypoints, write waypoints, send
// waypoints as a track log, upload airspaces. The device table (devtool/protocols/DeviceTable)
// lists them.
//
// Records: a track log read leaves TrackPoints in block.data (and the description: UTC, no
// pressure altitude, downloaded, the Garmin family, the unit's names); a waypoint read leaves
// Waypoints; writes take Waypoints (functions 3 and 6) or garmin::AirspaceTracks (function 7)
// from block.data. A failed transfer leaves nothing in block.data.

#include "devtool/access/GpsAccessBlock.h"

namespace garmin {

int SerialTransfer(GpsAccessBlock& block);
int UsbTransfer(GpsAccessBlock& block);

}  // namespace garmin
