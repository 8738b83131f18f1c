#pragma once
// What the connected unit can do: its product data and the protocols and data types it uses,
// from its protocol array or, for units that send none, from the fallback table. Protocol and
// type numbers are kept without their letter (A100 is 100, D300 is 300); 0 means absent.

#include <cstdint>
#include <span>
#include <string>

namespace garmin {

struct Capabilities {
  std::uint16_t productId = 0;
  std::int16_t softwareVersion = 0;   // x 100 (3.61 is 361)
  std::int16_t softwareVersion2 = 0;  // the second copy the table keeps
  std::uint16_t physical = 0;
  std::uint16_t link = 0;
  std::uint16_t command = 0;
  std::uint16_t transmission = 0;
  std::uint16_t waypointProtocol = 0;
  std::uint16_t waypointType = 0;
  std::uint16_t routeProtocol = 0;
  std::uint16_t routeHeaderType = 0;
  std::uint16_t routeWaypointType = 0;
  std::uint16_t routeLinkType = 0;
  std::uint16_t trackProtocol = 0;
  std::uint16_t trackHeaderType = 0;
  std::uint16_t trackPointType = 0;
  std::uint16_t proximityProtocol = 0;
  std::uint16_t proximityType = 0;
  std::uint16_t almanacProtocol = 0;
  std::uint16_t almanacType = 0;
  bool operator==(const Capabilities&) const = default;
};

// Product data: product ID, software version and the description text.
struct ProductData {
  std::uint16_t productId = 0;
  std::int16_t softwareVersion = 0;
  std::string description;  // at most 80 characters
};

// Reads a product-data packet's data; false when it holds 4 data bytes or fewer.
bool ParseProductData(std::span<const std::uint8_t> data, ProductData& product);

// Fills caps (product ID and versions kept) from the entries of a protocol array (tag byte and
// 16-bit number each; the size must be a multiple of 3). Gives 0, or -1 for a tag that is not
// P, L, A, D or T where an entry starts.
int ParseProtocolArray(std::span<const std::uint8_t> data, Capabilities& caps);

// Whether the link can handle the unit: null, or the error text ("E180 Unsupported link
// protocol", "E181 Unsupported device command protocol", "E182 Unsupported waypoint transfer
// protocol", "E183 Unsupported waypoint data type", "E185 Unsupported track log data type").
const char* CheckCapabilities(const Capabilities& caps);

// Whether a waypoint type and a track point type are handled.
bool WaypointTypeHandled(std::uint16_t type);
bool TrackPointTypeHandled(std::uint16_t type);

}  // namespace garmin
