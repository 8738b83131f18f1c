/*
 * Exercises the IGC reader, writer and security record end to end on IGC text held in strings. The
 * reader is checked on fixture flights, on hand-built records and on a table of malformed inputs
 * with their exact error texts. The writer is checked on its exact output lines, its altitude
 * field limits and a read-back round trip, and the security check on signed files and
 * single-character edits. Helpers build text from lines, B records with fixed columns, and GPS
 * times from calendar fields. SetIgcSecurityKey changes a process-wide key, so the test that sets
 * another key restores the default before it ends.
 */
#include "devtool/core/Semicircles.h"
#include "devtool/tracklog/IgcFile.h"
#include "tests/devtool/IgcFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every line, the last included, gets the ending, so a text built with a bare LF or bare CR
// contains no CR LF at all.
std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines)
    text += line + end;
  return text;
}

// A B record at time (hhmmss) with the given GPS altitude [m].
std::string Fix(const char* time, int gpsMetres = 1100, const char* latitude = "4612345N",
                const char* longitude = "00712345E") {
  char line[64];
  // The fields are time (6), latitude (8), longitude (9), the validity letter A, a pressure
  // altitude of 01000 m and the GPS altitude, 35 characters in all, so extension columns start at
  // 36. For example, Fix("120000") gives B1200004612345N00712345EA0100001100.
  std::snprintf(line, sizeof line, "B%s%s%sA01000%05d", time, latitude, longitude, gpsMetres);
  return line;
}

GpsTime At(int year, int month, int day, int hour, int minute, int second) {
  return CalendarToGpsTime(MakeCalendarTime(year, month, day, hour, minute, second));
}

std::vector<GpsTime> Times(const IgcParseResult& r) {
  std::vector<GpsTime> times;
  for (const TrackPointRecord& p : r.points)
    times.push_back(p.time);
  return times;
}

std::string ReplaceLine(std::string text, std::size_t lineIndex, const std::string& line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < lineIndex; ++i)
    start = text.find('\n', start) + 1;
  // The end is searched as CR LF, so this helper works only on CRLF text; line index 1 is the line
  // after the A record.
  const std::size_t end = text.find("\r\n", start);
  return text.replace(start, end - start, line);
}

TrackPoints ParseOrFail(const std::string& text) {
  IgcParseResult r;
  // EXPECT rather than ASSERT, so a failed parse still returns its points and the caller's size
  // check reports as well.
  EXPECT_GT(ParseIgcText(text, r), 0) << r.error;
  return r.points;
}

}  // namespace

TEST(IgcRead, ReadsARealFlight) {
  IgcParseResult r;
  // The fixture holds 128 fixes; a positive return is the fix count, -1 a failure.
  ASSERT_EQ(ParseIgcText(Fixture("goigc__0024.igc"), r), 128) << r.error;
  EXPECT_EQ(r.manufacturer, "XCT");
  EXPECT_EQ(r.serial, "78a");
  EXPECT_EQ(r.date, At(2023, 10, 10, 0, 0, 0));
  const TrackPointRecord& first = r.points.front();
  EXPECT_EQ(first.time, At(2023, 10, 10, 8, 18, 3));
  // Latitude DDMMmmm converts as degrees plus thousandths of minutes over 60; one semicircle of
  // tolerance covers the rounding.
  EXPECT_NEAR(first.latitude, DegreesToSemicircles(53 + 39.076 / 60), 1);
  EXPECT_NEAR(first.longitude, DegreesToSemicircles(87 + 14.205 / 60), 1);
  EXPECT_EQ(first.gpsAltitude, 3550);
  EXPECT_EQ(first.pressureAltitude, 0);
  // Only the first point of the log is flagged as starting a segment.
  EXPECT_EQ(first.flags, kPointNewSegment);
  EXPECT_EQ(r.points[1].flags, 0);
  EXPECT_EQ(r.points.back().time, At(2023, 10, 10, 8, 20, 10));
  EXPECT_EQ(r.points.back().gpsAltitude, 3480);

  // Southern and western hemispheres, a negative altitude, "HFDTE" + DDMMYY, no serial.
  ASSERT_EQ(ParseIgcText(Lines({"AXYZ", "HFDTE010203", "B1200003330500S07040250WA-0012-0015"}), r),
            1)
      << r.error;
  // With only the three manufacturer letters after A, the serial falls back to "000".
  EXPECT_EQ(r.serial, "000");
  // 3330500S is 33 degrees 30.500 minutes, made negative by S; W does the same for longitude.
  EXPECT_NEAR(r.points[0].latitude, DegreesToSemicircles(-(33 + 30.5 / 60)), 1);
  EXPECT_NEAR(r.points[0].longitude, DegreesToSemicircles(-(70 + 40.25 / 60)), 1);
  // Pressure altitude stays in metres while GPS altitude is kept in decimetres: "-0012" gives -12
  // and "-0015" gives -150.
  EXPECT_EQ(r.points[0].pressureAltitude, -12);
  EXPECT_EQ(r.points[0].gpsAltitude, -150);
}

