#pragma once
// The worker routine of Magellan units (protocol type 6) on their serial link at 9600 baud:
// track log, waypoints and waypoint upload, in NMEA-style sentences.

struct GpsAccessBlock;

namespace magellan {

int MagellanTransfer(GpsAccessBlock& block);

}  // namespace magellan
