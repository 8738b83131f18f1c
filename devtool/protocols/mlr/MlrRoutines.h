#pragma once
// The worker routines of the $PMLR units. The device table lists them.
//
// MlrTransfer, protocol types 1 (MLR, Digifly in MLR mode, CoMo, CPilot) and 14 (the same, fast
// mode): every function first asks for the product at 4800 baud ("Get GPS product data").
// - Read track log: kTrackLogCommand, 300 ms, the port at 38400, track frames until the end
//   frame; "Sentence number % received" per frame, "Progress %/?" and the position per point,
//   "% points received" at the end. Errors (caption "Read GPS track log"): "E201 COM port write
//   error", "E202 COM port read error", "E203 Bad sentence type sequence" (a second start frame),
//   "E204 Bad sentence sequence" (data frame), "E205 Bad sentence sequence" (end frame), "E206
//   Bad track point sequence", "E207 Track log memory allocation", "E208 Format error %" (1
//   record count, 2 checksum, 3 no CR, 4 no LF), "E210 Track log data timeout" (10 s without a
//   byte). A frame broken in its bytes 2 to 4 or its kind text is skipped. In competition mode
//   the waypoints go through the competition check first (not on Digifly or CoMo units).
// - Read waypoints: type 1 reads waypoint frames after kWaypointCommand (caption "Read GPS
//   waypoints": "E301 COM port write error", "E302 COM port read error", "E303 Format error %",
//   "E303 Bad sentence type sequence", "E304/E305 Bad sentence sequence", "E307 Waypoint memory
//   allocation", "E310 Waypoint data timeout"); type 14 reads the $GPWPL sentences the unit
//   sends ("Searching for sentences", "Waypoint % read", "Waypoints read (%)"; "E305 Bad waypoint
//   ID character", "E306 Missing waypoint ID", "E302 COM port read error", "E301 No waypoint
//   received" when none comes within 10 s); the sending ends after 2 s without one.
// - Write waypoints: one $GPWPL sentence each ("Waypoint % sent", host "Sent wpt %/%", "%
//   waypoints sent"; "E401 COM port write error", caption "Write GPS waypoints").
// After a download at 38400, failed or not, the port goes back to 4800 and after 200 ms the
// stop command is sent.
//
// LogItTransfer, protocol type 3 (LogIt and Tracklogger; the sub-parameter is the download
// speed): read track log (with the Tracklogger's restart), product and user data, erase, owner
// name (block.data: the name as std::string). Texts in LogItRoutines.cpp.
//
// Records: a track log read leaves TrackPoints in block.data (UTC, downloaded, family MLR or
// LogIt), a waypoint read leaves Waypoints, a waypoint write takes Waypoints. A failed transfer
// leaves nothing.

struct GpsAccessBlock;

namespace mlr {

int MlrTransfer(GpsAccessBlock& block);
int LogItTransfer(GpsAccessBlock& block);

}  // namespace mlr