TEST(IgcRead, TakesBothDateFormsAndCountsOnAcrossMidnight) {
  // DDMMYY in both forms: 010203 is 1 February 2003.
  for (const char* date :
       {"HFDTE010203", "HFDTEDATE:010203,01", "HFDTEDATE: 010203", "HFDTEDATE:010203"}) {
    IgcParseResult r;
    // A suffix after a comma and a space after the colon are both tolerated.
    ASSERT_EQ(ParseIgcText(Lines({"AXQV000", date, Fix("120000")}), r), 1) << date << r.error;
    EXPECT_EQ(r.date, At(2003, 2, 1, 0, 0, 0)) << date;
  }
  // 23:59:50 to 00:00:10 in consecutive times; a fix at the time of the one before is skipped;
  // a step back of less than an hour stays a step back.
  IgcParseResult r;
  ASSERT_GT(ParseIgcText(Lines({"AXQV000", "HFDTE311223", Fix("235950"), Fix("235958", 1),
                                Fix("235958", 2), Fix("000002"), Fix("000010"), Fix("000005")}),
                         r),
            0)
      << r.error;
  const GpsTime midnight = At(2024, 1, 1, 0, 0, 0);
  // Worked through: 23:59:50 is midnight-10 and 23:59:58 is midnight-2, and the second 23:59:58
  // fix is dropped. 00:00:02 is earlier on the clock than 23:59:58, so it is counted into the next
  // day as midnight+2, and 00:00:10 follows at +10. 00:00:05 is only 5 s back, less than an hour,
  // so it stays on the same day as midnight+5.
  EXPECT_EQ(Times(r), (std::vector<GpsTime>{midnight - 10, midnight - 2, midnight + 2,
                                            midnight + 10, midnight + 5}));
  EXPECT_EQ(r.points[1].gpsAltitude, 10);  // the first of the two fixes at 23:59:58
}

TEST(IgcRead, TakesMillisecondsFromTheTimeFractionExtension) {
  IgcParseResult r;
  ASSERT_EQ(ParseIgcText(Lines({"AXQV000", "HFDTE010203", "I009231YOA2940EBU",
                                Fix("120000") + "25099", Fix("120001") + "7", Fix("120002")}),
                         r),
            3)
      << r.error;
  EXPECT_EQ(r.points[0].timeFraction, 250);  // three digits
  EXPECT_EQ(r.points[1].timeFraction, 700);  // one digit present: tenths
  EXPECT_EQ(r.points[2].timeFraction, 0);    // no digits
  // A one-digit field gives tenths; a field before column 36 is not a time fraction.
  ASSERT_EQ(ParseIgcText(Lines({"AXQV000", "HFDTE010203", "I013636TDS", Fix("120000") + "5"}), r),
            1);
  EXPECT_EQ(r.points[0].timeFraction, 500);
  // Columns 30-35 overlap the fix's own altitude fields, so a TDS declared there is not read.
  ASSERT_EQ(ParseIgcText(Lines({"AXQV000", "HFDTE010203", "I013035TDS", Fix("120000")}), r), 1);
  EXPECT_EQ(r.points[0].timeFraction, 0);
}

