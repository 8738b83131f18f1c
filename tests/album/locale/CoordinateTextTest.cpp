/*
 * Checks that ConvertCoordinateText turns latitude or longitude text into signed decimal degrees,
 * or returns CoordinateInvalid after one error box. A ScopedMessageBox records the boxes shown, so
 * each case can check whether a message appeared. The third argument allows an empty field, which
 * then returns CoordinateEmpty without any message.
 */
#include "album/locale/CoordinateText.h"

#include "platform/ScriptedMessageBox.h"

#include <gtest/gtest.h>

using platform::ScopedMessageBox;

TEST(CoordinateText, ReadsDegreesMinutesAndSecondsWithSignsAndLetters) {
  struct Case {
    const char* text;
    TCoordinateAxis axis;
    double degrees;
  };
  const auto lat = TCoordinateAxis::Latitude, lon = TCoordinateAxis::Longitude;
  // Commas count as decimal points, and the numbers are read as degrees, minutes and seconds.
  // Hemisphere letters may come before or after, in either case. In "12 E 5 W" both letters are
  // removed and west makes the result negative: -(12 + 5/60).
  const Case cases[] = {
      {"45.5", lat, 45.5},
      {"45,5", lat, 45.5},
      {"N 45 30", lat, 45.5},
      {"45°30'00 N", lat, 45.5},
      {"-45 30", lat, -45.5},
      {"45 30 S", lat, -45.5},
      {"s 45 30", lat, -45.5},       // letters in any case
      {"-0 30", lat, -0.5},          // the minus of a zero degree counts
      {"12 E 5 W", lon, -12.0 - 5.0 / 60},  // both letters of the axis: west wins
      {"7 E", lon, 7},
      {"47° 12' 36.5\" N", lat, 47 + 12 / 60.0 + 36.5 / 3600},
      {"45 30 S", lon, 45.5},  // S is no longitude hemisphere: only removed
      {"  8.25  ", lon, 8.25},
  };
  for (const Case& c : cases) {
    // A fresh box for each case, so messages never carry over from an earlier case.
    ScopedMessageBox box;
    EXPECT_NEAR(ConvertCoordinateText(c.text, c.axis, false), c.degrees, 1e-12) << c.text;
    EXPECT_TRUE(box->Messages().empty()) << c.text;
  }
}

TEST(CoordinateText, FailuresShowOneMessageAndGiveNoPosition) {
  struct Case {
    const char* text;
    TCoordinateAxis axis;
    const char* message;
  };
  const Case cases[] = {
      {"4a5b6c7", TCoordinateAxis::Latitude, "Can't convert latitude, please use decimal format"},
      {"", TCoordinateAxis::Longitude, "Can't convert longitude, please use decimal format"},
      {"north", TCoordinateAxis::Latitude, "Can't convert latitude, please use decimal format"},
  };
  for (const Case& c : cases) {
    ScopedMessageBox box;
    // Each failure shows one Error box with only an OK button, naming the axis that failed.
    EXPECT_EQ(ConvertCoordinateText(c.text, c.axis, false), CoordinateInvalid) << c.text;
    ASSERT_EQ(box->Messages().size(), 1);
    EXPECT_EQ(box->Messages()[0].text, QString(c.message));
    EXPECT_EQ(box->Messages()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(box->Messages()[0].buttons, platform::mbOK);
  }
}

TEST(CoordinateText, EmptyFieldsWhenAllowed) {
  ScopedMessageBox box;
  EXPECT_EQ(ConvertCoordinateText("", TCoordinateAxis::Latitude, true), CoordinateEmpty);
  EXPECT_EQ(ConvertCoordinateText("   ", TCoordinateAxis::Longitude, true), CoordinateEmpty);
  EXPECT_TRUE(box->Messages().empty());
}
