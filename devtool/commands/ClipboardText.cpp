#include "devtool/commands/ClipboardText.h"

#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/Semicircles.h"
#include "devtool/waypoints/PositionText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Format(const char* pattern, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

// Degrees, minutes and seconds of the absolute value of an angle.
void Dms(std::int32_t semicircles, int& degrees, int& minutes, int& seconds) {
  const std::int64_t hundredths = std::llabs(SemicirclesToHundredths(semicircles));
  const std::int64_t totalSeconds = hundredths / 100;
  degrees = static_cast<int>(totalSeconds / 3600);
  minutes = static_cast<int>(totalSeconds / 60 % 60);
  seconds = static_cast<int>(totalSeconds % 60);
}

}  // namespace

std::string TrackClipboardText(std::span<const TrackPointRecord> points,
                               std::span<const int> rows) {
  std::string text;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(points.size())) continue;
    const TrackPointRecord& p = points[row];
    const CalendarTime t = GpsTimeToCalendar(p.time);
    double speed = 0, climb = 0;
    if (!(p.flags & kPointNewSegment)) WindowSpeedAndClimb60(points, row, speed, climb);
    const std::int32_t dm = std::abs(p.gpsAltitude);
    text += Format("%4d-%02d-%02d, %02d:%02d:%02d, %.6f, %.6f, %c%d.%d, %.1f\r\n", t.year, t.month,
                   t.day, t.hour, t.minute, t.second, SemicirclesToDegrees(p.latitude),
                   SemicirclesToDegrees(p.longitude), p.gpsAltitude < 0 ? '-' : ' ', dm / 10,
                   dm % 10, speed);
  }
  return text;
}

std::string PositionClipboardText(const TrackPointRecord& p) {
  int d1, m1, s1, d2, m2, s2;
  Dms(p.latitude, d1, m1, s1);
  Dms(p.longitude, d2, m2, s2);
  const int metres = p.gpsAltitude / 10;
  return Format("%d %02d %02d", d1, m1, s1) + Format(", %d %02d %02d, %d", d2, m2, s2, metres);
}
