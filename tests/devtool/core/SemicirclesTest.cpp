#include "devtool/core/Semicircles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

TEST(Semicircles, RoundHalfAwayFromZeroAndWrapIntoThirtyTwoBits) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-0.5, -1},
      {2147483647.0, INT32_MAX},
      {2147483647.5, INT32_MIN},  // rounds to 2^31: +180 degrees is -180 degrees
      {-2147483648.0, INT32_MIN},
      {-2147483648.5, INT32_MAX},  // rounds to -2^31 - 1
      {4294967296.0, 0},           // a full turn
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      // 47 degrees 30.5 minutes in 1/10000 minutes, scaled by 2^31 / 108000000
      {28505000 * 19.88410785185, 566796494},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundToSemicircles(c.value), c.expected) << c.value;
}

TEST(Semicircles, DegreesAndRadians) {
  EXPECT_EQ(DegreesToSemicircles(90), 1 << 30);
  EXPECT_EQ(DegreesToSemicircles(-90), -(1 << 30));
  EXPECT_EQ(DegreesToSemicircles(180), INT32_MIN);
  EXPECT_EQ(DegreesToSemicircles(-180), INT32_MIN);
  EXPECT_EQ(RadiansToSemicircles(std::numbers::pi / 2), 1 << 30);
  EXPECT_EQ(RadiansToSemicircles(-std::numbers::pi), INT32_MIN);
  EXPECT_DOUBLE_EQ(SemicirclesToDegrees(1 << 30), 90.0);
  EXPECT_DOUBLE_EQ(SemicirclesToRadians(INT32_MIN), -std::numbers::pi);
  // One semicircle is 8.4e-8 degrees: a round trip is exact to half of that.
  for (double deg = -179.999; deg < 180; deg += 0.7531)
    EXPECT_NEAR(SemicirclesToDegrees(DegreesToSemicircles(deg)), deg, 4.2e-8) << deg;
}
