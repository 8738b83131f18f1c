// Magellan track files: the sentences, their checksums, the points skipped and refused.

#include "devtool/files/MagellanTrackFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace {

// A sentence with its checksum.
std::string Sentence(std::string_view body) {
  // The '$' and '*' frame the body but are left out of the checksum, which is printed as
  // upper-case hex after the '*'; the first test pins one value of it.
  char sum[8];
  std::snprintf(sum, sizeof sum, "*%02X", NmeaChecksum(body));
  return "$" + std::string(body) + sum;
}

// The same sentence with its checksum digits in lower case (or, when they are digits only, "ab").
std::string LowerCaseSum(std::string sentence) {
  // The last two characters are the checksum's hex digits, which follow the '*'.
  std::string digits = sentence.substr(sentence.size() - 2);
  for (char& c : digits)
    c = static_cast<char>(std::tolower(c));
  // When lower-casing changes nothing, the digits were all decimal and have no case, so "ab"
  // replaces them to keep a lower-case checksum in the sentence.
  if (digits == sentence.substr(sentence.size() - 2)) digits = "ab";
  return sentence.substr(0, sentence.size() - 2) + digits;
}

// The parse must fail (-1); the error text is returned so a test can compare it, and a parse that
// does not fail is reported with the input that caused it.
std::string ParseError(const std::string& text) {
  TrackFileResult result;
  std::string error;
  EXPECT_EQ(ParseMagellanTrackText(text, result, error), -1) << text;
  return error;
}

}  // namespace

// Positions are degrees and minutes: 4630.000 is 46° 30.000' = 46.5°, and S or W makes the value
// negative.
TEST(MagellanTrackFile, ReadsTrackSentences) {
  EXPECT_EQ(Sentence("PMGNCMD,END"), "$PMGNCMD,END*3D");
  // The format line has no checksum and is still accepted, and the blank line from "\n\n" is
  // passed over without error. Nothing after PMGNCMD,END turns into a point or an error.
  const std::string text =
      "$PMGNFMT,%TRK,LAT,HEMI,LON,HEMI,ALT,UNIT,TIME,VALID,NAME,%META,ASCII\r\n" +
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100000.00,A,,160723") + "\r\n" +
      Sentence("PMGNTRK,4630.600,S,00730.600,W,-0003,M,100002.60,A,,160723") + "\n\n" +
      Sentence("PMGNTRK,4631.000,N,00731.000,E,01000,F,235959.50,A,T1,311223") + "\r\n" +
      Sentence("PMGNTRK,4632.000,N,00732.000,E,01000,M,100010.00,V,,160723") + "\r\n" +
      Sentence("PMGNCMD,END") + "\r\n" + "anything after the end\r\n";
  TrackFileResult read;
  std::string error;
  // There are four track sentences but three points, because the fourth has status V.
  ASSERT_EQ(ParseMagellanTrackText(text, read, error), 3) << error;
  EXPECT_TRUE(read.utc);
  const TrackPoints& p = read.points;
  EXPECT_EQ(p[0].flags, kPointNewSegment);
  EXPECT_EQ(p[1].flags, 0);
  EXPECT_EQ(p[0].latitude, DegreesToSemicircles(46.5));
  EXPECT_EQ(p[0].longitude, DegreesToSemicircles(7.5));
  EXPECT_EQ(p[0].gpsAltitude, 12000);
  EXPECT_EQ(p[0].time, CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 0, 0)));
  // 46° 30.6' is 46.51°. The tolerance of 1 allows for rounding in the conversion to semicircles.
  EXPECT_NEAR(p[1].latitude, DegreesToSemicircles(-46.51), 1);
  EXPECT_NEAR(p[1].longitude, DegreesToSemicircles(-7.51), 1);
  // Altitude is in tenths of a metre, so -0003 M gives -30.
  EXPECT_EQ(p[1].gpsAltitude, -30);
  // 10:00:02.60 rounds to the nearest second, 10:00:03.
  EXPECT_EQ(p[1].time, CalendarToGpsTime(MakeCalendarTime(2023, 7, 16, 10, 0, 3)));
  // 1000 ft is 304.8 m: 305 m; 23:59:59.5 rounds into the next day.
  EXPECT_EQ(p[2].gpsAltitude, 3050);
  EXPECT_EQ(p[2].time, CalendarToGpsTime(MakeCalendarTime(2024, 1, 1, 0, 0, 0)));
}

TEST(MagellanTrackFile, RefusesABadLineWithItsNumber) {
  const std::string good =
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100000.00,A,,160723") + "\r\n";
  std::string wrongSum = Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A,,160723");
  // Swapping a final '0' and '1' changes the digit in every case, so the checksum no longer
  // matches.
  wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
  const std::string bad[] = {
      wrongSum,
      "$PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A,,160723",  // no checksum
      LowerCaseSum(Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A,,160723")),
      Sentence("PMGNWPL,4630.000,N,00730.000,E,01200,M,WPT,,a"),
      Sentence("PMGNTRK,9030.000,N,00730.000,E,01200,M,100001.00,A,,160723"),
      Sentence("PMGNTRK,4660.000,N,00730.000,E,01200,M,100001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,X,00730.000,E,01200,M,100001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,N,18030.000,E,01200,M,100001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,12.5,M,100001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,K,100001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,250001.00,A,,160723"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A,,320723"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A,,160723,extra"),
      Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,A"),
  };
  for (const std::string& line : bad)
    EXPECT_EQ(ParseError(good + good + line + "\r\n" + good), "Bad line 3") << line;

  // A point whose status is not "A" is skipped without error.
  TrackFileResult read;
  std::string error;
  EXPECT_EQ(ParseMagellanTrackText(
                good + Sentence("PMGNTRK,4630.000,N,00730.000,E,01200,M,100001.00,V,,160723"), read,
                error),
            1);
  ScopedDriverUi ui;
  // After a failed read, ReadMagellanTrack returns 0 and shows the parse error through the UI, in
  // a box with its own caption.
  EXPECT_EQ(ReadMagellanTrack(good + "garbage\r\n", read), 0);
  EXPECT_EQ(read.points.size(), 1u);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Bad line 2"});
  EXPECT_EQ(ui->Boxes()[0].caption, "Decoding track log file");
}