TEST(IgcRead, RefusesBadInputWithAClearError) {
  const std::string header = Lines({"AXQV000", "HFDTE010203"});
  const std::string fix = Fix("120000");
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "No A-record found"},
      {"blank lines only", "\r\n\n\r\n", "No A-record found"},
      {"binary", std::string("\x00\x01\xFF\xFE\x80zz\x00", 8), "Missing A-record"},
      {"header before A", Lines({"HFDTE010203", "AXQV000", fix}), "Missing A-record"},
      {"two A records", header + Lines({"AXQV001", fix}), "Multiple A-records"},
      {"A too short", Lines({"AXQ", "HFDTE010203", fix}), "Format error on line 1"},
      {"serial cut", Lines({"AXQV00", "HFDTE010203", fix}), "Format error on line 1"},
      {"two dates", header + Lines({"HFDTE020203", fix}), "Multiple HFDTE-records"},
      {"no date", Lines({"AXQV000", "HFPLTPILOT:Nobody", fix}),
       "Missing HFDTE-record before line 3"},
      {"day 32", Lines({"AXQV000", "HFDTE320203", fix}), "Format error on line 2"},
      {"month 13", Lines({"AXQV000", "HFDTEDATE:011303,01", fix}), "Format error on line 2"},
      {"date too long", Lines({"AXQV000", "HFDTE0102031", fix}), "Format error on line 2"},
      {"date junk", Lines({"AXQV000", "HFDTEDATE:010203x", fix}), "Format error on line 2"},
      {"two I records", header + Lines({"I013638ENL", "I013638ENL", fix}), "Multiple I-records"},
      {"I count", header + Lines({"Ix1", fix}), "Format error on line 3"},
      {"I short", header + Lines({"I023638ENL", fix}), "Format error on line 3"},
      {"minutes 60001", header + Lines({Fix("120000", 100, "4660001N")}), "Format error on line 3"},
      {"latitude 90", header + Lines({Fix("120000", 100, "9000000N")}), "Format error on line 3"},
      {"longitude 180", header + Lines({Fix("120000", 100, "4600000N", "18000000E")}),
       "Format error on line 3"},
      {"hemisphere", header + Lines({Fix("120000", 100, "4600000X")}), "Format error on line 3"},
      {"hour 24", header + Lines({Fix("240000")}), "Format error on line 3"},
      {"second 60", header + Lines({Fix("120060")}), "Format error on line 3"},
      {"altitude", header + Lines({"B1200004612345N00712345EA01000011a0"}),
       "Format error on line 3"},
      {"truncated mid-line", header + fix + "\r\n" + fix.substr(0, 20), "Format error on line 4"},
      {"TDS not digits", header + Lines({"I013638TDS", fix + "1x3"}), "Format error on line 4"},
      {"no fixes", header + Lines({"LXXXcomment", "G0123"}), "No positions found"},
  };
  for (const Case& c : cases) {
    IgcParseResult r;
    // Points left over from an earlier parse must be gone after a failure.
    r.points.resize(3);
    EXPECT_EQ(ParseIgcText(c.text, r), -1) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_TRUE(r.points.empty()) << c.name;
  }
}

TEST(IgcRead, AcceptsEveryLineEndAndSkipsWhatItDoesNotUse) {
  // The unused records (HO, L, E, K), the empty line and columns beyond the declared extension are
  // all skipped; the last fix is 95 characters long.
  const std::initializer_list<std::string> lines = {
      "AXQV000 unit",
      "HFDTE010203",
      "HOSITSite:?",
      "LXXX comment",
      "I013638ENL",
      Fix("120000"),
      "E120000PEV",
      "K120000 1",
      "",
      Fix("120001"),
      Fix("120002") + std::string(60, '9')};  // beyond 80 columns
  const TrackPoints crlf = ParseOrFail(Lines(lines, "\r\n"));
  ASSERT_EQ(crlf.size(), 3u);
  // Bare LF and bare CR endings must give the same fixes as CR LF; the failure message prints the
  // ending's character code.
  for (const char* end : {"\n", "\r"}) {
    const TrackPoints other = ParseOrFail(Lines(lines, end));
    ASSERT_EQ(other.size(), crlf.size()) << int(end[0]);
    for (std::size_t i = 0; i < crlf.size(); ++i) {
      EXPECT_EQ(other[i].time, crlf[i].time);
      EXPECT_EQ(other[i].latitude, crlf[i].latitude);
    }
  }
}

