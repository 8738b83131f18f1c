#pragma once
// A Syride instrument for the tests: its flash memory (sparse, erased bytes 0xFF) behind the
// report commands on an in-memory HID unit, with builders that lay out flights, tasks and
// waypoints as each model keeps them, and faults of the unit (invalid answers, an abort asked
// for in the middle of a write).

#include "devtool/access/MemoryHidUnit.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SyrideFlightEntry {
  std::uint32_t startUnix = 0;  // [s since 1970]
  std::uint16_t sector = 0;
  std::uint16_t duration = 0;  // [s]
  std::uint32_t size = 0;      // SYS-Evolution [bytes]
};

struct SyrideUnitState {
  int model = 1;  // 0 SYS-Nav, 1 SYS-Nav V3, 2 SYS-Evolution
  std::uint32_t major = 3, minor = 20, serial = 4711;
  std::vector<SyrideFlightEntry> flights;
  std::map<std::uint32_t, std::uint8_t> memory;  // written bytes; the rest reads 0xFF

  // Faults: the answers from exchange number invalidFrom on (counted from 0) carry 0x16 in byte
  // 62, invalidCount of them (-1: all); onCommand runs with every command and its number.
  int invalidFrom = -1, invalidCount = 0;
  std::function<void(std::uint8_t command, int number)> onCommand;

  int exchanges = 0;
  std::vector<std::uint8_t> commands;

  std::uint8_t Byte(std::uint32_t address) const;
  void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t count) const;
};

// The record bytes of a flight of the SYS-Nav and SYS-Nav V3 from positions [1e-7 degree],
// GPS and pressure altitudes [m], one a second.
struct SyrideFix {
  std::int32_t latitude = 0, longitude = 0;
  std::int16_t altitude = 0, pressure = 0;
};
std::vector<std::uint8_t> SyrideFlightRecords(const std::vector<SyrideFix>& fixes, bool newFormat);
// n fixes over the Alps, climbing.
std::vector<SyrideFix> DemoSyrideFixes(int n);

// Stores a flight as the unit's model keeps it and lists it (SYS-Nav: a chain of sectors from
// sector; SYS-Nav V3: contiguous, with task data; SYS-Evolution: data is the 6pack archive).
void AddSyrideFlight(SyrideUnitState& state, std::uint32_t startUnix, std::uint16_t duration,
                     std::uint16_t sector, const std::vector<std::uint8_t>& data);
// The SYS-Nav V3 task data of a flight's sector: name and turn points [1e-7 degree].
void SetSyrideTask(SyrideUnitState& state, std::uint16_t sector, const std::string& name,
                   const std::vector<std::pair<std::int32_t, std::int32_t>>& points);
// Writes waypoints as entries into the unit's waypoint memory from the first slot, then the
// end entry (entrySize 20, or 52 for a SYS-Evolution with the long-waypoint mark).
void SetSyrideWaypoints(SyrideUnitState& state, const Waypoints& waypoints, std::size_t entrySize);
// The valid waypoints the unit's memory holds, read as a host would.
Waypoints SyrideWaypoints(const SyrideUnitState& state, std::size_t entrySize);

// Puts the unit behind an in-memory HID unit: every report written is answered from state.
std::shared_ptr<MemoryHidUnit> SyrideHidUnit(SyrideUnitState& state);
