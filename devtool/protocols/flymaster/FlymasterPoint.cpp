#include "devtool/protocols/flymaster/FlymasterPoint.h"

#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/IgcFile.h"

#include <cmath>

namespace flymaster {

std::int32_t ToSemicircles(std::int64_t milliMinutes) {
  // 180 degrees is 2^31 semicircles, which wraps to -180: the same meridian.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      std::llround(static_cast<double>(milliMinutes) * kSemicirclesPerMilliMinute)));
}

std::int32_t PressureAltitude(std::int32_t tenthsHpa) {
  const double ratio = tenthsHpa / 10.0 / 1013.25;
  if (ratio <= 0) return 0;
  return static_cast<std::int32_t>(std::lround((1 - std::pow(ratio, 0.190284)) * 44307.69));
}

TrackPointRecord PointOf(const RunningFix& fix) {
  TrackPointRecord p;
  p.latitude = ToSemicircles(fix.latitude);
  p.longitude = ToSemicircles(-static_cast<std::int64_t>(fix.longitude));
  p.gpsAltitude = fix.altitude * 10;
  p.pressureAltitude = PressureAltitude(fix.pressure);
  p.time = kInstrumentEpoch + fix.time;
  return p;
}

}  // namespace flymaster