TEST(IgcRead, ReadsTwoHundredThousandFixesAcrossDays) {
  std::string text = Lines({"AXQV000", "HFDTE010203"});
  // Each line is 35 characters plus CR LF, hence 37 bytes per fix.
  text.reserve(200000 * 37 + 100);
  char line[64];
  for (int i = 0; i < 200000; ++i) {
    // The clock restarts every 86400 fixes, so the reader must count over two midnights. Fix
    // 199999 is 07:33:19 on the third day, which is the date plus 199999 s.
    const int s = i % 86400;
    std::snprintf(line, sizeof line, "B%02d%02d%02d4612345N00712345EA0100001100\r\n", s / 3600,
                  s / 60 % 60, s % 60);
    text += line;
  }
  IgcParseResult r;
  ASSERT_EQ(ParseIgcText(text, r), 200000) << r.error;
  EXPECT_EQ(r.points.back().time, At(2003, 2, 1, 0, 0, 0) + 199999);
}

TEST(IgcWrite, WritesTheDocumentedLines) {
  TrackPoints points(2);
  points[0].time = At(2021, 7, 4, 9, 5, 7);
  // 46 degrees 12.345 minutes, set through the semicircles-per-thousandth-minute scale so it
  // writes back as 4612345N; the negated longitude writes as W.
  points[0].latitude = RoundToSemicircles((46 * 60000 + 12345) * kSemicirclesPerMilliMinute);
  points[0].longitude = RoundToSemicircles(-(7 * 60000 + 54321) * kSemicirclesPerMilliMinute);
  points[0].gpsAltitude = 12345;  // 1234.5 m: rounds to 1235
  points[0].pressureAltitude = 1200;
  points[0].depth = 30.48f;  // 100 in ENL
  points[1] = points[0];
  points[1].time += 1;
  points[1].latitude = -points[1].latitude;
  points[1].gpsAltitude = -15;  // -1.5 m: -2, rounded as a positive altitude would be
  points[1].depth = -3;
  IgcTask task;
  task.declared = At(2021, 7, 4, 8, 0, 1);
  task.flightDate = At(2021, 7, 4, 0, 0, 0);
  task.number = 7;
  task.name = "Task";
  // Task points carry latitude, longitude and name; the one at 0,0 is written with N and E.
  task.points = {{points[0].latitude, points[0].longitude, "Start"}, {0, 0, "End"}};

  IgcWriteInput in;
  in.points = points;
  in.pilot = "Ann Example";
  in.gliderType = "Wing";
  in.gliderId = "D-1234";
  in.competitionId = "42";
  in.competitionClass = "Sport";
  in.site = "Hill";
  in.productDescription = "Unit 60";
  in.serial = "123";
  in.downloadTime = MakeCalendarTime(2021, 7, 5, 10, 11, 12);
  in.addEnl = true;
  in.writeTask = true;
  in.task = &task;
  // 105 is written as version 1.05 in the L record.
  in.version = 105;
  std::string text;
  bool signedFile = true;
  // signedFile starts true so the test shows the writer clearing it. In the first expected B line,
  // pressure 01200 is followed by GPS 01235 and ENL 100. The second fix writes GPS -0002 and, for
  // depth -3, ENL 000. The first C line carries the declaration date and time, the flight date,
  // task number 0007 and 00 for this two-point task.
  const int length = WriteIgcText(in, text, &signedFile);
  // The returned length is the size of the text written.
  ASSERT_EQ(length, static_cast<int>(text.size()));
  EXPECT_FALSE(signedFile);  // a log read from a file is never signed
  // clang-format off
  EXPECT_EQ(text, Lines({"AXQV123 Unit 60",
                         "HFDTEDATE:040721,01",
                         "HFPLTPILOT: Ann Example",
                         "HFGTYGLIDERTYPE: Wing",
                         "HFGIDGLIDERID: D-1234",
                         "HFDTM100GPSDATUM: WGS-84",
                         "HFCIDCOMPETITIONID: 42",
                         "HFCCLCOMPETITIONCLASS: Sport",
                         "HFSITSITE: Hill",
                         "I013638ENL",
                         "C040721080001040721000700Task",
                         "C4612345N00754321WStart",
                         "C0000000N00000000EEnd",
                         "B0905074612345N00754321WA0120001235100",
                         "B0905084612345S00754321WA01200-0002000",
                         "LXQV Navdrop version 1.05",
                         "LXQV Downloaded 2021-07-05  10:11:12"}));
  // clang-format on

  in.origin = kOriginDownload;
  // With a download origin and sign set, the writer adds a G record and reports the file as
  // signed.
  in.sign = true;
  in.addEnl = in.writeTask = false;
  // Empty texts still produce their header lines: the A record ends after the serial, and
  // HFPLTPILOT keeps its label with nothing after it.
  in.pilot = in.productDescription = "";
  ASSERT_GT(WriteIgcText(in, text, &signedFile), 0);
  EXPECT_TRUE(signedFile);
  EXPECT_EQ(text.substr(0, 30), "AXQV123\r\nHFDTEDATE:040721,01\r\n");
  EXPECT_NE(text.find("\r\nHFPLTPILOT: \r\n"), std::string::npos);
  const std::size_t g = text.rfind("\r\nG") + 2;
  EXPECT_EQ(text.size() - g, 19u);  // "G" + 16 digits + CR LF
  // The 16 characters after G are upper-case hex digits, and the first other character is the CR.
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", g + 1), g + 17);

  in.points = {};
  // With no points there is nothing to write, and the writer returns -1.
  EXPECT_EQ(WriteIgcText(in, text), -1);
}

