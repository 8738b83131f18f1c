#include "devtool/protocols/garmin/TrackPointCodec.h"

#include "devtool/protocols/garmin/GarminPacket.h"

#include <cmath>

namespace garmin {

GpsTime FixUnitTime(std::uint32_t time) {
  if (time == kGpsTimeInvalid || time == kGpsTimeInvalidAlt) return 0;
  return time < kRolloverBefore ? time + kWeekRollover : time;
}

std::size_t TrackPointSize(std::uint16_t type) {
  switch (type) {
    case 300:
      return 13;
    case 301:
      return 21;
    case 302:
      return 25;
    case 303:
      return 17;
    case 304:
      return 23;
    default:
      return 0;
  }
}

namespace {

// [m] -> [dm], truncated after adding 0.5; the units' "no altitude" (above 1.0e10 m) and values
// a 32-bit count of decimetres cannot hold give 0.
std::int32_t AltitudeDecimetres(float metres) {
  const double dm = double{metres} * 10.0 + 0.5;
  if (!(metres <= 1.0e10f) || !(dm > -2147483648.0 && dm < 2147483647.0)) return 0;
  return static_cast<std::int32_t>(dm);
}

}  // namespace

bool DecodeTrackPoint(std::uint16_t type, std::span<const std::uint8_t> data,
                      TrackPointRecord& point) {
  const std::size_t size = TrackPointSize(type);
  if (size == 0 || data.size() < size) return false;
  point = TrackPointRecord{};
  point.latitude = GetI32(data, 0);
  point.longitude = GetI32(data, 4);
  point.time = FixUnitTime(GetU32(data, 8));
  if (type != 300) point.gpsAltitude = AltitudeDecimetres(GetFloat(data, 12));
  if (type == 301 || type == 302) point.depth = GetFloat(data, 16);
  if (type <= 302 && data[size - 1] != 0) point.flags = kPointNewSegment;
  return true;
}

std::vector<std::uint8_t> EncodeUploadPoint(std::uint16_t trackProtocol, std::int32_t latitude,
                                            std::int32_t longitude) {
  const std::size_t size = trackProtocol == 302 ? 25 : trackProtocol == 301 ? 21 : 13;
  std::vector<std::uint8_t> data(size, 0);
  PutU32(data, 0, static_cast<std::uint32_t>(latitude));
  PutU32(data, 4, static_cast<std::uint32_t>(longitude));
  return data;
}

std::vector<std::uint8_t> EncodeTrackHeader(std::string_view name) {
  std::vector<std::uint8_t> data = {1, 0};
  data.insert(data.end(), name.begin(),
              name.begin() + static_cast<std::ptrdiff_t>(name.size() < 50 ? name.size() : 50));
  data.push_back(0);
  return data;
}

}  // namespace garmin
