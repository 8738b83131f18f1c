#pragma once
// The competition-mode waypoint check that precedes a track log download: the families read the
// unit's waypoints in check mode and hand each one to the check installed here (by the
// competition code; none installed means competition mode is off).

#include "devtool/access/GpsAccessBlock.h"

#include <functional>
#include <string_view>

struct CompetitionCheck {
  // Whether competition mode is on.
  std::function<bool()> active;
  // One waypoint read in check mode: its identifier and comment (joined by a blank) and its
  // position [rad]; may fill block.selection (competition ID, CIVL ID). Runs on the GPS worker.
  std::function<void(GpsAccessBlock& block, std::string_view text, double latitude,
                     double longitude)>
      check;
  // At the end of the check: the two numbers found (-1 for none).
  std::function<void(int competitionId, int civlId)> publish;
};

// Installs the check (an empty one: competition mode off, the default). Thread-safe.
void SetCompetitionCheck(CompetitionCheck check);
CompetitionCheck CurrentCompetitionCheck();