TEST(IgcWrite, LimitsAltitudesToTheFieldWidth) {
  struct Case {
    std::int32_t gpsDecimetres, pressureMetres;
    const char* fields;  // pressure then GPS altitude
  };
  // 10000 m is written as it is; 99998.5 m rounds up to the limit.
  const Case cases[] = {
      {99994, 0, "0000009999"},       {100000, 99999, "9999910000"},
      {999985, 100000, "9999999999"}, {1000000, -10000, "-999999999"},
      {-99995, -9999, "-9999-9999"},  {-200000, 0, "00000-9999"},
  };
  // Worked cases: 99994 dm is 9999.4 m, written 09999, and 999985 dm is 99998.5 m, which rounds to
  // 99999. -99995 dm is -9999.5 m and rounds away from zero, so it is held at -9999, the widest
  // negative value in five characters. Pressure beyond 99999 or below -9999 is held the same way.
  for (const Case& c : cases) {
    TrackPoints points(1);
    points[0].time = At(2020, 1, 1, 12, 0, 0);
    points[0].gpsAltitude = c.gpsDecimetres;
    points[0].pressureAltitude = c.pressureMetres;
    IgcWriteInput in;
    in.points = points;
    std::string text;
    ASSERT_GT(WriteIgcText(in, text), 0);
    // Offset 25 skips B, time, latitude, longitude and the validity letter (1 + 6 + 8 + 9 + 1),
    // leaving the two five-character altitudes.
    const std::size_t b = text.find("\r\nB") + 2;
    EXPECT_EQ(text.substr(b + 25, 10), c.fields) << c.gpsDecimetres;
  }
}

