#pragma once
// What the flash memory of Syride instruments holds, as pure functions over bytes: the flight
// records of the SYS-Nav and SYS-Nav V3, the waypoint entries of all three models and the task
// of the SYS-Nav V3.

#include "devtool/access/DeclaredTask.h"
#include "devtool/core/TrackPoint.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace syride {

enum Model { kSysNav = 0, kSysNavV3 = 1, kSysEvolution = 2 };

// Seconds since 1970 of the unit's clock to GpsTime.
constexpr std::int64_t kUnixToGps = 631065600;

// The bytes a flight of duration [s] takes: an 8-byte header, then one record a second, a full
// one every 60th (19 or 21 bytes in the old or new format) and deltas between (14 or 15).
std::size_t ExpectedFlightSize(std::uint32_t duration, bool newFormat);

// Decodes the records of a flight that started at start; points without a fix (latitude within
// half a degree of the equator and longitude at most +half a degree) are left out, the running
// values still move on. The first point stored starts a segment. Gives the points appended.
// data must be ExpectedFlightSize long (the caller checks).
int DecodeFlight(std::span<const std::uint8_t> data, GpsTime start, std::uint32_t duration,
                 bool newFormat, TrackPoints& points);

// 1e-7 degree to semicircles as the units' values are converted: through single precision,
// times 2^31 / 1.8e9, rounded half away from zero.
std::int32_t UnitToSemicircles(std::int32_t value);
// The other way for written waypoints: semicircles x 1e7 x 180 / 2^31, rounded.
std::int32_t SemicirclesToUnit(std::int32_t semicircles);

// Waypoint entries: 20 bytes (latitude, longitude, altitude, a 10-character name) or 52 bytes
// (the same, a 6-character identifier, a 27-character comment and a time); little-endian.
enum class EntryState { Valid, Skipped, End };
EntryState EntryStateOf(std::span<const std::uint8_t> entry);
WaypointRecord DecodeEntry(std::span<const std::uint8_t> entry, GpsTime now);
// A new entry of size 20 or 52 for a waypoint (the rest 0xFF).
std::vector<std::uint8_t> EncodeEntry(const WaypointRecord& waypoint, std::size_t size);

// The SYS-Nav V3 task data (6144 bytes): the task name from byte 8 and turn points of 32 bytes
// from byte 512. Gives false when there is none (byte 8 0xFF) or it has fewer than two points.
struct TurnPoint {
  std::int32_t latitude = 0, longitude = 0;  // [semicircles]
  std::string name;
};
bool DecodeTask(std::span<const std::uint8_t> data, std::string& name,
                std::vector<TurnPoint>& turnPoints);

// The declared task of a downloaded flight: "TAKEOF" at the second point, the turn points as
// START, TURN..., FINISH, "LANDIN" at the fifth point from the end.
std::unique_ptr<DeclaredTask> BuildDeclaredTask(const std::string& name,
                                                const std::vector<TurnPoint>& turnPoints,
                                                const TrackPoints& points, GpsTime now);

}  // namespace syride
