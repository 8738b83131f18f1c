#pragma once
// What the Garmin transfers take from the program's run: the power-off choices, the USB
// competition check choice, and the competition-mode waypoint check (installed by the
// competition code; none means competition mode is off).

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

// The competition-mode waypoint check that precedes a track log download.
struct CompetitionCheck {
  // Whether competition mode is on.
  std::function<bool()> active;
  // One waypoint read in check mode: its identifier and comment (joined by a blank) and its
  // position [rad]; may fill block.selection (competition ID, CIVL ID).
  std::function<void(GpsAccessBlock& block, std::string_view text, double latitude,
                     double longitude)>
      check;
  // At the end of the check: the two numbers found (-1 for none).
  std::function<void(int competitionId, int civlId)> publish;
};

// Installs the check (an empty one: competition mode off, the default).
void SetCompetitionCheck(CompetitionCheck check);
CompetitionCheck CurrentCompetitionCheck();

}  // namespace garmin
