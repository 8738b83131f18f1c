#pragma once
// Units of Flymaster flight data turned into track point values, and the little-endian numbers
// of its binary records.

#include "devtool/core/GpsTime.h"
#include "devtool/core/TrackPoint.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace flymaster {

// 2000-01-01 00:00:00 UTC as a GpsTime: instrument times count from there.
constexpr GpsTime kInstrumentEpoch = 315619200;

// Thousandths of a minute (1/60000 degree) to semicircles, rounded half away from zero.
std::int32_t ToSemicircles(std::int64_t milliMinutes);

// The pressure altitude [m] of a pressure in tenths of a hectopascal (ISA), rounded.
std::int32_t PressureAltitude(std::int32_t tenthsHpa);

inline std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}
inline std::int32_t S32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}
inline std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
inline std::int16_t S16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int16_t>(U16(d, at));
}
inline std::int8_t S8(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int8_t>(d[at]);
}

// The running values of a flight's fixes: a key record sets them, a delta record adds to them.
struct RunningFix {
  bool valid = false;                        // a key record came
  std::int32_t latitude = 0, longitude = 0;  // [1/60000 degree], as sent
  std::int32_t altitude = 0;                 // [m]
  std::int32_t pressure = 0;                 // as sent
  std::uint32_t time = 0;                    // [s] since 2000-01-01
  void Add(std::span<const std::uint8_t> d, std::size_t at) {
    latitude += S8(d, at);
    longitude += S8(d, at + 1);
    altitude += S8(d, at + 2);
    pressure += S8(d, at + 3);
    time += d[at + 4];
  }
};

// The track point of the running values: the longitude's sign turned (the instrument counts
// east negative), the altitude in decimetres, the pressure (tenths of a hectopascal) as pressure
// altitude.
TrackPointRecord PointOf(const RunningFix& fix);

}  // namespace flymaster
