#include "devtool/protocols/garmin/Capabilities.h"

#include "devtool/protocols/garmin/GarminPacket.h"

namespace garmin {

bool WaypointTypeHandled(std::uint16_t type) {
  return (type >= 100 && type <= 104) || (type >= 107 && type <= 110) ||
         (type >= 150 && type <= 152) || type == 154 || type == 155;
}

bool TrackPointTypeHandled(std::uint16_t type) {
  return type >= 300 && type <= 304;
}

bool ParseProductData(std::span<const std::uint8_t> data, ProductData& product) {
  if (data.size() <= 4) return false;
  product.productId = GetU16(data, 0);
  product.softwareVersion = static_cast<std::int16_t>(GetU16(data, 2));
  product.description.clear();
  for (std::size_t i = 4; i < data.size() && data[i] != 0 && product.description.size() < 80; ++i)
    product.description.push_back(static_cast<char>(data[i]));
  return true;
}

int ParseProtocolArray(std::span<const std::uint8_t> data, Capabilities& caps) {
  // Which application protocol the following D entries belong to.
  enum class Owner { None, Waypoint, Route, Track, Proximity, Almanac } owner = Owner::None;
  for (std::size_t at = 0; at + 3 <= data.size(); at += 3) {
    const char tag = static_cast<char>(data[at]);
    const std::uint16_t n = GetU16(data, at + 1);
    switch (tag) {
      case 'P':
        caps.physical = n;
        owner = Owner::None;
        break;
      case 'L':
        caps.link = n;
        owner = Owner::None;
        break;
      case 'T':
        caps.transmission = n;
        owner = Owner::None;
        break;
      case 'A':
        owner = Owner::None;
        if (n == 10 || n == 11) {
          caps.command = n;
        } else if (n == 100) {
          caps.waypointProtocol = n;
          owner = Owner::Waypoint;
        } else if (n == 200 || n == 201) {
          caps.routeProtocol = n;
          owner = Owner::Route;
        } else if (n >= 300 && n <= 302) {
          caps.trackProtocol = n;
          owner = Owner::Track;
        } else if (n == 400) {
          caps.proximityProtocol = n;
          owner = Owner::Proximity;
        } else if (n == 500) {
          caps.almanacProtocol = n;
          owner = Owner::Almanac;
        }
        break;
      case 'D':
        switch (owner) {
          case Owner::Waypoint:
            if (WaypointTypeHandled(n)) caps.waypointType = n;
            break;
          case Owner::Route:
            if (WaypointTypeHandled(n)) caps.routeWaypointType = n;
            if (n >= 200 && n <= 202) caps.routeHeaderType = n;
            if (n == 210) caps.routeLinkType = n;
            break;
          case Owner::Track:
            if (TrackPointTypeHandled(n)) caps.trackPointType = n;
            if (n >= 310 && n <= 312) caps.trackHeaderType = n;
            break;
          case Owner::Proximity:
            if (n == 400 || n == 403 || n == 450) caps.proximityType = n;
            break;
          case Owner::Almanac:
            if (n == 500 || n == 501 || n == 550 || n == 551) caps.almanacType = n;
            break;
          case Owner::None:
            break;
        }
        break;
      default:
        return -1;
    }
  }
  return 0;
}

const char* CheckCapabilities(const Capabilities& caps) {
  if (caps.link != 1) return "E180 Unsupported link protocol";
  if (caps.command != 10) return "E181 Unsupported device command protocol";
  if (caps.waypointProtocol != 0) {
    if (caps.waypointProtocol != 100) return "E182 Unsupported waypoint transfer protocol";
    if (!WaypointTypeHandled(caps.waypointType)) return "E183 Unsupported waypoint data type";
  }
  if (caps.trackProtocol != 0 && (caps.trackProtocol < 300 || caps.trackProtocol > 302 ||
                                  !TrackPointTypeHandled(caps.trackPointType)))
    return "E185 Unsupported track log data type";
  return nullptr;
}

}  // namespace garmin
