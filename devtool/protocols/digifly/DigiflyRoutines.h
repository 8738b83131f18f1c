#pragma once
// The worker routine of Digifly Leonardo (new), Leonardo Pro and Digifly Air instruments
// (protocol type 17; an even sub-parameter at 38400 baud, an odd one at 115200): read the track
// log (the selected flights, merged), the flight list, and the waypoint lists (DigiflyWaypoints.h;
// sub-parameters 0 and 1 the user list, 2 and 3 the competition list).
//
// Product data: "$PDGFVID*4E", up to TIMEOUT or 30 tries counted in rounds of 2 of 2000 ms each
// ("Requesting product info (%)"); a malformed answer gives "Bad/missing user name" (caption
// "Reading product data"), none "No valid response from GPS" (caption "Get GPS product data").
// Product line "%s, SN%s, SW%s"; maker "LeonardoPro" (even) or "DigiflyAir" (odd).
//
// Flight list "$PDGFFLL*53": "% tracks found", latest first; the texts of ParseFlightList,
// "Timeout reading flight list data", "COM port read error", "COM port write error" (caption "Read
// GPS track list"); an empty list fails without a box.
//
// Track log: the command line's TRACK list (positions in the list, 0 the latest), else the
// window's "Track List" chooser, else the latest flight; each one's records read 4 at a time
// ("Requesting track log %", "Receiving track log", every 30 points "Track position % (%m %s)"
// and "Progress %/?"). "Error % reading track log" with the code 10 (write), 11 (abort), 12 (no
// answer within 2000 ms), 13 (read), 14 to 21 (ParseMemoryAnswer); "No points detected"; the
// merge's "Time gap between tracks greater than 3600 s", "Overlapping track start/stop times"
// (caption "Read GPS track log").
//
// Waypoints: the list's page read 2 entries at a time ("Reading waypoints (%)", "% waypoints
// received"); "Error % reading waypoints" with the code 12 (no answer within 2000 ms) or those of
// ParseWaypointAnswer (caption "Read GPS waypoints"). Upload (Waypoints in block.data): the list
// is read first ("Reading current waypoints (%)"); a waypoint whose identifier the list holds
// replaces that entry, the others take free entries, and when they do not all fit nothing is
// written ("Waypoint buffer in GPS full"); each entry written is checked against the unit's
// answer; "% wpts sent (% new, % errors)", an error box when some failed (caption "Upload
// waypoints"; also "No response from GPS").
//
// Records in block.data: TrackPoints; a flight list std::vector<FlightListEntry>, latest first;
// Waypoints.

#include "devtool/access/GpsAccessBlock.h"
#include "devtool/protocols/FlightChoice.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace digifly {

int DigiflyTransfer(GpsAccessBlock& block);

// The chooser of an interactive run: one line per listed flight and the positions in the list;
// the chosen positions, or nothing (cancel).
using TrackChooser = FlightLinesChooser;
void SetTrackChooser(TrackChooser chooser);

}  // namespace digifly
