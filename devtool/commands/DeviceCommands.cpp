/*
 * Holds the device menus as constant tables, hands them out as spans, and rewrites waypoint
 * comments before an upload. The tables have static storage, so the spans and the pointer from
 * FindDeviceCommand stay valid for the whole run. A write row's parameter is later cast to
 * NamingMode, so its values 0 to 3 must match that enum.
 */
#include "devtool/commands/DeviceCommands.h"

#include "devtool/access/AccessTypes.h"

namespace pt = protocol_type;

namespace {

// Rows are in menu order, and each id appears once, so the first match found by FindDeviceCommand
// is the only one. In the Log It, Tracklogger and MTK rows, the parameter repeats the rate named
// in the menu text.
const DeviceCommand kCommands[] = {
    {40029, "Garmin (RS232)", "Garmin (RS232)", pt::kGarminSerial, 0},
    {40075, "Garmin (USB)", "Garmin (USB)", pt::kGarminUsb, 0},
    {40054, "IQ-Compeo(+)/Competino(+)", "Compeo/Competino", pt::kBrauniger, 0},
    {40085, "Flytec 50xx/60xx", "Flytec 50xx/60xx", pt::kBrauniger, 0},
    {40091, "XC Trainer (MXP at 57600)", "XC Trainer (MXP)", pt::kXcTrainerMxp, 57600},
    {40071, "XC Trainer (57600)", "XC Trainer (57600)", pt::kXcTrainer, 0},
    {40090, "Top Nav (MXP at 57600)", "Top Nav (MXP)", pt::kTopNavigatorMxp, 57600},
    {40039, "Top Navigator (TNCM)", "Top Navigator", pt::kTopNavigator, 0},
    {40010, "Log It (57600)", "Log It (57600)", pt::kLogIt, 57600},
    {40011, "Log It (38400)", "Log It (38400)", pt::kLogIt, 38400},
    {40012, "Log It (19200)", "Log It (19200)", pt::kLogIt, 19200},
    {40069, "Tracklogger (115200)", "Tracklogger", pt::kLogIt, 115200},
    {40004, "MLR", "MLR", pt::kMlr, 0},
    {40179, "Leonardo (New)", "Leonardo (New)", pt::kDigifly, 0},
    {40137, "Leonardo (MLR)", "Leonardo (MLR)", pt::kMlr, 0},
    {40065, "Magellan (9600)", "Magellan (9600)", pt::kMagellan, 0},
    {40126, "Flymaster", "Flymaster", pt::kFlymaster, 1},
    {40209, "Flymaster (old)", "Flymaster (old)", pt::kFlymaster, 0},
    {40148, "DSX", "DSX", pt::kDsx, 0},
    {40193, "MTK/Pentagram (38400)", "MTK/Pentagram (38400)", pt::kMtk, 38400},
    {40154, "MTK/Pentagram (115200)", "MTK/Pentagram (115200)", pt::kMtk, 115200},
    {40155, "IQ Basic / Flytec 6015", "IQBasic / Flytec6015", pt::kIqBasic, 0},
    {40196, "Ascent", "Ascent", pt::kAscent, 0},
    {40198, "Digifly Air", "Digifly Air", pt::kDigifly, 1},
    {40204, "Syride", "Syride", pt::kSyride, 0},
};

// Garmin (RS232) (or the custom command), Garmin (USB), Compeo/Competino, Flytec 5020/5030,
// XC Trainer (MXP), MLR types, Digifly Air, Flymaster.
const int kButtons[] = {40029, 40075, 40054, 40085, 40091, 40004, 40198, 40126};

// Read rows carry the transfer's sub-parameter. This is why kDigifly appears four times, told
// apart only by the values 0 to 3.
const WaypointCommand kReadWaypoints[] = {
    {"Garmin (RS232)", pt::kGarminSerial, 0},
    {"Garmin (USB)", pt::kGarminUsb, 0},
    {"Compeo/Competino/Flytec", pt::kBrauniger, 0},
    {"IQ Basic / Flytec 6015", pt::kIqBasic, 0},
    {"MLR (NMEA)", pt::kMlr, 0},
    {"MLR (Fast)", pt::kMlrFast, 0},
    {"Magellan", pt::kMagellan, 0},
    {"Top Navigator", pt::kTopNavigator, 0},
    {"XC Trainer", pt::kXcTrainer, 0},
    {"Flymaster", pt::kFlymaster, 0},
    {"Leonardo Pro (user wpts.)", pt::kDigifly, 0},
    {"Leonardo Pro (comp. wpts.)", pt::kDigifly, 2},
    {"Digifly Air (user wpts.)", pt::kDigifly, 1},
    {"Digifly Air (comp. wpts.)", pt::kDigifly, 3},
    {"Syride", pt::kSyride, 0},
};

// Write rows carry the naming mode: for example, every ID+Name row has 2, and a row with 0 sends
// the names as they are. No row here uses kDigifly, so StartWaypointWrite applies the mode to
// every row of this table.
const WaypointCommand kWriteWaypoints[] = {
    {"Garmin (RS232)", pt::kGarminSerial, 0},
    {"Garmin (USB)", pt::kGarminUsb, 0},
    {"Compeo/Flytec (Only Name)", pt::kBrauniger, 1},
    {"Compeo/Flytec (ID+Name)", pt::kBrauniger, 2},
    {"Compeo/Flytec (Only ID)", pt::kBrauniger, 3},
    {"IQ Basic (Only Name)", pt::kIqBasic, 1},
    {"IQ Basic (ID+Name)", pt::kIqBasic, 2},
    {"IQ Basic (Only ID)", pt::kIqBasic, 3},
    {"MLR / Digifly Leonardo", pt::kMlr, 0},
    {"Magellan", pt::kMagellan, 0},
    {"Top Navigator", pt::kTopNavigator, 0},
    {"XC Trainer", pt::kXcTrainer, 0},
    {"Flymaster (Only Name)", pt::kFlymaster, 1},
    {"Flymaster (ID+Name)", pt::kFlymaster, 2},
    {"Flymaster (Only ID)", pt::kFlymaster, 3},
    {"Syride (Only Name)", pt::kSyride, 1},
    {"Syride (ID+Name)", pt::kSyride, 2},
    {"Syride (Only ID)", pt::kSyride, 3},
};

}  // namespace

