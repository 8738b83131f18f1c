/*
 * Finds selected airspaces whose names collide within the first kInstrumentNameLength characters,
 * and can rename the later ones. CheckInstrumentNames runs FindNameClash and asks the user through
 * the DriverUi boxes. On Yes it calls MakeInstrumentNamesUnique and then runs FindNameClash again,
 * returning that second result.
 */
#include "devtool/airspace/AirspaceNames.h"

#include "devtool/core/DriverUi.h"

#include <set>
#include <string>

namespace {

std::string Key(const std::string& name) {
  return name.substr(0, kInstrumentNameLength);
}

}  // namespace

NameClash FindNameClash(const Airspaces& airspaces) {
  std::set<std::string> seen;
  NameClash clash = NameClash::None;
  std::set<std::string> full;
  for (const Airspace& a : airspaces) {
    if (!a.selected) continue;
    // A repeated key whose full name was also seen before means an exact duplicate, and the scan
    // ends at once. A repeated key with a new full name only records EqualAfterLimit, and the scan
    // goes on looking for an exact duplicate.
    if (!seen.insert(Key(a.name)).second) {
      if (!full.insert(a.name).second) return NameClash::Equal;
      clash = NameClash::EqualAfterLimit;
    } else {
      full.insert(a.name);
    }
  }
  return clash;
}

NameClash CheckInstrumentNames(Airspaces& airspaces) {
  const NameClash clash = FindNameClash(airspaces);
  if (clash == NameClash::None) return clash;
  ShowErrorBox("Upload CTR",
               clash == NameClash::Equal
                   ? "One or more of the selected CTRs have equal names"
                   : "One or more of the selected CTRs have equal\r\nnames after limiting the "
                     "length to fit the GPS");
  if (ShowYesNoBox("Equal CTR name(s)", "Fix name by appending number ?") != platform::mbYes)
    return clash;
  MakeInstrumentNamesUnique(airspaces);
  return FindNameClash(airspaces);
}

int MakeInstrumentNamesUnique(Airspaces& airspaces) {
  // seen starts with every selected key, so a new name can never take the key of a later airspace
  // still to be visited. For example, a 20-character name that gets "(2)" keeps its first 14
  // characters.
  std::set<std::string> seen;
  int changed = 0;
  for (Airspace& a : airspaces)
    if (a.selected) seen.insert(Key(a.name));
  std::set<std::string> kept;
  for (Airspace& a : airspaces) {
    if (!a.selected) continue;
    if (kept.insert(Key(a.name)).second) continue;
    for (int number = 2;; ++number) {
      const std::string suffix = "(" + std::to_string(number) + ")";
      std::string base = Key(a.name);
      if (base.size() + suffix.size() > kInstrumentNameLength)
        base.resize(kInstrumentNameLength - suffix.size());
      const std::string name = base + suffix;
      if (seen.count(Key(name)) || kept.count(Key(name))) continue;
      a.name = name;
      kept.insert(Key(name));
      seen.insert(Key(name));
      ++changed;
      break;
    }
  }
  return changed;
}