TEST(IgcWrite, ReadsBackWhatItWroteAndHeaderTextsCannotAddRecords) {
  IgcParseResult original;
  ASSERT_GT(ParseIgcText(Fixture("xcscore__marcourt.igc"), original), 0);
  IgcWriteInput in;
  in.points = original.points;
  // Texts that would start records of their own if written raw.
  in.pilot = "Eve\r\nB0000004612345N00712345EA0000000000";
  in.site = "Hill\nG0000000000000000";
  in.gliderType = "Wing\r\rLPLT";
  in.productDescription = "Unit\r\nHFDTEDATE:010101,01";
  std::string text;
  ASSERT_GT(WriteIgcText(in, text), 0);
  // Line breaks in header texts are dropped, so the injected B, G, L and H text stays inside its
  // header line; "Wing\r\rLPLT" becomes WingLPLT.
  EXPECT_NE(text.find("\r\nHFPLTPILOT: EveB0000004612345N00712345EA0000000000\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nHFGTYGLIDERTYPE: WingLPLT\r\n"), std::string::npos);
  IgcParseResult again;
  // Reading back the same count as the original shows the injected B record was not taken as a
  // fix.
  ASSERT_EQ(ParseIgcText(text, again), static_cast<int>(original.points.size())) << again.error;
  for (std::size_t i = 0; i < original.points.size(); ++i) {
    const TrackPointRecord &a = original.points[i], &b = again.points[i];
    EXPECT_EQ(a.time, b.time) << i;
    EXPECT_EQ(a.latitude, b.latitude) << i;
    EXPECT_EQ(a.longitude, b.longitude) << i;
    EXPECT_EQ(a.gpsAltitude, b.gpsAltitude) << i;
    EXPECT_EQ(a.pressureAltitude, b.pressureAltitude) << i;
    EXPECT_EQ(a.flags, b.flags) << i;
  }
}

TEST(IgcSecurity, WrittenFilesPassAndEveryEditIsCaught) {
  IgcParseResult parsed;
  ASSERT_GT(ParseIgcText(Fixture("goigc__0024.igc"), parsed), 0);
  IgcWriteInput in;
  in.points = parsed.points;
  in.origin = kOriginDownload;
  in.sign = true;
  in.pilot = "Ann";
  std::string text;
  ASSERT_GT(WriteIgcText(in, text), 0);
  EXPECT_EQ(CheckIgcSecurity(text), IgcSecurityResult::Passed);
  EXPECT_STREQ(IgcSecurityResultText(CheckIgcSecurity(text)), "Security check PASSED");

  // One changed character in any B record fails the check.
  const std::size_t firstFixLine = 9;  // after the A record and eight H records
  for (std::size_t i = 0; i < parsed.points.size(); ++i) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < firstFixLine + i; ++line)
      at = text.find('\n', at) + 1;
    ASSERT_EQ(text[at], 'B') << i;
    std::string changed = text;
    // i % 34 steps through columns 1 to 34 of the 35-character record, one column per fix, so the
    // fixture's 128 fixes change each column more than once.
    const std::size_t digit = at + 1 + i % 34;  // walks through the record's columns
    // Digits step by one with 9 wrapping to 0, any other letter becomes N, and N becomes S, so the
    // character always differs.
    if (changed[digit] >= '0' && changed[digit] <= '9')
      changed[digit] = changed[digit] == '9' ? '0' : changed[digit] + 1;
    else
      changed[digit] = changed[digit] == 'N' ? 'S' : 'N';
    EXPECT_EQ(CheckIgcSecurity(changed), IgcSecurityResult::Failed) << i;
  }

  // Pilot lines added after signing do not break the check, but changing the header line after the
  // A record does.
  const std::string lplt = InsertIgcPilotLines(text, {"Bob", "", "", "Hill", ""});
  EXPECT_EQ(CheckIgcSecurity(lplt), IgcSecurityResult::Passed);
  EXPECT_EQ(CheckIgcSecurity(ReplaceLine(text, 1, "HOSITSITE:other")), IgcSecurityResult::Failed);
  const std::size_t g = text.rfind("\r\nG") + 2;
  // An E record slipped in just before the G record fails the check.
  const std::string withE = text.substr(0, g) + "E120000PEV\r\n" + text.substr(g);
  EXPECT_EQ(CheckIgcSecurity(withE), IgcSecurityResult::Failed);
  // Trailing empty lines are tolerated, but a trailing character is not. Cutting the text before
  // the G record leaves no record, while a cut through the G record counts as a failure.
  EXPECT_EQ(CheckIgcSecurity(text + "\r\n\n"), IgcSecurityResult::Passed);
  EXPECT_EQ(CheckIgcSecurity(text + "x"), IgcSecurityResult::Failed);
  EXPECT_EQ(CheckIgcSecurity(text.substr(0, g)), IgcSecurityResult::NoRecord);
  EXPECT_EQ(CheckIgcSecurity(text.substr(0, g + 10)), IgcSecurityResult::Failed);
  EXPECT_EQ(CheckIgcSecurity(""), IgcSecurityResult::NoRecord);

  // The record depends on the key: another key from the settings does not accept it.
  std::string permutation = kIgcSecurityPermutationDefault;
  // Swapping the first two two-character entries gives another valid permutation of the same
  // entries.
  std::swap(permutation[0], permutation[2]);
  std::swap(permutation[1], permutation[3]);
  IgcSecurityKey other;
  ASSERT_EQ(ParseIgcSecurityKey(kIgcSecurityConstantsDefault, permutation, other), 0);
  EXPECT_EQ(CheckIgcSecurity(text, other), IgcSecurityResult::Failed);
  // This sets the process-wide key. The bodies of both files are identical, so g locates the G
  // record in each and only the G records differ.
  ASSERT_EQ(SetIgcSecurityKey(kIgcSecurityConstantsDefault, permutation), 0);
  std::string reSigned;
  ASSERT_GT(WriteIgcText(in, reSigned), 0);
  EXPECT_EQ(CheckIgcSecurity(reSigned), IgcSecurityResult::Passed);
  EXPECT_NE(reSigned.substr(g), text.substr(g));
  // Restores the default key so other tests sign and check with it.
  ASSERT_EQ(SetIgcSecurityKey(kIgcSecurityConstantsDefault, kIgcSecurityPermutationDefault), 0);

  // A log that was not downloaded by this program is never signed.
  in.origin = kOriginFile;
  // With a file origin no G record is written, even though sign is still set.
  ASSERT_GT(WriteIgcText(in, text), 0);
  EXPECT_EQ(CheckIgcSecurity(text), IgcSecurityResult::NoRecord);
}