std::span<const DeviceCommand> DeviceCommands() {
  return kCommands;
}

// Linear search over the table. Gives a pointer into static storage, or null for an id that no row
// has.
const DeviceCommand* FindDeviceCommand(int id) {
  for (const DeviceCommand& command : kCommands)
    if (command.id == id) return &command;
  return nullptr;
}

std::span<const int> DeviceButtonCommands() {
  return kButtons;
}

std::span<const WaypointCommand> WaypointReadCommands() {
  return kReadWaypoints;
}
std::span<const WaypointCommand> WaypointWriteCommands() {
  return kWriteWaypoints;
}

// Works on a copy, so the caller's list is untouched. OnlyName fills only empty comments:
// identifier "ABC" with an empty comment gets "ABC", while a comment "Hill" stays. IdAndName gives
// "ABC Hill", cut to kWaypointCommentMax characters. OnlyId drops any comment. Unchanged, or any
// value outside the enum, leaves each waypoint as it was.
Waypoints ApplyNamingMode(const Waypoints& waypoints, NamingMode mode) {
  Waypoints out = waypoints;
  for (WaypointRecord& w : out) {
    switch (mode) {
      case NamingMode::Unchanged:
        break;
      case NamingMode::OnlyName:
        if (w.comment.empty()) w.comment = w.identifier;
        break;
      case NamingMode::IdAndName:
        w.comment = (w.identifier + " " + w.comment).substr(0, kWaypointCommentMax);
        break;
      case NamingMode::OnlyId:
        w.comment = w.identifier;
        break;
    }
  }
  return out;
}
