#pragma once
// The tools "Coordinate conversion" and "Calculate distance" of the Edit menu.

#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

class QWidget;

void ShowCoordinateConversion(QWidget* parent);
// selected: the track positions selected in the list (the first and last become From and To).
void ShowCalculateDistance(QWidget* parent, const Waypoints& waypoints,
                           const TrackPoints& selected);
