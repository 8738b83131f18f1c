#include "devtool/protocols/garmin/FallbackTable.h"

#include <limits>

namespace garmin {

namespace {

// One row: the product, its software versions, and the link, command, waypoint, route, track,
// proximity and almanac protocols with their data types. Physical protocol, transmission
// protocol, route link type and track header type are absent for all of these units.
struct Row {
  std::uint16_t product;
  std::int16_t lowest, highest;
  std::uint16_t link, command;
  std::uint16_t waypoint, waypointType;
  std::uint16_t route, routeHeader, routeWaypoint;
  std::uint16_t track, trackPoint;
  std::uint16_t proximity, proximityType;
  std::uint16_t almanac, almanacType;
};

constexpr std::int16_t kAny0 = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kAny1 = std::numeric_limits<std::int16_t>::max();

// The unit maker's published table of products without the protocol capability protocol.
constexpr Row kRows[] = {
    {7, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 0, 0, 0, 0, 500, 500},
    {13, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {14, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 0, 0, 400, 400, 500, 500},
    {15, kAny0, kAny1, 1, 10, 100, 151, 200, 200, 151, 0, 0, 400, 151, 500, 500},
    {18, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {20, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 550},
    {22, kAny0, kAny1, 1, 10, 100, 152, 200, 200, 152, 300, 300, 400, 152, 500, 500},
    {23, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {24, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {25, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {29, kAny0, 399, 1, 10, 100, 101, 200, 201, 101, 300, 300, 400, 101, 500, 500},
    {29, 400, kAny1, 1, 10, 100, 102, 200, 201, 102, 300, 300, 400, 102, 500, 500},
    {31, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {33, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 550},
    {34, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 550},
    {35, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {36, kAny0, 299, 1, 10, 100, 152, 200, 200, 152, 300, 300, 400, 152, 500, 500},
    {36, 300, kAny1, 1, 10, 100, 152, 200, 200, 152, 300, 300, 0, 0, 500, 500},
    {39, kAny0, kAny1, 1, 10, 100, 151, 200, 201, 151, 300, 300, 0, 0, 500, 500},
    {41, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {42, kAny0, kAny1, 1, 10, 100, 100, 200, 200, 100, 300, 300, 400, 400, 500, 500},
    {44, kAny0, kAny1, 1, 10, 100, 101, 200, 201, 101, 300, 300, 400, 101, 500, 500},
    {45, kAny0, kAny1, 1, 10, 100, 152, 200, 201, 152, 300, 300, 0, 0, 500, 500},
    {47, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {48, kAny0, kAny1, 1, 10, 100, 154, 200, 201, 154, 300, 300, 0, 0, 500, 501},
    {49, kAny0, kAny1, 1, 10, 100, 102, 200, 201, 102, 300, 300, 400, 102, 500, 501},
    {50, kAny0, kAny1, 1, 10, 100, 152, 200, 201, 152, 300, 300, 0, 0, 500, 501},
    {52, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 550},
    {53, kAny0, kAny1, 1, 10, 100, 152, 200, 201, 152, 300, 300, 0, 0, 500, 501},
    {55, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {56, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {59, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {61, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {62, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {64, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 551},
    {71, kAny0, kAny1, 1, 10, 100, 155, 200, 201, 155, 300, 300, 0, 0, 500, 501},
    {72, kAny0, kAny1, 1, 10, 100, 104, 200, 201, 104, 300, 300, 0, 0, 500, 501},
    {73, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 0, 0, 500, 501},
    {74, kAny0, kAny1, 1, 10, 100, 100, 200, 201, 100, 300, 300, 0, 0, 500, 500},
    {76, kAny0, kAny1, 1, 10, 100, 102, 200, 201, 102, 300, 300, 400, 102, 500, 501},
    {77, kAny0, 300, 1, 10, 100, 100, 200, 201, 100, 300, 300, 400, 400, 500, 501},
    {77, 301, 349, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {77, 350, 360, 1, 10, 100, 103, 200, 201, 103, 300, 300, 0, 0, 500, 501},
    {77, 361, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {87, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {88, kAny0, kAny1, 1, 10, 100, 102, 200, 201, 102, 300, 300, 400, 102, 500, 501},
    {95, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {96, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {97, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 0, 0, 500, 501},
    {98, kAny0, kAny1, 2, 11, 100, 150, 200, 201, 150, 0, 0, 400, 450, 500, 551},
    {100, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {105, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {106, kAny0, kAny1, 1, 10, 100, 103, 200, 201, 103, 300, 300, 400, 403, 500, 501},
    {112, kAny0, kAny1, 1, 10, 100, 152, 200, 201, 152, 300, 300, 0, 0, 500, 501},
};

}  // namespace

bool FallbackCapabilities(std::uint16_t productId, std::int16_t softwareVersion,
                          Capabilities& caps) {
  for (const Row& row : kRows) {
    if (row.product != productId || softwareVersion < row.lowest || softwareVersion > row.highest)
      continue;
    caps.physical = 0;
    caps.link = row.link;
    caps.command = row.command;
    caps.transmission = 0;
    caps.waypointProtocol = row.waypoint;
    caps.waypointType = row.waypointType;
    caps.routeProtocol = row.route;
    caps.routeHeaderType = row.routeHeader;
    caps.routeWaypointType = row.routeWaypoint;
    caps.routeLinkType = 0;
    caps.trackProtocol = row.track;
    caps.trackHeaderType = 0;
    caps.trackPointType = row.trackPoint;
    caps.proximityProtocol = row.proximity;
    caps.proximityType = row.proximityType;
    caps.almanacProtocol = row.almanac;
    caps.almanacType = row.almanacType;
    return true;
  }
  return false;
}

}  // namespace garmin
