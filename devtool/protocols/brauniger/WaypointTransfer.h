#pragma once
// Waypoints of a Brauniger/Flytec instrument, read ("$PBRWPS") and written ("$PBRWPR").

#include "devtool/protocols/brauniger/BraunigerLink.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <string>
#include <vector>

namespace brauniger {

// One "$PBRWPS" sentence (latitude ddmm.mmm, N/S, longitude dddmm.mmm, E/W, short name, long
// name, altitude [m]) as a waypoint: identifier = the short name up to its first blank (at most
// 6 characters, upper case), else the long name's first word, else "Z"; comment = the long name
// in upper case (at most 40). Gives 0 or the parser's number: 1 sentence, 2 field count, 3
// latitude, 4 longitude, 5 altitude.
int ParseWaypointSentence(const std::string& sentence, WaypointRecord& waypoint);

// The store sentence of one waypoint (without "$", checksum and line end):
// "PBRWPR,%04d.%03d,%c,%05d.%03d,%c,,%s,%04d" with the comment made safe for a field, padded or
// cut to 17 characters, and the altitude within 0..9999.
std::string WaypointStoreBody(const WaypointRecord& waypoint);

// "Requesting waypoints", the request, sentences until 1000 ms of silence. Gives the count ("%
// waypoints received"), or -1 after "E304 COM port write error", "E301 COM port read error",
// "E302 Format error %" (caption "Read GPS waypoints") or a stop.
int ReadWaypoints(Link& link, Waypoints& waypoints);

// Sends each waypoint ("Waypoint % sent", host "Sent wpt %/%", 300 ms apart); no answer is
// awaited. Gives the count ("% waypoints sent"), or -1 after "E400 COM port write error"
// (caption "Upload waypoints") or a stop.
int WriteWaypoints(Link& link, const Waypoints& waypoints);

}  // namespace brauniger
