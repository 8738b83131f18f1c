#pragma once
// The Flymaster transfers as the worker routine of protocol type 12: read track log
// (sub-parameter 1: current instruments, 0: the old protocol of the B1 NAV), read the flight
// list, read and write waypoints, write pilot data (these ask for either protocol's product
// data). The device table lists it.
//
// Records: a track log read leaves TrackPoints in block.data (UTC, pressure altitude, downloaded,
// the Flymaster family), the declared task of a generation-1 flight in block.task and the
// instrument's signed IGC file of a generation-2 flight in block.signedIgc; a flight list read
// leaves a flymaster::TrackDirectory; a waypoint read leaves Waypoints; a waypoint write takes
// Waypoints, a pilot-data write a flymaster::PilotData. A failed transfer leaves nothing.

#include "devtool/access/GpsAccessBlock.h"

namespace flymaster {

int FlymasterTransfer(GpsAccessBlock& block);

}  // namespace flymaster
