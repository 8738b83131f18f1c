#include "devtool/core/Notify.h"

#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/HostLink.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"

#include <algorithm>
#include <cstdio>

namespace {
// Used by the one GPS worker only.
std::uint64_t gWaypointCountSent = 0;  // [ms] tick value, 0 = not started
std::int64_t gLastPositionTime = 0;    // GpsTime of the last position sent
}  // namespace

void NotifyHost(std::string_view text) {
  std::lock_guard<std::mutex> lock(NotifyMutex());
  BatchCommand* command = CurrentBatchCommand();
  if (!command || !command->host) return;
  command->host->Send(NotificationTag(*command), text);
}

void NotifyByteCount(int count) {
  NotifyHost("Byte count " + std::to_string(count));
}

void StartWaypointCountNotifications() {
  gWaypointCountSent = TickCount();
}

void NotifyWaypointCount(int count) {
  const std::uint64_t now = TickCount();
  if (gWaypointCountSent == 0) gWaypointCountSent = now;  // no start was marked: start now
  if (now <= gWaypointCountSent + 1000) return;
  gWaypointCountSent += 1000;
  NotifyHost("Waypoint count " + std::to_string(count));
}

void StartPositionNotifications() {
  gLastPositionTime = 0;
}

std::string PositionText(const TrackPointRecord& point) {
  return "Pos=" + FormatFixed(SemicirclesToDegrees(point.latitude), 6) + "," +
         FormatFixed(SemicirclesToDegrees(point.longitude), 6) + "," +
         std::to_string((std::int64_t{point.gpsAltitude} + 5) / 10);
}

void NotifyPosition(const TrackPointRecord& point) {
  std::uint32_t interval = 0;
  {
    std::lock_guard<std::mutex> lock(NotifyMutex());
    if (const BatchCommand* command = CurrentBatchCommand()) interval = command->sendLogInterval;
  }
  if (interval == 0) return;
  // Signed: a point earlier than the last one sent is not "n seconds after" it.
  if (std::int64_t{point.time} - gLastPositionTime < std::int64_t{interval}) return;
  gLastPositionTime = point.time;
  NotifyHost(PositionText(point));
}

int BuildFlightListText(std::span<const FlightListEntry> entries, bool forFile, std::string& text) {
  const char* lineEnd = forFile ? "\r\n" : "\n";
  text = std::string("Flightlist:") + lineEnd;
  int listed = 0;
  const std::size_t n = std::min(entries.size(), kFlightListMaxEntries);
  for (std::size_t i = 0; i < n; ++i) {
    const FlightListEntry& e = entries[i];
    if (e.start == 0) continue;
    const CalendarTime c = GpsTimeToCalendar(e.start);
    char line[64];
    const int length = std::snprintf(
        line, sizeof line, "%02d.%02d.%02d,%02d:%02d:%02d,%d:%02d:%02d%s", c.year, c.month, c.day,
        c.hour, c.minute, c.second, static_cast<int>(e.duration / 3600),
        static_cast<int>(e.duration / 60 % 60), static_cast<int>(e.duration % 60), lineEnd);
    if (text.size() + static_cast<std::size_t>(length) > kFlightListMaxBytes) break;
    text.append(line, static_cast<std::size_t>(length));
    ++listed;
  }
  if (listed == 0) {
    text.clear();
    return -1;
  }
  return listed;
}
