#include "devtool/commands/ListRows.h"

#include "devtool/analysis/SpeedAnalysis.h"
#include "devtool/core/GpsTime.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/StatusText.h"
#include "devtool/services/PilotList.h"
#include "devtool/waypoints/PositionText.h"
#include "devtool/waypoints/Utm.h"
#include "platform/Windows1252.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* pattern, auto... values) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

void AddPosition(std::vector<std::string>& row, std::int32_t latitude, std::int32_t longitude,
                 bool utm) {
  if (utm) {
    const UtmPosition p = ToUtm(SemicirclesToRadians(latitude), SemicirclesToRadians(longitude));
    row.push_back(Format("%02d%c", p.zone, p.band));
    row.push_back(Format("%07d", static_cast<int>(std::lround(p.easting))));
    row.push_back(Format("%07d", static_cast<int>(std::lround(p.northing))));
  } else {
    row.push_back(FormatPosition(SemicirclesToHundredths(latitude), Axis::Latitude));
    row.push_back(FormatPosition(SemicirclesToHundredths(longitude), Axis::Longitude));
  }
}

}  // namespace

std::vector<ListColumn> ListColumns(ViewMode view, bool utm) {
  switch (view) {
    case ViewMode::TrackLog:
      if (utm)
        return {{"UTC date", 56}, {"UTC time", 48}, {"Zone", 40},    {"Easting", 64},
                {"Northing", 64}, {"H (GPS)", 48},  {"H (B-G)", 48}, {"km/h", 48}};
      return {{"UTC date", 56}, {"UTC time", 48}, {"Latitude", 96}, {"Longitude", 96},
              {"H (GPS)", 48},  {"H (B-G)", 48},  {"km/h", 48}};
    case ViewMode::Waypoints:
      if (utm)
        return {{"ID", 64},     {"Zone", 40}, {"Easting", 64}, {"Northing", 64},
                {"Height", 64}, {"T", 24},    {"Name", 400},   {"Time", 144}};
      return {{"ID", 64}, {"Latitude", 96}, {"Longitude", 96}, {"Height", 64},
              {"T", 24},  {"Name", 400},    {"Time", 144}};
    case ViewMode::Airspaces:
      return {{"Name", 144},
              {"Floor (Remark)", 144},
              {"Ceiling", 144},
              {"Distance", 80},
              {"Segments", 80}};
    case ViewMode::Pilots:
      return {{"Name", 144}, {"Comp. ID", 64}, {"CIVL ID", 64}, {"Device", 144}};
  }
  return {};
}

int ListAltitude(std::int32_t decimetres) {
  return decimetres < 0 ? -((-static_cast<std::int64_t>(decimetres) + 5) / 10)
                        : static_cast<int>((static_cast<std::int64_t>(decimetres) + 5) / 10);
}

std::vector<std::string> TrackLogRow(std::span<const TrackPointRecord> points, int index,
                                     bool pressure, bool utm) {
  const TrackPointRecord& p = points[index];
  const CalendarTime t = GpsTimeToCalendar(p.time);
  std::vector<std::string> row;
  row.push_back(Format("%4d-%02d-%02d", t.year, t.month, t.day));
  row.push_back(Format("%02d:%02d:%02d", t.hour, t.minute, t.second));
  AddPosition(row, p.latitude, p.longitude, utm);
  const int gps = ListAltitude(p.gpsAltitude);
  row.push_back(Format("%d", gps));
  row.push_back(pressure ? Format("%d", p.pressureAltitude - gps) : std::string());
  if (index == 0 || (p.flags & kPointNewSegment)) {
    row.push_back("START");
  } else {
    double speed = 0, climb = 0;
    WindowSpeedAndClimb60(points, index, speed, climb);
    row.push_back(FormatFixed(speed, 1));
  }
  return row;
}

std::vector<std::string> WaypointRow(const WaypointRecord& w, bool utm) {
  std::vector<std::string> row;
  row.push_back(w.identifier);
  AddPosition(row, w.latitude, w.longitude, utm);
  row.push_back(Format("%d", w.altitude));
  row.push_back(w.airport ? "A" : "");
  row.push_back(w.comment);
  const CalendarTime t = GpsTimeToCalendar(w.time);
  row.push_back(
      Format("%d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second));
  return row;
}

std::vector<std::string> PilotRow(const PilotRecord& pilot) {
  std::string devices;
  for (const std::string& d : pilot.devices) {
    if (d.empty()) continue;
    if (!devices.empty()) devices += ", ";
    devices += d;
  }
  return {platform::Utf8ToWindows1252(pilot.name),
          pilot.competitionId < 0 ? std::string() : std::to_string(pilot.competitionId),
          pilot.civlId < 0 ? std::string() : std::to_string(pilot.civlId), devices};
}