TEST(IgcSave, PilotLinesGoBeforeTheFirstFixAndHeadersAreFound) {
  const std::string file =
      Lines({"AXSX004 SKYTRAXX", "HFPLTPILOT: Ludovic ", "HFGTYGLIDERTYPE:Wing",
             "HFSITSITE:Marcourt", "C0000", Fix("103411")});
  // Values are trimmed of trailing spaces and read with or without a space after the colon; a
  // missing header gives an empty text.
  const IgcPilotValues found = ReadIgcPilotHeaders(file);
  EXPECT_EQ(found.pilot, "Ludovic");
  EXPECT_EQ(found.gliderType, "Wing");
  EXPECT_EQ(found.gliderId, "");
  EXPECT_EQ(found.site, "Marcourt");

  // The values are name, a second slot unused here, glider id, site and class. Empty ones add no
  // line and line breaks are removed. In this file the lines land after the last H record, ahead
  // of the C record.
  const std::string withPilot = InsertIgcPilotLines(file, {"Ann\r\nB", "", "D-12", "", "Open"});
  EXPECT_EQ(withPilot, Lines({"AXSX004 SKYTRAXX", "HFPLTPILOT: Ludovic ", "HFGTYGLIDERTYPE:Wing",
                              "HFSITSITE:Marcourt", "LPLTNAME AnnB", "LPLTGLIDERID D-12",
                              "LPLTCLASS Open", "C0000", Fix("103411")}));
  // LF-only files get LF-only lines; a file without fixes gets them at the end.
  EXPECT_EQ(InsertIgcPilotLines("AXXX\nB1\n", {"Ann", "", "", "", ""}), "AXXX\nLPLTNAME Ann\nB1\n");
  // A text ending without a line end gets one before the appended line, which uses the file's CR
  // LF.
  EXPECT_EQ(InsertIgcPilotLines("AXXX\r\nHFX", {"", "", "", "Hill", ""}),
            "AXXX\r\nHFX\r\nLPLTSITE Hill\r\n");

  // The name is the date and time of the given GPS time, separated by dashes.
  EXPECT_EQ(IgcFileNameProposal(At(2024, 3, 9, 7, 5, 1)), "2024-03-09-07-05-01.igc");
  // The DEL character is dropped and the text is cut to 80 characters.
  EXPECT_EQ(CleanIgcHeaderText(std::string(100, 'x') + "\x7f"), std::string(80, 'x'));
}
