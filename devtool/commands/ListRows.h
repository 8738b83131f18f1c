#pragma once
// What the main window's list shows: the columns of each view mode (with their UTM variants)
// and the texts of one track log, waypoint or pilot row. Texts are single-byte (Windows-1252).

#include "devtool/commands/DriverSession.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <span>
#include <string>
#include <vector>

struct PilotRecord;

struct ListColumn {
  const char* header;
  int width;  // [dialog units]
};

std::vector<ListColumn> ListColumns(ViewMode view, bool utm);

// One track log row: date, time, position (or UTM zone, easting, northing), GPS altitude [m],
// pressure minus GPS altitude [m] (empty without pressure altitudes), the speed over the last
// 60 s ("%.1f" km/h) or "START" on the first point of a segment.
std::vector<std::string> TrackLogRow(std::span<const TrackPointRecord> points, int index,
                                     bool pressure, bool utm);

// One waypoint row: identifier, position (or zone, easting, northing), altitude, "A" for an
// airport, comment, time "YYYY-MM-DDThh:mm:ss".
std::vector<std::string> WaypointRow(const WaypointRecord& waypoint, bool utm);
// A pilot of the pilot list: name (single-byte), competition ID and CIVL ID (empty for none), the
// device texts joined by ", ".
std::vector<std::string> PilotRow(const PilotRecord& pilot);

// A GPS altitude [dm] in whole metres as the list shows it: (dm + 5) / 10, negative values
// rounded the same way away from zero.
int ListAltitude(std::int32_t decimetres);
