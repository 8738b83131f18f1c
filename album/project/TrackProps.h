#pragma once
// The property views of a track and of a planned route: two-column rows (caption, value) in
// named groups, built from the track's values, the units and the project type. Task rows carry
// a tag so a new measurement can rewrite them.

#include "album/measure/MeasureOptions.h"

#include <QString>

#include <vector>

class TGpsTrack;
class TOptions;

enum TTaskRowTag : int {
  tagNone = 0,
  tagTaskGroup = 1000,
  tagTaskDistance = 1001,
  tagTaskType = 1002,
  tagTaskScore = 1003,
};

struct TPropRow {
  QString caption;
  QString value;
  int tag = tagNone;
};

struct TPropGroup {
  QString caption;  // with " (unit)" for groups of one unit
  int tag = tagNone;
  std::vector<TPropRow> rows;
};

// The rows of a track: date/time, the task, altitude, distance, speed, vario, and glide (air
// projects) or slope (ground projects).
std::vector<TPropGroup> BuildTrackProps(const TGpsTrack& track, TOptions& options,
                                        const TMeasureTrackOptions& measure, bool airProject);
// The task group alone (a planned route).
std::vector<TPropGroup> BuildRouteProps(const TGpsTrack& route, TOptions& options,
                                        const TMeasureTrackOptions& measure, bool airProject);

// The values of the task rows for the track's measured route: distance "0.00" in the distance
// unit, the route type's text, the score (distance [km] x the type's bonus, "0.00", locale
// separator); all empty without a route.
struct TTaskValues {
  QString distance, type, score;
};
TTaskValues TaskValues(const TGpsTrack& track, TOptions& options,
                       const TMeasureTrackOptions& measure);
// Rewrites the task rows of groups.
void UpdateTaskRows(std::vector<TPropGroup>& groups, const TTaskValues& values);

// "hh:nn:ss" of a duration [days]; the hours wrap at 24.
QString FormatDuration(double days);
