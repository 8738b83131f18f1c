#include "platform/Windows1252.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}
}  // namespace

TEST(Windows1252, HighRangeFollowsTheCodePageChart) {
  // 0x80..0x9F as the published chart lists them; the undefined five keep their C1 value.
  const std::u32string expected =
      U"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
      U"\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
      U"\u0153\u009D\u017E\u0178";
  ASSERT_EQ(expected.size(), 32u);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(Windows1252ToUnicode(static_cast<unsigned char>(0x80 + i)), expected[i]) << i;
    EXPECT_EQ(UnicodeToWindows1252(expected[i]), 0x80 + i) << i;
  }
  for (int b : {0x00, 0x41, 0x7F, 0xA0, 0xC4, 0xE9, 0xFF})
    EXPECT_EQ(Windows1252ToUnicode(static_cast<unsigned char>(b)), static_cast<char32_t>(b));
}

TEST(Windows1252, CharactersOutsideTheCodePageHaveNoByte) {
  // U+0080 and U+009F are C1 controls whose bytes cp1252 uses for the euro sign and Ÿ.
  for (char32_t c : {U'\u0080', U'\u009F', U'\u0100', U'\u0151', U'\u20AD', U'\u2123',
                     U'\uFFFD', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
    EXPECT_EQ(UnicodeToWindows1252(c), -1) << static_cast<unsigned>(c);
}

TEST(Windows1252, EveryByteRoundTripsThroughQStringAndUtf8) {
  const std::string bytes = AllBytes();
  const QString text = DecodeWindows1252(QByteArrayView(bytes.data(), bytes.size()));
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(EncodeWindows1252(text), QByteArray(bytes.data(), bytes.size()));

  const std::string utf8 = Windows1252ToUtf8(bytes);
  EXPECT_EQ(utf8, text.toUtf8().toStdString());
  EXPECT_EQ(Utf8ToWindows1252(utf8), bytes);
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 5\x96"
                              "6"),
            "Caf\u00E9 \u20AC 5\u20136");
}

TEST(Windows1252, EncodingReplacesEachMissingCharacterOnce) {
  struct Case {
    QString text;
    char replacement;
    QByteArray expected;
  };
  const Case cases[] = {
      {QString::fromUtf8("a\u20ACb"), '?', "a\x80"
                                           "b"},
      {QString::fromUtf8("\u0100\u0141"), '?', "??"},
      {QString::fromUtf8("x\U0001F600y"), '?', "x?y"},      // a surrogate pair is one character
      {QString::fromUtf8("\U0001F600\U0001F600"), '_', "__"},
      {QString(QChar(0xD83D)) + u'z', '?', "?z"},            // lone high surrogate
      {QString(QChar(0xDE00)) + u'z', '?', "?z"},            // lone low surrogate
      {QString(u'z') + QChar(0xD83D), '?', "z?"},            // high surrogate at the end
      {QString(), '?', ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeWindows1252(c.text, c.replacement), c.expected) << c.text.toStdString();
}

TEST(Windows1252, MalformedUtf8GivesOneReplacementPerByte) {
  struct Case {
    std::string utf8, expected;
  };
  const Case cases[] = {
      {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
      {"\xE2\x82\xAC", "\x80"},
      {"\xE2\x82", "??"},                    // truncated
      {"\xE2\x82x", "??x"},
      {"ab\xC3", "ab?"},
      {"\x80\xBF", "??"},                    // stray continuation bytes
      {"\xC0\xAF", "??"},                    // overlong "/"
      {"\xE0\x9F\xBF", "???"},               // overlong
      {"\xED\xA0\x80", "???"},               // encoded surrogate
      {"\xF4\x90\x80\x80", "????"},          // above U+10FFFF
      {"\xF5\x80", "??"},
      {"\xFF", "?"},
      {"\xF0\x9F\x98\x80", "?"},             // well-formed, not in cp1252: one character
      {"\xC4\x80\xC5\xA0", "?\x8A"},         // U+0100, U+0160
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(Utf8ToWindows1252("\xE2\x82 \xF0\x9F\x98\x80", '#'), "## #");
}
