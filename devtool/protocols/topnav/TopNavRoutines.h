#pragma once
// The worker routine of Top Navigator and XC Trainer units: the TNCM track log (types 2 and 7)
// and the MXP track log (types 9 and 10), both sent by the unit on its own, and the waypoints
// of the TNCM types, read and written as "TPT" lines.
//
// Records in block.data: a track log read leaves TrackPoints; a waypoint read leaves Waypoints;
// a waypoint write takes Waypoints.

struct GpsAccessBlock;

namespace topnav {

int TopNavTransfer(GpsAccessBlock& block);

}  // namespace topnav
