#pragma once
// Notifications to the host program of a command-line run: status texts, progress, live
// positions and the flight list, sent over the host link of the running BatchCommand.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Sends text to the host and waits until it was taken. Does nothing without a BatchCommand or
// without a host; a host that has gone or stopped answering is silently left alone. Callable
// from the main thread and from the GPS worker.
void NotifyHost(std::string_view text);

// "Byte count <count>".
void NotifyByteCount(int count);

// Called when a waypoint download starts: the rate of the waypoint count starts now.
void StartWaypointCountNotifications();
// "Waypoint count <count>", at most once a second on average: sent only when the clock is past
// the last-sent value + 1000 ms, and the last-sent value then advances by exactly 1000 ms, so
// after a pause several calls in a row send (catching up).
void NotifyWaypointCount(int count);

// Called when a track log download starts: the next point is compared with time 0.
void StartPositionNotifications();
// "Pos=<lat>,<lon>,<alt>" (degrees with six decimals, GPS altitude in whole metres rounded as
// (dm + 5) / 10) when SENDLOG n is not 0 and the point's time is at least n seconds after the
// last point sent. The GPS worker's only.
void NotifyPosition(const TrackPointRecord& point);
std::string PositionText(const TrackPointRecord& point);

// One flight of an instrument's track directory.
struct FlightListEntry {
  GpsTime start = 0;           // 0 = an empty slot
  std::uint32_t duration = 0;  // [s]
};

constexpr std::size_t kFlightListMaxEntries = 255;
constexpr std::size_t kFlightListMaxBytes = 8925;

// The flight list text: "Flightlist:" and a line end, then for each of the first 255 entries
// with a start time "YYYY.MM.DD,hh:mm:ss,h:mm:ss" and a line end ("\n" for the host, "\r\n" for
// a file). Whole lines only, at most kFlightListMaxBytes. Gives the number of flights listed,
// or -1 (text empty) when no entry has a start time: the read counts as failed.
int BuildFlightListText(std::span<const FlightListEntry> entries, bool forFile, std::string& text);
