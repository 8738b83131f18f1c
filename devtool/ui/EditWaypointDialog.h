#pragma once
// The dialog "Edit Waypoint": identifier, comment, height, type, timestamp and the position in
// degrees or UTM. OK checks the fields (WaypointEdit) and stays open on an error.

#include "devtool/commands/WaypointEdit.h"

class QWidget;

// Gives true and the checked waypoint when the user confirmed.
bool RunEditWaypointDialog(QWidget* parent, const WaypointFields& fields, WaypointRecord& waypoint);
