#pragma once
// The device commands of the main window as data: one row per command of the Logs menu and the
// device buttons (its id, menu text, button caption, protocol type and parameter), the rows of
// the "&Read Wpts" and "&Write Wpts" menus, and the naming modes a waypoint upload applies.

#include "devtool/waypoints/WaypointRecord.h"

#include <span>

struct DeviceCommand {
  int id;                     // the command number, also stored for the custom button
  const char* menuText;       // "Garmin (RS232)"
  const char* buttonCaption;  // "Garmin (RS232)"
  int type;                   // protocol type (AccessTypes.h)
  int parameter;              // sub-parameter of the transfer
};

// The 25 track-log read commands in menu order.
std::span<const DeviceCommand> DeviceCommands();
// The row of a command id; null when there is none.
const DeviceCommand* FindDeviceCommand(int id);

// The command ids of the eight device buttons; the first is replaced by the custom button's
// command (GpsButtonType).
std::span<const int> DeviceButtonCommands();

// Default of the custom button.
constexpr int kDefaultButtonCommand = 40029;

// The longest caption the custom button takes [characters].
constexpr std::size_t kButtonNameMax = 24;

// A waypoint menu row: its text, the protocol type and the sub-parameter (reading) or the naming
// mode (writing).
struct WaypointCommand {
  const char* menuText;
  int type;
  int parameter;
};
std::span<const WaypointCommand> WaypointReadCommands();
std::span<const WaypointCommand> WaypointWriteCommands();

// Naming modes of a waypoint upload.
enum class NamingMode {
  Unchanged = 0,
  OnlyName = 1,   // an empty comment takes the identifier
  IdAndName = 2,  // comment = identifier, a blank and the comment, cut to 40
  OnlyId = 3,     // comment = identifier
};
// The waypoints as they are sent with mode.
Waypoints ApplyNamingMode(const Waypoints& waypoints, NamingMode mode);
