#pragma once
// What the Garmin transfers take from the program's run: the power-off choices, the USB
// competition check choice (the competition check itself: devtool/access/CompetitionCheck.h).

#include "devtool/access/CompetitionCheck.h"
#include "devtool/access/GpsAccessBlock.h"

#include <functional>
#include <string_view>

namespace garmin {

struct GarminOptions {
  bool commandLine = false;        // a command line drives this run
  bool powerOffOption = false;     // PWROFF was on the command line
  bool powerOffMenu = false;       // the menu setting "Pwr off after wpts wr && log read "
  bool usbCheckWaypoints = false;  // the menu setting "USB && comp. mode: Check wpts"
};

// Set by the driver when the command line has been read and when a menu setting changes; read
// once by each transfer when it starts.
void SetGarminOptions(const GarminOptions& options);
GarminOptions CurrentGarminOptions();

// Whether the unit is turned off after a successful track log download or waypoint upload:
// PWROFF with a command line, the menu setting without one.
bool PowerOffAfterTransfer(const GarminOptions& options);
// Whether it is turned off after a track upload: only for PWROFF.
bool PowerOffAfterTrackUpload(const GarminOptions& options);

// The competition-mode waypoint check lives with the access layer; the names stay at hand here.
using ::CompetitionCheck;
using ::CurrentCompetitionCheck;
using ::SetCompetitionCheck;

}  // namespace garmin
