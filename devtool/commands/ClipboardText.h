#pragma once
// The two clipboard forms of selected track positions (Ctrl+C and Ctrl+Alt+F).

#include "devtool/core/TrackPoint.h"

#include <span>
#include <string>

// One line per selected row, CR LF ended: "YYYY-MM-DD, hh:mm:ss, lat, lon, ±m.d, speed" (degrees
// with six decimals, the GPS altitude as sign or blank, metres and decimetres, the speed over
// the last 60 s [km/h] with one decimal).
std::string TrackClipboardText(std::span<const TrackPointRecord> points, std::span<const int> rows);

// The first selected row only: "dd mm ss, ddd mm ss, altitude" (latitude and longitude as whole
// degrees, minutes and seconds of their absolute values, altitude in whole metres).
std::string PositionClipboardText(const TrackPointRecord& point);
