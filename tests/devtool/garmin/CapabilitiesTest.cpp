#include "devtool/protocols/garmin/Capabilities.h"
#include "devtool/protocols/garmin/FallbackTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace garmin;

namespace {

// "L001 A010 A100 D108" as protocol array data.
std::vector<std::uint8_t> Array(const std::string& entries) {
  std::vector<std::uint8_t> data;
  for (std::size_t at = 0; at + 4 <= entries.size(); at += 5) {
    const int n = std::stoi(entries.substr(at + 1, 3));
    data.push_back(static_cast<std::uint8_t>(entries[at]));
    data.push_back(static_cast<std::uint8_t>(n));
    data.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return data;
}

}  // namespace

TEST(GarminCapabilities, TheProtocolArrayAssignsDataTypesToThePrecedingProtocol) {
  Capabilities caps;
  ASSERT_EQ(ParseProtocolArray(Array("P000 L001 A010 A100 D110 A201 D202 D110 D210 A301 D312 "
                                     "D302 A400 D403 A500 D501 A600 D600 A800 D800"),
                               caps),
            0);
  EXPECT_EQ(caps.link, 1);
  EXPECT_EQ(caps.command, 10);
  EXPECT_EQ(caps.waypointProtocol, 100);
  EXPECT_EQ(caps.waypointType, 110);
  EXPECT_EQ(caps.routeProtocol, 201);
  EXPECT_EQ(caps.routeHeaderType, 202);
  EXPECT_EQ(caps.routeWaypointType, 110);
  EXPECT_EQ(caps.routeLinkType, 210);
  EXPECT_EQ(caps.trackProtocol, 301);
  EXPECT_EQ(caps.trackHeaderType, 312);
  EXPECT_EQ(caps.trackPointType, 302);
  EXPECT_EQ(caps.proximityType, 403);
  EXPECT_EQ(caps.almanacType, 501);
  EXPECT_EQ(CheckCapabilities(caps), nullptr);

  // A D entry after an unknown protocol (A600, A800) changes nothing; an unknown tag fails.
  EXPECT_EQ(ParseProtocolArray(Array("L001 X010"), caps), -1);
}

TEST(GarminCapabilities, UnitsTheLinkCannotServeAreRefusedWithTheirCodes) {
  struct Case {
    const char* array;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {"L001 A010 A100 D108 A301 D310 D301", nullptr},
      {"L001 A010", nullptr},  // neither waypoints nor track log: accepted
      {"L002 A011 A100 D150", "E180 Unsupported link protocol"},
      {"L001 A011 A100 D100", "E181 Unsupported device command protocol"},
      {"L001 A010 A100 D105", "E183 Unsupported waypoint data type"},
      {"L001 A010 A100 D106 A300 D300", "E183 Unsupported waypoint data type"},
      {"L001 A010 A100 D100 A302 D311", "E185 Unsupported track log data type"},
      {"L001 A010 A302 D310 D305", "E185 Unsupported track log data type"},
  };
  for (const Case& c : cases) {
    Capabilities caps;
    ASSERT_EQ(ParseProtocolArray(Array(c.array), caps), 0) << c.array;
    const char* error = CheckCapabilities(caps);
    EXPECT_STREQ(error ? error : "", c.error ? c.error : "") << c.array;
  }
}

TEST(GarminCapabilities, UnitsWithoutProtocolArrayAreFoundByProductAndVersion) {
  struct Case {
    std::uint16_t product;
    std::int16_t version;
    bool found;
    std::uint16_t waypointType, trackProtocol, proximityType;
  };
  const Case cases[] = {
      {7, 100, true, 100, 0, 0},  // no track log
      {13, 250, true, 100, 300, 400}, {29, 399, true, 101, 300, 101},
      {29, 400, true, 102, 300, 102}, {77, 300, true, 100, 300, 400},
      {77, 301, true, 103, 300, 403}, {77, 349, true, 103, 300, 403},
      {77, 350, true, 103, 300, 0},   {77, 360, true, 103, 300, 0},
      {77, 361, true, 103, 300, 403}, {112, 200, true, 152, 300, 0},
      {8, 100, false, 0, 0, 0},  // not in the table
      {693, 270, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Capabilities caps;
    caps.productId = c.product;
    EXPECT_EQ(FallbackCapabilities(c.product, c.version, caps), c.found) << c.product;
    if (!c.found) continue;
    EXPECT_EQ(caps.link, 1) << c.product;
    EXPECT_EQ(caps.command, 10) << c.product;
    EXPECT_EQ(caps.waypointProtocol, 100) << c.product;
    EXPECT_EQ(caps.waypointType, c.waypointType) << c.product << "/" << c.version;
    EXPECT_EQ(caps.trackProtocol, c.trackProtocol) << c.product;
    EXPECT_EQ(caps.trackPointType, c.trackProtocol ? 300 : 0) << c.product;
    EXPECT_EQ(caps.proximityType, c.proximityType) << c.product << "/" << c.version;
    EXPECT_EQ(caps.almanacProtocol, 500) << c.product;
    EXPECT_EQ(CheckCapabilities(caps), nullptr) << c.product;
  }
  // Units on the other link protocol are in the table, and then refused.
  Capabilities caps;
  ASSERT_TRUE(FallbackCapabilities(20, 100, caps));
  EXPECT_STREQ(CheckCapabilities(caps), "E180 Unsupported link protocol");
}
