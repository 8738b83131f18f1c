#pragma once
// The options of a flight measurement: minimum distances, radii, score bonuses and the route
// kinds the automatic measurement considers. One instance belongs to the preferences, which
// store most of the fields; the defaults below hold until anything is stored.

#include "album/common/RouteType.h"

#include <QString>

#include <array>

class TMeasureTrackOptions {
 public:
  double MinimumOpenDistance = 3000;            // [m] shortest open distance route
  double FAITriangleSmalestSidePercent = 0.28;  // share of the perimeter every side must reach
  double FAITriangleMinusSidePercent = 0.2;     // kept with the options; no computation uses it
  double FAITriangleMinimumDistance = 9000;     // [m] shortest triangle perimeter
  double ReturnFlightFinishRadius = 3000;       // [m] circle around the take-off to return into
  double ReturnFlightMinimumDistance = 4500;    // [m]
  double PPMFlightMinimumDistance = 3000;       // [m]
  double PPMLivingstoneMinimumDistance = 3000;  // [m]
  double PPMLivingstoneStartRadius = 1000;      // [m] start circle of PPM Livingstone
  // Score factor of each route type, indexed by TRouteType. A factor of 0 or less (possible
  // from stored settings) makes the type unwanted in the automatic measurement.
  std::array<double, RouteTypeCount> RouteTypeBonus{0, 1.0, 1.5, 1.2, 1.75, 1.2};
  // Route types the automatic measurement tries, indexed by TRouteType.
  std::array<bool, RouteTypeCount> UseInAutoMeasurement{true, true, true, true, true, false};
  // Diagnostics: the result lists of every level and the statistics are written to
  // DebugFolder, the areas are attached to the found route as its own route, and the
  // statistics are shown in a message box.
  bool DebugAreas = false;
  QString DebugFolder;  // empty: "odyssa-measure" in the temporary folder
};
