// The hexadecimal digit value and the fixed-width field readers of device texts.

#include "devtool/core/DigitText.h"

#include <gtest/gtest.h>

TEST(DigitText, DigitsAndFixedWidthFieldsWithinTheText) {
  EXPECT_EQ(HexDigit('0'), 0);
  EXPECT_EQ(HexDigit('9'), 9);
  EXPECT_EQ(HexDigit('a'), 10);
  EXPECT_EQ(HexDigit('F'), 15);
  for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\0'})
    EXPECT_EQ(HexDigit(c), -1) << static_cast<int>(c);

  std::uint32_t hex = 0;
  EXPECT_TRUE(FixedHex("xx0aF9", 2, 4, hex));
  EXPECT_EQ(hex, 0x0AF9u);
  EXPECT_FALSE(FixedHex("xx0aG9", 2, 4, hex));
  // A field that runs past the end of the text, or starts beyond it, is refused.
  EXPECT_FALSE(FixedHex("0af", 0, 4, hex));
  EXPECT_FALSE(FixedHex("0af", 5, 1, hex));

  std::int32_t value = 0;
  EXPECT_TRUE(FixedSignedHex("FFFE", 0, 4, 16, value));
  EXPECT_EQ(value, -2);
  EXPECT_TRUE(FixedSignedHex("7FFFFF", 0, 6, 24, value));
  EXPECT_EQ(value, 0x7FFFFF);
  EXPECT_TRUE(FixedSignedHex("800000", 0, 6, 24, value));
  EXPECT_EQ(value, -0x800000);

  int decimal = 0;
  EXPECT_TRUE(FixedDecimal("t=0815", 2, 4, decimal));
  EXPECT_EQ(decimal, 815);
  EXPECT_FALSE(FixedDecimal("t=08a5", 2, 4, decimal));
  EXPECT_FALSE(FixedDecimal("t=08", 2, 4, decimal));
}
