#pragma once
// Names as Brauniger/Flytec instruments keep them: the first 17 characters. Two selected
// airspaces whose names agree there would overwrite each other in the instrument.

#include "devtool/airspace/Airspace.h"

#include <cstddef>

constexpr std::size_t kInstrumentNameLength = 17;

enum class NameClash {
  None,
  Equal,             // two selected names are equal
  EqualAfterLimit,   // two selected names agree in their first 17 characters only
};

// Compares the selected airspaces' names on their first 17 characters.
NameClash FindNameClash(const Airspaces& airspaces);

// The upload's check: None, or the error box (caption "Upload CTR") "One or more of the selected
// CTRs have equal names" / "One or more of the selected CTRs have equal\r\nnames after limiting
// the length to fit the GPS", then the question "Equal CTR name(s)" "Fix name by appending
// number ?"; Yes makes the names unique (MakeInstrumentNamesUnique) and gives None. Gives the
// clash when it stays.
NameClash CheckInstrumentNames(Airspaces& airspaces);

// Every selected airspace whose first 17 characters repeat an earlier selected one's gets "(%d)"
// (2, 3, ...) in its last characters within the 17, so that all differ there. Gives the number
// of names changed.
int MakeInstrumentNamesUnique(Airspaces& airspaces);
