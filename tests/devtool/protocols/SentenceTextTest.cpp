#include "devtool/protocols/SentenceText.h"

#include <gtest/gtest.h>

TEST(SentenceText, UserTextCanNeitherAddAFieldNorASentence) {
  struct Case {
    std::string typed, sent;
  } const cases[] = {
      {"Jane Doe", "Jane Doe"},
      {"Doe, Jane", "Doe  Jane"},
      {"A*1\r\n$PFMSNP", "A 1   PFMSNP"},
      {std::string("X\0Y\x11\x13\x7f!", 7), "X Y    "},
      {"Zürich", "Zürich"},  // letters of other languages pass unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(SentenceFieldText(c.typed), c.sent) << c.typed;
}

TEST(SentenceText, ChecksumCoversTheBodyInTheAskedCase) {
  // Checksums of sentences a Magellan unit and a Flymaster instrument expect.
  EXPECT_EQ(ChecksummedSentence("PMGNCMD,VERSION"), "$PMGNCMD,VERSION*28\r\n");
  EXPECT_EQ(ChecksummedSentence("PMGNCMD,STOP"), "$PMGNCMD,STOP*6A\r\n");
  EXPECT_EQ(ChecksummedSentence("PFMALT,1800,", HexCase::Lower), "$PFMALT,1800,*0b\r\n");
  EXPECT_EQ(ChecksummedSentence("PFMALT,900,", HexCase::Upper), "$PFMALT,900,*3B\r\n");
}

TEST(SentenceText, AnswersAreCheckedAndCutIntoFields) {
  std::vector<std::string_view> f;
  const std::string answer = ChecksummedSentence("PFMSNP,GpsSD,,4711,2.03,7");
  ASSERT_EQ(SplitChecksummedSentence(answer, f, 10), 6);  // the line end after the digits is fine
  EXPECT_EQ(f[0], "$PFMSNP");
  EXPECT_EQ(f[1], "GpsSD");
  EXPECT_EQ(f[2], "");
  EXPECT_EQ(f[5], "7");
  // At most N fields, each ending at its comma.
  ASSERT_EQ(SplitChecksummedSentence(answer, f, 3), 3);
  EXPECT_EQ(f[2], "");
  // Lower-case digits are as good.
  EXPECT_EQ(SplitChecksummedSentence(ChecksummedSentence("PBRSNP,B1NAV,,1,1.2", HexCase::Lower),
                                     f, 10),
            5);
  std::string wrong = answer;
  wrong[3] = 'X';  // a changed character
  const char* const bad[] = {"$PFMSNP,GpsSD", "$PFMSNP,GpsSD*", "$PFMSNP,GpsSD*4", "$PFMSNP*G1"};
  EXPECT_EQ(SplitChecksummedSentence(wrong, f, 10), -1);
  for (const char* text : bad) EXPECT_EQ(SplitChecksummedSentence(text, f, 10), -1) << text;
}

TEST(SentenceText, FirmwareVersionsCompareAsNumbers) {
  EXPECT_GT(CompareFirmware("10.0", "2.02"), 0);  // as text "10.0" would be older
  EXPECT_GT(CompareFirmware("1.04", "1.03n"), 0);
  EXPECT_EQ(CompareFirmware("1.03n", "1.03n"), 0);
  EXPECT_GT(CompareFirmware("1.03o", "1.03n"), 0);
  EXPECT_LT(CompareFirmware("2.01z", "2.02"), 0);
  EXPECT_EQ(CompareFirmware("2.02", "2.02"), 0);
  EXPECT_GT(CompareFirmware("2.1", "2.02"), 0);
}

TEST(SentenceText, TrackListLinesAreCheckedFieldByField) {
  const auto parse = [](std::string_view date, std::string_view start = "12:00:00",
                        std::string_view duration = "01:00:00", std::string_view name = "$PFMLST",
                        std::string_view index = "001") {
    const std::string_view f[] = {name, "003", index, date, start, duration};
    TrackListEntry entry;
    const char* error = ParseTrackListEntry(f, "$PFMLST", entry);
    return std::string(error ? error : "");
  };
  EXPECT_EQ(parse("30.04.16"), "");
  EXPECT_EQ(parse("31.04.16"), "Bad track date parameter");
  EXPECT_EQ(parse("29.02.16"), "");
  EXPECT_EQ(parse("29.02.15"), "Bad track date parameter");
  EXPECT_EQ(parse("30.02.16"), "Bad track date parameter");  // would become a day of March
  EXPECT_EQ(parse("00.01.16"), "Bad track date parameter");
  EXPECT_EQ(parse("01.13.16"), "Bad track date parameter");
  EXPECT_EQ(parse("1.1"), "Bad track date parameter");
  EXPECT_EQ(parse("01.01.16", "24:00:00"), "Bad track time parameter");
  EXPECT_EQ(parse("01.01.16", " 9: 5: 3"), "");  // blanks are allowed
  EXPECT_EQ(parse("01.01.16", "12:00:00", "1:60:00"), "Bad track duration parameter");
  EXPECT_EQ(parse("01.01.16", "12:00:00", "01:00:00", "$PBRTL"), "Bad NMEA identifier");
  EXPECT_EQ(parse("01.01.16", "12:00:00", "01:00:00", "$PFMLST", "x1"),
            "Bad track index parameter");

  const std::string_view f[] = {"$PFMLST", "003", "002", "28.07.16", "12:34:56", "01:02:03"};
  TrackListEntry entry;
  ASSERT_EQ(ParseTrackListEntry(f, "$PFMLST", entry), nullptr);
  EXPECT_EQ(entry.count, 3);
  EXPECT_EQ(entry.index, 2);
  EXPECT_EQ(entry.start, CalendarToGpsTime(MakeCalendarTime(2016, 7, 28, 12, 34, 56)));
  EXPECT_EQ(entry.duration, 3723u);
  EXPECT_STREQ(ParseTrackListEntry(std::span(f).first(5), "$PFMLST", entry), "Too few parameters");
}
