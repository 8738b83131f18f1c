// The coordinate conversion and distance tools without their windows.

#include "devtool/commands/CoordinateTools.h"

#include <gtest/gtest.h>

TEST(CoordinateTools, ConvertBothWaysAndForceAZone) {
  UtmTexts utm;
  ASSERT_EQ(ConvertToUtm({"N 47 30", "E 8 30"}, "", utm).text, "");
  EXPECT_EQ(utm.zone, "32T");
  EXPECT_EQ(utm.easting.size(), 12u);  // "%012.4f"
  DegreeTexts back;
  ASSERT_EQ(ConvertToDegrees(utm, back).text, "");
  // Back to within a hundred-thousandth of a second.
  EXPECT_EQ(back.latitude.substr(0, 15), "N 47 30 00.0000");
  EXPECT_EQ(back.longitude.substr(0, 16), "E 008 30 00.0000");

  // Longitude 5 at latitude 60 lies in zone 32 (band V); a typed zone forces 31.
  ASSERT_EQ(ConvertToUtm({"N 60", "E 5"}, "", utm).text, "");
  EXPECT_EQ(utm.zone, "32V");
  ASSERT_EQ(ConvertToUtm({"N 60", "E 5"}, "31V", utm).text, "");
  EXPECT_EQ(utm.zone, "31V");

  struct Case {
    DegreeTexts in;
    std::string zone;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {{"", "E 8"}, "", "Decoding latitude string", "Missing input"},
      {{"N 90", "E 8"}, "", "Decoding latitude string", "Bad latitude input"},
      {{"N 47", "E 180"}, "", "Decoding longitude string", "Bad longitude input"},
      {{"N 47", "E 8"}, "61V", "Decoding zone string", "Bad zone input"},
  };
  for (const Case& c : cases) {
    const ToolError e = ConvertToUtm(c.in, c.zone, utm);
    EXPECT_EQ(e.caption, c.caption);
    EXPECT_EQ(e.text, c.text);
  }
  EXPECT_EQ(ConvertToDegrees({"32I", "500000", "5000000"}, back).text, "Bad input");
  EXPECT_EQ(ConvertToDegrees({"32T", "", "5000000"}, back).caption, "Decoding easting string");
}

TEST(CoordinateTools, DistanceOnTheEllipsoidAndTheFaiSphere) {
  DistanceEnd from, to;
  from.degrees = {"N 0", "E 0"};
  to.degrees = {"N 0", "E 1"};
  std::string distance, fai;
  ASSERT_EQ(CalculateDistance(from, to, distance, fai).text, "");
  EXPECT_EQ(distance, "111319.49");  // one degree of the WGS 84 equator
  EXPECT_EQ(fai, "111194.93");       // 6371 km x pi / 180
  ASSERT_EQ(CalculateDistance(from, from, distance, fai).text, "");
  EXPECT_EQ(distance, "0.00");

  to.utm = true;
  to.grid = {"31N", "x", "0"};
  const ToolError e = CalculateDistance(from, to, distance, fai);
  EXPECT_EQ(e.caption, "Reading TO easting");
  EXPECT_EQ(e.text, "Bad input");
}
