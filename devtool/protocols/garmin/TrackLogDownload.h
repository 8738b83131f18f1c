#pragma once
// The track log download (A300 to A302 with D300 to D304 points) over either link. The points
// go to points; the first one always starts a segment. Each point goes to the host's position
// notification.

#include "devtool/core/TrackPoint.h"
#include "devtool/protocols/garmin/GarminConnect.h"

namespace garmin {

// Serial: the command, its acknowledgement, the records packet, the points (each acknowledged,
// "Track position % of % (%m %s)" and "Progress %/%" every fifth), transfer complete, then
// "% track positions read (%.% secs)". Gives the count, or -1 after an error box (caption "Read
// GPS track log", E200 to E212) or a stop ("Transfer aborted"); after the command was accepted
// every failure sends the abort-transfer command. points is empty after a failure.
int SerialTrackLogDownload(SerialLink& link, const Unit& unit, TrackPoints& points);

// USB: the same without acknowledgements ("Receiving track positions" after the second point,
// "Progress %/%" every 100, "% track positions read"). Caption "Read track log", E203 to E237;
// a stop restarts the session.
int UsbTrackLogDownload(UsbLink& link, const Unit& unit, TrackPoints& points);

}  // namespace garmin
