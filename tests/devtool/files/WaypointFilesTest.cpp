// The waypoint file writers (golden files, the texts that would break a line) and readers (round
// trips, the cases of each format, bad input, real files of other programs), and the generic
// reader's recognition.

#include "tests/devtool/files/WaypointTestSupport.h"

#include "devtool/core/DriverUi.h"
#include "devtool/files/CompeGpsWaypointFile.h"
#include "devtool/files/GeoUtmWaypointFile.h"
#include "devtool/files/GpxWaypointFile.h"
#include "devtool/files/KmlWaypointFile.h"
#include "devtool/files/MapSourceFile.h"
#include "devtool/files/OziWaypointFile.h"
#include "devtool/files/SeeYouWaypointFile.h"
#include "devtool/files/WaypointFile.h"
#include "devtool/files/WinPilotWaypointFile.h"
#include "devtool/waypoints/Utm.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <random>

namespace {

// The writers that take a creation time are given kNow, so their golden files and the times they
// read back stay fixed from run to run.
const CalendarTime kNow = MakeCalendarTime(2024, 3, 9, 14, 5, 7);
const GpsTime kNowTime = CalendarToGpsTime(kNow);
// A second fixed time, distinct from kNow: readers stamp it on waypoints whose format carries no
// time, so the tests can tell a time read from the file from one filled in by the reader.
const GpsTime kReadTime = CalendarToGpsTime(MakeCalendarTime(2025, 1, 2, 3, 4, 5));

// A read context with the reader's clock pinned to kReadTime; callers set the question themselves
// where a test needs one.
WaypointReadContext Unattended() {
  WaypointReadContext context;
  context.now = kReadTime;
  return context;
}

using Builder = std::function<std::string(std::span<const WaypointRecord>)>;
using Parser =
    std::function<int(std::string_view, const WaypointReadContext&, Waypoints&, std::string&)>;

// A format as the tests drive it: its writer and reader, how exactly positions come back and
// what a waypoint looks like after the trip.
struct Format {
  // Labels each failure message, so a failing loop over Formats() shows which format broke.
  const char* name;
  Builder build;
  Parser parse;
  WaypointFileKind kind;
  // 12 semicircles is about 1e-6 degree at 2^31 semicircles per 180 degrees; MapSource's 0 means
  // positions must come back exactly.
  int positionTolerance;  // [semicircles]
  // Maps each sample waypoint to what the reader should return for it, so one loop can compare
  // every format against the same input.
  std::function<WaypointRecord(WaypointRecord)> expected;
};

// What every format without its own time gives: the reader's time, no airport.
WaypointRecord ReadNow(WaypointRecord w) {
  w.time = kReadTime;
  return w;
}

// Each call builds a fresh list; the lambdas capture nothing, only the constants kNow, kNowTime
// and kReadTime.
std::vector<Format> Formats() {
  return {
      {"ozi", BuildOziWaypointText, ParseOziWaypointText, WaypointFileKind::Ozi, 12,
       [](WaypointRecord w) {
         // The OziExplorer file keeps the written time, so only the airport flag, the cleaned
         // comment and the altitude differ after reading.
         w.airport = false;
         w.comment = CleanWaypointComment(w.comment);
         // Negative sample altitudes read back as 0 in this format, e.g. -20 becomes 0.
         w.altitude = std::max(w.altitude, 0);
         return w;
       }},
      {"geo", BuildGeoWaypointText, ParseGeoWaypointText, WaypointFileKind::Geo, 6,
       [](WaypointRecord w) {
         w.altitude = std::max(w.altitude, 0);
         return ReadNow(w);
       }},
      {"utm", BuildUtmWaypointText, ParseUtmWaypointText, WaypointFileKind::Utm, 300,
       [](WaypointRecord w) {
         w.altitude = std::max(w.altitude, 0);
         return ReadNow(w);
       }},
      {"compegps", [](auto w) { return BuildCompeGpsWaypointText(w, kNow); },
       [](std::string_view text, const WaypointReadContext&, Waypoints& out, std::string& error) {
         // The CompeGPS reader takes no context, so the adapter drops it; its times come from the
         // file, which the writer stamped with kNow.
         return ParseCompeGpsWaypointText(text, out, error);
       },
       WaypointFileKind::CompeGps, 1,
       [](WaypointRecord w) {
         // Every waypoint comes back with the creation time the writer put in, which is kNow as a
         // GPS time.
         w.time = kNowTime;
         return w;
       }},
      {"seeyou", BuildSeeYouWaypointText, ParseSeeYouWaypointText, WaypointFileKind::SeeYou, 100,
       [](WaypointRecord w) {
         // SeeYou carries a name and a code; a waypoint written without comment gets its
         // identifier back as the name.
         if (w.comment.empty()) w.comment = w.identifier;
         return ReadNow(w);
       }},
      {"winpilot", BuildWinPilotWaypointText, ParseWinPilotWaypointText, WaypointFileKind::WinPilot,
       100,
       [](WaypointRecord w) {
         // The number is the identifier and the name (our identifier) the comment.
         w.comment = w.identifier;
         // An empty expected identifier makes ExpectSameWaypoints skip the identifier check for
         // this format.
         w.identifier.clear();
         return ReadNow(w);
       }},
      {"gpx", [](auto w) { return BuildGpxWaypointText(w, kNow, 123); }, ParseGpxWaypointText,
       WaypointFileKind::Gpx, 12, [](WaypointRecord w) { return w; }},
      {"kml", BuildKmlWaypointText, ParseKmlWaypointText, WaypointFileKind::Kml, 12,
       [](WaypointRecord w) {
         w.airport = false;
         return ReadNow(w);
       }},
      {"mapsource", BuildMapSourceWaypoints, ParseMapSourceWaypoints, WaypointFileKind::MapSource,
       0,
       [](WaypointRecord w) {
         // MapSource is compared at tolerance 0, yet it does not return the airport flag or the
         // time.
         w.airport = false;
         return ReadNow(w);
       }},
  };
}

// An ASSERT here returns from this helper only, so a size mismatch skips the field checks while
// the calling test goes on to its next case.
void ExpectSameWaypoints(const Waypoints& expected, const Waypoints& read, int tolerance,
                         const std::string& what) {
  ASSERT_EQ(read.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const WaypointRecord& e = expected[i];
    const WaypointRecord& r = read[i];
    const std::string at = what + " #" + std::to_string(i);
    EXPECT_NEAR(r.latitude, e.latitude, tolerance) << at;
    EXPECT_NEAR(r.longitude, e.longitude, tolerance) << at;
    EXPECT_EQ(r.altitude, e.altitude) << at;
    // Formats like WinPilot whose expected identifier is cleared are checked on every other field
    // only.
    if (!e.identifier.empty()) {
      EXPECT_EQ(r.identifier, e.identifier) << at;
    }
    EXPECT_EQ(r.comment, e.comment) << at;
    EXPECT_EQ(r.time, e.time) << at;
    EXPECT_EQ(r.airport, e.airport) << at;
  }
}

// Reads text through the generic reader; fails the test on an error.
Waypoints ReadAll(std::string_view text, WaypointFileKind kind, IWaypointIdQuestion* question,
                  const std::string& what) {
  // Starts from the pinned clock and adds the caller's question; a null question means the reader
  // decides without asking.
  WaypointReadContext context = Unattended();
  context.question = question;
  Waypoints waypoints;
  WaypointFileError error;
  WaypointFileKind found;
  // A count of 0 is accepted, so files that read nothing (or only lose waypoints to a "No" answer)
  // still pass here.
  EXPECT_GE(ParseWaypointFile(text, context, waypoints, error, &found), 0)
      << what << ": " << error.caption << ": " << error.text;
  // Compares the kind the generic reader recognised, not just the waypoints, so a file read by the
  // wrong reader fails.
  EXPECT_EQ(found, kind) << what;
  return waypoints;
}

struct Failure {
  int count;
  WaypointFileError error;
};
// Runs the generic reader without asking for the kind; tests check the count, caption and text of
// the error it reports.
Failure ParseFailure(std::string_view text, IWaypointIdQuestion* question = nullptr) {
  WaypointReadContext context = Unattended();
  context.question = question;
  Waypoints waypoints;
  Failure failure;
  failure.count = ParseWaypointFile(text, context, waypoints, failure.error);
  return failure;
}

const char* kOziHead =
    "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";

}  // namespace

// Each writer's output is compared with a stored file; a changed writer shows up as a golden
// mismatch before any reader is involved.
TEST(WaypointFiles, WritersMatchTheirGoldenFiles) {
  const Waypoints sample = SampleWaypoints();
  const std::pair<const char*, std::string> files[] = {
      {"golden/sample.ozi.wpt", BuildOziWaypointText(sample)},
      {"golden/sample.geo.wpt", BuildGeoWaypointText(sample)},
      {"golden/sample.utm.wpt", BuildUtmWaypointText(sample)},
      {"golden/sample.com.wpt", BuildCompeGpsWaypointText(sample, kNow)},
      {"golden/sample.cup", BuildSeeYouWaypointText(sample)},
      {"golden/sample.dat", BuildWinPilotWaypointText(sample)},
      {"golden/sample.gpx", BuildGpxWaypointText(sample, kNow, 123)},
      {"golden/sample.kml", BuildKmlWaypointText(sample)},
      {"golden/sample.mps", BuildMapSourceWaypoints(sample)},
  };
  // The structured binding walks pairs of fixture name and built text.
  for (const auto& [name, text] : files)
    ExpectWaypointGolden(name, text);
}

// For every format, the dedicated parser and the generic reader must both return the expected form
// of each sample waypoint.
TEST(WaypointFiles, EveryFormatReadsBackWhatItWrote) {
  const Waypoints sample = SampleWaypoints();
  for (const Format& format : Formats()) {
    Waypoints expected;
    for (const WaypointRecord& w : sample)
      expected.push_back(format.expected(w));
    const std::string text = format.build(sample);
    std::string error;
    Waypoints direct;
    // The dedicated parser's count must equal the sample size exactly; a skipped waypoint fails
    // here, before the field comparison.
    ASSERT_EQ(format.parse(text, Unattended(), direct, error), static_cast<int>(sample.size()))
        << format.name << ": " << error;
    ExpectSameWaypoints(expected, direct, format.positionTolerance, format.name);
    // The generic reader recognises each format by its start.
    ExpectSameWaypoints(expected, ReadAll(text, format.kind, nullptr, format.name),
                        format.positionTolerance, format.name);
    // A DOS end-of-file byte (Ctrl-Z) after a text, as old programs write it, is no line.
    if (format.kind != WaypointFileKind::MapSource)
      ExpectSameWaypoints(expected, ReadAll(text + '\x1A', format.kind, nullptr, format.name),
                          format.positionTolerance, std::string(format.name) + " + Ctrl-Z");
  }
}

// Files as other programs write them, each with one small flaw, read as a whole.
TEST(WaypointFiles, FilesWithASmallFlawReadAsAWhole) {
  // A WinPilot file ending with a Ctrl-Z after its last line.
  const Waypoints winPilot = ReadAll(ReadBytes(WaypointFixture("flawed/winpilot-ctrl-z.dat")),
                                     WaypointFileKind::WinPilot, nullptr, "winpilot-ctrl-z.dat");
  // The trailing Ctrl-Z must not count as a fourth waypoint or a bad line.
  ASSERT_EQ(winPilot.size(), 3u);
  EXPECT_EQ(winPilot[2].identifier, "3");
  // The third line's style marks it as an airport.
  EXPECT_TRUE(winPilot[2].airport);

  // Placemarks with empty (or blank) names: their number is their identifier.
  const Waypoints kml = ReadAll(ReadBytes(WaypointFixture("flawed/empty-names.kml")),
                                WaypointFileKind::Kml, nullptr, "empty-names.kml");
  ASSERT_EQ(kml.size(), 3u);
  // An empty name takes its placemark's 1-based number, so the first placemark is "1" and the
  // third "3".
  EXPECT_EQ(kml[0].identifier, "1");
  EXPECT_EQ(kml[0].comment, "first");
  EXPECT_EQ(kml[1].identifier, "PEAK");
  EXPECT_EQ(kml[2].identifier, "3");
  // A placemark without altitude in its coordinates reads 0.
  EXPECT_EQ(kml[2].altitude, 0);
}

// Builds waypoints whose identifier and comments hold separators, quotes, markup, line ends and a
// control byte, then checks every writer keeps each waypoint on its own line.
TEST(WaypointFiles, TextsThatWouldBreakALineAreEscapedOrMadeSafe) {
  const std::string comment = "Tom & Jerry, \"<b>\" 5";
  // The third waypoint is made with true as its last argument, which the Geo text below shows as
  // its [A] airport marker.
  const Waypoints tricky = {
      MakeWaypoint("A B,\"C", 46.5, 7.5, 1200, comment.c_str()),
      MakeWaypoint("HANGAR", 46.6, 7.6, 1300, "Hangar [a]"),
      MakeWaypoint("LINE", 46.7, 7.7, 1400, "two\r\nlines\x01", true),
  };
  // XML files escape: the texts come back whole (GPX and KML read the identifier by the rule, so
  // these files get valid ones).
  Waypoints valid = tricky;
  // "A B,\"C" would fail the GPX and KML readers with "Bad ID", as GpxAndKmlErrors shows for "a
  // b", so the XML files get a valid one.
  valid[0].identifier = "ABC";
  for (const auto& build : {Builder(BuildKmlWaypointText),
                            Builder([](auto w) { return BuildGpxWaypointText(w, kNow, 123); })}) {
    const std::string text = build(valid);
    // &, " and < > appear as entities in both XML writers, which is how the comment survives
    // unchanged.
    EXPECT_NE(text.find("Tom &amp; Jerry, &quot;&lt;b&gt;&quot; 5"), std::string::npos);
    const Waypoints read = ReadAll(
        text,
        text.find("<gpx") != std::string::npos ? WaypointFileKind::Gpx : WaypointFileKind::Kml,
        nullptr, "xml");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].comment, comment);
    EXPECT_EQ(read[1].comment, "Hangar [a]");
    // "\r\n" becomes two dashes and the control byte one, giving "two--lines-".
    EXPECT_EQ(read[2].comment, "two--lines-");  // XML cannot hold the control character
  }

  // Line formats: every waypoint stays on its own line with its position and altitude, and the
  // broken texts went through the identifier or comment rule.
  for (const Format& format : Formats()) {
    // The XML formats were checked above with the valid identifier; the line formats get the raw
    // one.
    if (format.kind == WaypointFileKind::Gpx || format.kind == WaypointFileKind::Kml) continue;
    // The broken identifier reaches the question; answering YesToAll accepts the changed
    // identifier for this and any later waypoint without further calls.
    ScriptedIdQuestion yesToAll({ModifyIdAnswer::YesToAll});
    const std::string text = format.build(tricky);
    const Waypoints read = ReadAll(text, format.kind, &yesToAll, format.name);
    // Printing the text on failure shows which line a writer broke.
    ASSERT_EQ(read.size(), tricky.size()) << format.name << "\n" << text;
    for (std::size_t i = 0; i < tricky.size(); ++i) {
      EXPECT_NEAR(read[i].latitude, tricky[i].latitude, format.positionTolerance) << format.name;
      EXPECT_EQ(read[i].altitude, tricky[i].altitude) << format.name;
    }
    // A turnpoint whose comment ended in "[a]" does not come back as an airport.
    EXPECT_FALSE(read[1].airport) << format.name;
    // (MapSource texts end at NUL and may hold line ends; WinPilot comments are not read.)
    if (format.kind != WaypointFileKind::MapSource && format.kind != WaypointFileKind::WinPilot) {
      EXPECT_EQ(read[2].comment, "two--lines-") << format.name;
    }
  }
  // In the OziExplorer text the blank, comma and quote of the identifier each become '-', padded
  // to a fixed width: "A B,\"C" is written "A-B--C".
  const std::string ozi = BuildOziWaypointText(tricky);
  EXPECT_NE(ozi.find("   1,A-B--C        ,"), std::string::npos) << ozi;
  // &, comma, quotes and < > of the comment each become '-' while blanks stay: "Tom & Jerry,
  // \"<b>\" 5" is written "Tom - Jerry- --b-- 5".
  EXPECT_NE(ozi.find(",Tom - Jerry- --b-- 5"), std::string::npos) << ozi;
  const std::string cup = BuildSeeYouWaypointText(tricky);
  // SeeYou quotes the comment and still writes it with the same replacements, the comma included.
  EXPECT_NE(cup.find("\"Tom - Jerry- --b-- 5\",A-B--C,"), std::string::npos) << cup;
  // A comma alone is quoted, not changed.
  EXPECT_NE(BuildSeeYouWaypointText(Waypoints{MakeWaypoint("X", 1, 1, 1, "Bern, Belp")})
                .find("\"Bern, Belp\""),
            std::string::npos);
  const std::string geo = BuildGeoWaypointText(tricky);
  // The Geo identifier is padded with blanks before the hemisphere letter.
  EXPECT_NE(geo.find("\r\nA-B--C    N 46"), std::string::npos) << geo;
  // The brackets become dashes, so "Hangar [a]" cannot read back as an airport marker.
  EXPECT_NE(geo.find("  Hangar -a-\r\n"), std::string::npos) << geo;
  // The real airport gets " [A]" appended after its cleaned comment.
  EXPECT_NE(geo.find("  two--lines- [A]\r\n"), std::string::npos) << geo;
  const std::string dat = BuildWinPilotWaypointText(tricky);
  // WinPilot writes T as the style and the comment as its first 12 characters: "Tom - Jerry-" is
  // 12 long.
  EXPECT_NE(dat.find(",T,A-B--C,Tom - Jerry-\r\n"), std::string::npos) << dat;
}

TEST(WaypointFiles, OziExplorerCases) {
  // The placeholders are the identifier, the day number in field 5 and any extra fields after the
  // comment.
  const std::string line = "1,%s,46.5,7.5,%s,0,1,3,0,65535,Caf\xE9 & Bar%s\r\n";
  auto text = [&](const char* id, const char* days, const char* tail) {
    char buffer[300];
    // 300 bytes hold every line the cases build, including the longest tail.
    std::snprintf(buffer, sizeof buffer, line.c_str(), id, days, tail);
    return std::string(kOziHead) + buffer;
  };
  // The identifier ab1: unattended a bad line (line 5), asked and answered "Yes" it is AB1.
  const Failure bad = ParseFailure(text("ab1", "45000", ""));
  // Unattended, a lowercase identifier is an error rather than a silent change.
  EXPECT_EQ(bad.count, -1);
  EXPECT_EQ(bad.error.text, "Bad line 5");
  EXPECT_EQ(bad.error.caption, "Decoding waypoint file");
  ScriptedIdQuestion yes({ModifyIdAnswer::Yes});
  // Answered Yes, the identifier is upper-cased and the waypoint kept.
  Waypoints read = ReadAll(text("ab1", "45000", ""), WaypointFileKind::Ozi, &yes, "yes");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].identifier, "AB1");
  // The non-ASCII byte and the '&' of the comment each become '-'.
  EXPECT_EQ(read[0].comment, "Caf- - Bar");
  // Worked example: 45000 - 32873 = 12127 days, times 86400 s, is 1047772800 s.
  EXPECT_EQ(read[0].time, (45000 - 32873) * 86400u);
  ScriptedIdQuestion no({ModifyIdAnswer::No});
  // Answered No, the waypoint is dropped but the file still reads without error, so the result is
  // empty.
  EXPECT_TRUE(ReadAll(text("ab1", "45000", ""), WaypointFileKind::Ozi, &no, "no").empty());

  const struct {
    const char* days;
    const char* tail;
    // Expected altitude in metres; the tail fields put the altitude in field 15.
    int metres;
    GpsTime time;
  } cases[] = {
      {"45000", ",0,0,0,-777", 0, (45000 - 32873) * 86400u},
      {"45000", ",0,0,0,1000", 305, (45000 - 32873) * 86400u},
      {"45000", ",0,0,0,-10", 0, (45000 - 32873) * 86400u},
      {"45000", ",0,0,1000", 0, (45000 - 32873) * 86400u},  // field 15 missing
      {"0", "", 0, kReadTime},                              // 0 means now
      {"", ",0,0,0,3281,6,0,17", 1000, kReadTime},          // empty too (as GPSBabel writes)
      {"100", "", 0, 0},                                    // before 1989-12-31
  };
  // The identifier here is already upper-case, so no question is needed and a null question is
  // fine.
  for (const auto& c : cases) {
    read = ReadAll(text("AB1", c.days, c.tail), WaypointFileKind::Ozi, nullptr, c.tail);
    ASSERT_EQ(read.size(), 1u) << c.tail;
    EXPECT_EQ(read[0].altitude, c.metres) << c.days << c.tail;
    EXPECT_EQ(read[0].time, c.time) << c.days << c.tail;
  }
}

// Covers the heading, a remark line, quoted names with commas, unit suffixes, hemispheres, the
// style column, a missing code and the task section after the waypoints.
TEST(WaypointFiles, SeeYouCases) {
  const std::string text =
      "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
      "* a remark\r\n"
      "\"Feet, high\",fh1,CH,4630.000N,00730.000E,1500ft,5,,,,\r\n"
      "\"Grass\",\"GR\",,4630.000S,00730.000W,  12.4m ,  2  ,,,,\"Rabbit holes, 20\" ditch\"\r\n"
      "\"Landefeld Nord\",,,4630.000N,00730.000E,,3\r\n"
      "\r\n"
      "-----Related Tasks-----\r\n"
      "\"3 turnpoints\",\"Feet, high\",\"Grass\"\r\n"
      "Options,TaskTime=03:00:00\r\n";
  // The blank line and everything from "-----Related Tasks-----" on yield no waypoints, so only
  // three are read.
  const Waypoints read = ReadAll(text, WaypointFileKind::SeeYou, nullptr, "cup");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].comment, "Feet, high");
  // The lowercase code is upper-cased without any question.
  EXPECT_EQ(read[0].identifier, "FH1");
  EXPECT_EQ(read[0].altitude, 457);  // 1500 ft
  // Styles 5 and 2 read as airports, style 3 does not.
  EXPECT_TRUE(read[0].airport);
  EXPECT_EQ(read[1].identifier, "GR");
  // "  12.4m " with its blanks reads as 12 m.
  EXPECT_EQ(read[1].altitude, 12);
  EXPECT_TRUE(read[1].airport);
  // 4630.000S is 46 degrees 30.000 minutes south, exactly -46.5.
  EXPECT_EQ(read[1].latitude, DegreesToSemicircles(-46.5));
  // "Landefeld Nord" gives the first six letters, upper-cased.
  EXPECT_EQ(read[2].identifier, "LANDEF");  // no code: from the name
  EXPECT_EQ(read[2].altitude, 0);
  EXPECT_FALSE(read[2].airport);

  // "10km" is not an accepted elevation unit, so the whole file fails on its second line.
  const Failure bad = ParseFailure("name,code\r\n\"A\",A,,4630.000N,00730.000E,10km,1\r\n");
  EXPECT_EQ(bad.error.text, "Bad line 2");
  EXPECT_EQ(bad.error.caption, "Decoding SeeYou file");
}

TEST(WaypointFiles, CompeGpsCases) {
  // ToUtm takes radians; the UTM line built from its result must read back near 46.5, 7.5.
  const UtmPosition utm = ToUtm(46.5 * std::numbers::pi / 180, 7.5 * std::numbers::pi / 180);
  char utmLine[100];
  // The easting and northing are rounded to whole metres, which the 1e-5 degree tolerance below
  // allows for.
  std::snprintf(utmLine, sizeof utmLine, "W  UTM1 %d%c %ld %ld 01-JAN-00 00:00:00 600 In UTM\r\n",
                utm.zone, utm.band, std::lround(utm.easting), std::lround(utm.northing));
  // Mixes waypoints in degrees, with two spellings of the mark after each number, and in UTM, each
  // followed by "w" lines of which only the first counts.
  const std::string text =
      "G  WGS 84\r\nU  1\r\n"
      "W  field A 46.5\xBAN 7.5\xBA"
      "E 27-MAR-62 00:00:00 488.6 Grass strip\r\n"
      "w  Airfield,0,0.0,16777215,255,1,7,,0.0\r\n"
      "W  TOWER A 46.6\xEF\xBF\xBDN 7.6\xEF\xBF\xBD"
      "E 9-MAR-2024 14:05:07 500.000000\r\n"
      "w  box,0,0.0\r\n"
      "w  Airport\r\n" +
      std::string(utmLine) + "w  AIRPORT big\r\n";
  const Waypoints read = ReadAll(text, WaypointFileKind::CompeGps, nullptr, "compegps");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].identifier, "FIELD");
  // 488.6 rounds to 489.
  EXPECT_EQ(read[0].altitude, 489);
  EXPECT_EQ(read[0].comment, "Grass strip");
  EXPECT_TRUE(read[0].airport);
  // The two-digit year 62 reads as 2062.
  EXPECT_EQ(read[0].time, CalendarToGpsTime(MakeCalendarTime(2062, 3, 27)));
  // "9-MAR-2024 14:05:07" is kNow, so this waypoint gets kNowTime.
  EXPECT_EQ(read[1].time, kNowTime);
  EXPECT_FALSE(read[1].airport);  // only the "w" line right after a waypoint counts
  // The "w  AIRPORT big" line right after the UTM waypoint marks it as an airport.
  EXPECT_TRUE(read[2].airport);
  EXPECT_NEAR(SemicirclesToDegrees(read[2].latitude), 46.5, 1e-5);
  EXPECT_NEAR(SemicirclesToDegrees(read[2].longitude), 7.5, 1e-5);

  // 97.5X has no valid hemisphere letter, so the reader reports the second line.
  const Failure bad = ParseFailure("G  WGS 84\r\nW  A A 46.5N 97.5X 1-JAN-00 00:00:00 1\r\n");
  EXPECT_EQ(bad.error.text, "Bad line 2");
  EXPECT_EQ(bad.error.caption, "Decoding CompeGPS file");
}

TEST(WaypointFiles, GeoUtmAndWinPilotCases) {
  // "[a]" in either case marks an airport; identifiers with blanks reach the question whole.
  const std::string geo =
      "$FormatGEO\r\n"
      "Golden G  N 37 49 03.00    W 122 28 42.00   227  Golden Gate Bridge\r\n"
      "BERG      N 51 03 07.02    E 007 42 22.02   -20  Bergneustadt [a]\r\n";
  // One Yes answer is enough: only the Geo identifier with a blank is asked about.
  ScriptedIdQuestion yes({ModifyIdAnswer::Yes});
  Waypoints read = ReadAll(geo, WaypointFileKind::Geo, &yes, "geo");
  ASSERT_EQ(read.size(), 2u);
  // The question receives the identifier with its blank, "Golden G", not a shortened form.
  EXPECT_EQ(yes.Asked(), std::vector<std::string>{"Golden G"});
  // After Yes, the Geo identifier "Golden G" becomes "GOLDEN".
  EXPECT_EQ(read[0].identifier, "GOLDEN");
  EXPECT_EQ(read[1].comment, "Bergneustadt");
  EXPECT_TRUE(read[1].airport);
  // The Geo altitude of -20 reads as 0.
  EXPECT_EQ(read[1].altitude, 0);
  EXPECT_EQ(ParseFailure(geo).error.text, "Bad line 2");

  // "[A]" in upper case marks the airport here.
  const std::string utm = "$FormatUTM\r\nRED SQ 37U   0413390   6179582    123  Red Square [A]\r\n";
  ScriptedIdQuestion yes2({ModifyIdAnswer::Yes});
  read = ReadAll(utm, WaypointFileKind::Utm, &yes2, "utm");
  ASSERT_EQ(read.size(), 1u);
  // In this UTM line the blank becomes '-': "RED SQ" turns into "RED-SQ".
  EXPECT_EQ(read[0].identifier, "RED-SQ");
  EXPECT_TRUE(read[0].airport);
  // Zone 37U easting 413390, northing 6179582 converts to about 55.754167 N 37.62 E, within 2e-5
  // degree.
  EXPECT_NEAR(SemicirclesToDegrees(read[0].latitude), 55.754167, 2e-5);
  EXPECT_NEAR(SemicirclesToDegrees(read[0].longitude), 37.62, 2e-5);

  // Positions come as degrees:minutes:seconds or degrees:decimal minutes, altitude with or without
  // an F suffix.
  const std::string dat =
      "* remark\r\n"
      "553,51:03:07N,007:42:22E,1601F,ATH,Bergneustadt,123.650 MHz\r\n"
      "4,55:45.250N,037:37.200E,123,TL,Red Square,\r\n";
  read = ReadAll(dat, WaypointFileKind::WinPilot, nullptr, "dat");
  ASSERT_EQ(read.size(), 2u);
  // WinPilot's leading number becomes the identifier and the name the comment.
  EXPECT_EQ(read[0].identifier, "553");
  EXPECT_EQ(read[0].comment, "Bergneustadt");
  // 1601F is feet: 1601 × 0.3048 = 487.98 rounds to 488.
  EXPECT_EQ(read[0].altitude, 488);
  // ATH contains the airport style letter; TL in the second line does not.
  EXPECT_TRUE(read[0].airport);
  // 51:03:07 is 51 + 3/60 + 7/3600 degrees.
  EXPECT_NEAR(SemicirclesToDegrees(read[0].latitude), 51 + 3 / 60.0 + 7 / 3600.0, 1e-6);
  EXPECT_FALSE(read[1].airport);
}

// Each bad GPX waypoint follows one good one, so every error names waypoint 2; the KML cases
// follow a track placemark and name waypoint 1.
TEST(WaypointFiles, GpxAndKmlErrors) {
  const std::string head = "<?xml version=\"1.0\"?>\n<gpx>\n";
  const struct {
    const char* waypoint;
    const char* error;
  } gpx[] = {
      {"<wpt><name>A</name></wpt>", "Missing position data for waypoint 2"},
      {"<wpt lat=\"91\" lon=\"7\"><name>A</name></wpt>", "Missing/bad latitude data in waypoint 2"},
      {"<wpt lat=\"46\" lon=\"x\"><name>A</name></wpt>",
       "Missing/bad longitude data in waypoint 2"},
      {"<wpt lat=\"46\" lon=\"7\"></wpt>", "Missing name data for waypoint 2"},
      {"<wpt lat=\"46\" lon=\"7\"><name>a b</name></wpt>", "Bad ID for waypoint 2"},
      {"<wpt lat=\"46\" lon=\"7\"><name>A</name><ele>1e9</ele></wpt>",
       "Bad height data for waypoint 2"},
      {"<wpt lat=\"46\" lon=\"7\"><name>A</name><time>yesterday</time></wpt>",
       "Bad time data for waypoint 2"},
      {"<wpt lat=\"46\" lon=\"7\"><name>A</name>", "Tag <wpt> is terminated by </gpx>"},
  };
  // The good waypoint uses a numeric character reference in its name, a CDATA description and an
  // airport type, so the successful read below checks all three.
  const std::string first =
      "<wpt lat=\"46.5\" lon=\"-7.5\"><ele>1200.5</ele><name>&#65;1</name><cmt></cmt>"
      "<desc><![CDATA[a &amp; b]]></desc><type>airport</type></wpt>\n";
  for (const auto& c : gpx) {
    // Each case is the good waypoint plus one bad one, closed by </gpx>.
    const Failure failure = ParseFailure(head + first + c.waypoint + "</gpx>");
    EXPECT_EQ(failure.count, -1) << c.waypoint;
    EXPECT_EQ(failure.error.text, c.error);
    // Every GPX failure shares the caption "Parsing waypoint file"; only the text changes.
    EXPECT_EQ(failure.error.caption, "Parsing waypoint file");
  }
  const Waypoints read = ReadAll(head + first + "</gpx>", WaypointFileKind::Gpx, nullptr, "gpx");
  ASSERT_EQ(read.size(), 1u);
  // &#65;1 decodes to "A1".
  EXPECT_EQ(read[0].identifier, "A1");
  EXPECT_EQ(read[0].comment, "a &amp; b");  // desc, as the CDATA section holds it
  // 1200.5 rounds to 1201.
  EXPECT_EQ(read[0].altitude, 1201);
  EXPECT_TRUE(read[0].airport);
  // The waypoint has no <time>, so it gets the reader's time.
  EXPECT_EQ(read[0].time, kReadTime);

  // The first placemark holds a LineString, so waypoint numbering in the errors starts at the
  // placemark inside the Folder.
  const std::string kmlHead =
      "<?xml version=\"1.0\"?><kml><Document><Placemark><name>TRACK</name><LineString>"
      "<coordinates>7,46 8,47</coordinates></LineString></Placemark><Folder>";
  const struct {
    const char* placemark;
    const char* error;
  } kml[] = {
      {"<Placemark><Point><coordinates>7,46</coordinates></Point></Placemark>",
       "Missing tag(s) for waypoint 1"},
      {"<Placemark><name>A</name><Point></Point></Placemark>", "Missing tag(s) for waypoint 1"},
      {"<Placemark><name>A</name><Point><coordinates></coordinates></Point></Placemark>",
       "Missing data for waypoint 1"},
      {"<Placemark><name>a</name><Point><coordinates>7,46</coordinates></Point></Placemark>",
       "Bad ID for waypoint 1"},
      {"<Placemark><name>AB</name><Point><coordinates>7,96</coordinates></Point></Placemark>",
       "Bad <coordinates> in waypoint AB"},
      {"<Placemark><name>AB</name><Point><coordinates>7,46,x</coordinates></Point></Placemark>",
       "Bad <coordinates> in waypoint AB"},
  };
  // Only the error text is compared; the caption is the same as for GPX.
  for (const auto& c : kml) {
    const Failure failure = ParseFailure(kmlHead + c.placemark + "</Folder></Document></kml>");
    EXPECT_EQ(failure.error.text, c.error) << c.placemark;
  }
  // Blanks around the coordinates are allowed, and the entity in the description is decoded.
  const Waypoints points = ReadAll(
      kmlHead +
          "<Placemark><name>AB</name><description>x &lt; y</description><Point><coordinates> "
          "7.25, 46.5 </coordinates></Point></Placemark></Folder></Document></kml>",
      WaypointFileKind::Kml, nullptr, "kml");
  ASSERT_EQ(points.size(), 1u);  // the line string is no waypoint
  EXPECT_EQ(points[0].comment, "x < y");
  // KML coordinates are longitude first: "7.25, 46.5" gives a longitude of 7.25.
  EXPECT_EQ(points[0].longitude, DegreesToSemicircles(7.25));
}

// The generic reader picks a format from the start of the text; the kind it reports and the count
// are both checked.
TEST(WaypointFiles, GenericReaderRecognisesTheFormatByItsStart) {
  const Waypoints one = {MakeWaypoint("ONE", 46.5, 7.5, 100, "One")};
  const struct {
    std::string text;
    WaypointFileKind kind;
    // -1 marks a file that fails, 0 one that reads without waypoints.
    int count;
  } cases[] = {
      {BuildMapSourceWaypoints(one), WaypointFileKind::MapSource, 1},
      {"\xEF\xBB\xBF" + BuildOziWaypointText(one), WaypointFileKind::Ozi, 1},
      {BuildGeoWaypointText(one), WaypointFileKind::Geo, 1},
      {BuildUtmWaypointText(one), WaypointFileKind::Utm, 1},
      {BuildSeeYouWaypointText(one), WaypointFileKind::SeeYou, 1},
      {"Title,Code,Country,Latitude,Longitude,Elevation,Style\r\n"
       "\"One\",ONE,,4630.000N,00730.000E,100m,1\r\n",
       WaypointFileKind::SeeYou, 1},
      {BuildCompeGpsWaypointText(one, kNow), WaypointFileKind::CompeGps, 1},
      {BuildWinPilotWaypointText(one), WaypointFileKind::WinPilot, 1},
      {"  \r\n" + BuildGpxWaypointText(one, kNow, 123), WaypointFileKind::Gpx, 1},
      {BuildKmlWaypointText(one), WaypointFileKind::Kml, 1},
      {"<?xml version=\"1.0\"?>\r\n<Document><open>1</open></Document>\r\n", WaypointFileKind::None,
       0},
      {"<gpx></gpx>", WaypointFileKind::None, 0},
      {"", WaypointFileKind::WinPilot, 0},
      // A CompeGPS file without waypoints goes on to the WinPilot reader, which fails.
      {"G  WGS 84\r\nU  1\r\n", WaypointFileKind::WinPilot, -1},
  };
  // Each case gets its own error and waypoints, so nothing leaks between them.
  for (const auto& c : cases) {
    Waypoints waypoints;
    WaypointFileError error;
    WaypointFileKind kind;
    // Printing the error text shows why a recognised file still failed.
    EXPECT_EQ(ParseWaypointFile(c.text, Unattended(), waypoints, error, &kind), c.count)
        << c.text << error.text;
    EXPECT_EQ(kind, c.kind) << c.text;
  }
}

// Each case must fail with -1, and the caption names the reader that failed, so the test also
// shows which reader the text reached.
TEST(WaypointFiles, BadInputGivesTheErrorAndItsLine) {
  // 10000 digits, longer than any field a line format takes.
  const std::string longLine(10000, '7');
  const Waypoints one = {MakeWaypoint("ONE", 46.5, 7.5, 100, "One")};
  std::string binary;
  // A fixed seed keeps the random bytes the same on every run.
  std::mt19937 random(7);
  // The leading control byte makes the text start like no known format.
  binary += '\x01';
  for (int i = 0; i < 4000; ++i)
    binary += static_cast<char>(random());
  // Cut in half this GPX breaks inside a tag; cut before the first </wpt> it leaves an open
  // element.
  const std::string gpx = BuildGpxWaypointText(one, kNow, 123);
  // Cutting off the last three bytes makes the MapSource reader report the offset where the data
  // ends.
  const std::string mps = BuildMapSourceWaypoints(one);
  const struct {
    std::string text;
    const char* caption;
    const char* error;
  } cases[] = {
      {std::string(kOziHead) + longLine + "\r\n", "Decoding waypoint file", "Bad line 5"},
      {BuildOziWaypointText(one) + "2,TWO,46.5,7.5", "Decoding waypoint file", "Bad line 6"},
      {std::string(kOziHead) + "1,A,90,7.5,0,0,1,3,0,65535", "Decoding waypoint file",
       "Bad line 5"},
      {std::string(kOziHead) + "1,A,46,-180,0,0,1,3,0,65535", "Decoding waypoint file",
       "Bad line 5"},
      {std::string(kOziHead) + "1,A,46,7,0,x,1,3,0,65535", "Decoding waypoint file", "Bad line 5"},
      {std::string(kOziHead) + "1,A,46,7,1e300,0,1,3,0,65535", "Decoding waypoint file",
       "Bad line 5"},
      {"$FormatGEO\r\nA  N 90 00 00.00    E 007 00 00.00  1\r\n", "Decoding waypoint file",
       "Bad line 2"},
      {"$FormatGEO\r\nA " + longLine, "Decoding waypoint file", "Bad line 2"},
      {"$FormatUTM\r\nA 32T 9999999999 5000000 1\r\n", "Decoding waypoint file", "Bad line 2"},
      {"$FormatUTM\r\nA 32T 500000 5000000\r\n", "Decoding waypoint file", "Bad line 2"},
      {"name\r\n\"A\",A,,4630.000N," + longLine + "E,1m,1\r\n", "Decoding SeeYou file",
       "Bad line 2"},
      {"name\r\n\"A\",A,,9130.000N,00730.000E,1m,1\r\n", "Decoding SeeYou file", "Bad line 2"},
      {"1,46:30.000N,7:30.000E,100,T,A,B\r\n2," + longLine, "Decoding WinPilot file", "Bad line 2"},
      {"1,46:30.000N,181:00.000E,100,T,A,B\r\n", "Decoding WinPilot file", "Bad line 1"},
      {binary, "Decoding WinPilot file", "Bad line 1"},
      {gpx.substr(0, gpx.size() / 2), "Parsing waypoint file",
       "End-of-file encountered within a tag"},
      {gpx.substr(0, gpx.find("</wpt>")), "Parsing waypoint file",
       "Nesting level not zero at end-of-file"},
      {mps.substr(0, mps.size() - 3), "Decoding MapSource file", "File format error at 0000008fh"},
      {"MsRcf\0\x02\0\0\0Dl\0", "Decoding MapSource file", "Not a MapSource file"},
  };
  // The first 80 characters label a failing case without printing the 10000-digit lines.
  for (const auto& c : cases) {
    const Failure failure = ParseFailure(c.text);
    EXPECT_EQ(failure.count, -1) << c.text.substr(0, 80);
    EXPECT_EQ(failure.error.caption, c.caption) << c.text.substr(0, 80);
    EXPECT_EQ(failure.error.text, c.error) << c.text.substr(0, 80);
  }
}

// Every reader must return the count of a file of 100000 waypoints; only counts are checked.
TEST(WaypointFiles, EveryReaderTakesOneHundredThousandWaypoints) {
  Waypoints many;
  many.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    char id[8];
    // "W%05d" gives W00000 to W99999, six characters plus the terminator, which fits id[8].
    std::snprintf(id, sizeof id, "W%05d", i);
    // Latitude goes from -60 to -60 + 99999 × 0.0012 = 59.9988, longitude from -170 to 169.9966,
    // altitude cycles 0 to 3999.
    many.push_back(MakeWaypoint(id, -60 + i * 0.0012, -170 + i * 0.0034, i % 4000, "Many"));
  }
  for (const Format& format : Formats()) {
    const std::string text = format.build(many);
    Waypoints read;
    std::string error;
    EXPECT_EQ(format.parse(text, Unattended(), read, error), 100000) << format.name << error;
  }
}

// A description of two million "&" (outside text: a file made by anyone) reads in one pass;
// searching to the text's end for the ";" of each would take hours. "&" that starts no entity
// stays as it is, entities next to them are decoded.
TEST(WaypointFiles, TextFullOfAmpersandsReadsInOnePass) {
  // The last two entities, numeric and unterminated, sit next to the ampersands the reader must
  // pass over.
  const std::string desc = std::string(2000000, '&') + "&#65;&amp";
  for (const WaypointFileKind kind : {WaypointFileKind::Gpx, WaypointFileKind::Kml}) {
    const std::string text =
        kind == WaypointFileKind::Gpx
            ? "<?xml version=\"1.0\"?><gpx><wpt lat=\"46\" lon=\"7\"><name>A1</name><desc>" + desc +
                  "</desc></wpt></gpx>"
            : "<?xml version=\"1.0\"?><kml><Document><Placemark><name>A1</name><description>" +
                  desc +
                  "</description><Point><coordinates>7,46</coordinates></Point>"
                  "</Placemark></Document></kml>";
    // Only the identifier is checked; the test is that the read finishes and finds one waypoint.
    const Waypoints read = ReadAll(text, kind, nullptr, "ampersands");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].identifier, "A1");
  }
}

// Reads fixture files of other programs; each must give its known count and the expected kind.
TEST(WaypointFiles, RealFilesOfOtherProgramsRead) {
  const struct {
    const char* name;
    WaypointFileKind kind;
    int count;
  } files[] = {
      {"gpsbabel__ozi.wpt", WaypointFileKind::Ozi, 9},
      {"xcsoar__waypoints_ozi.wpt", WaypointFileKind::Ozi, 5},
      {"xcsoar__waypoints_geo.wpt", WaypointFileKind::Geo, 5},
      {"xcsoar__waypoints_utm.wpt", WaypointFileKind::Utm, 5},
      {"xcsoar__waypoints_compe_geo.wpt", WaypointFileKind::CompeGps, 5},
      {"xcsoar__waypoints_compe_utm.wpt", WaypointFileKind::CompeGps, 5},
      {"xcsoar__waypoints.cup", WaypointFileKind::SeeYou, 5},
      {"xcsoar__waypoints2.cup", WaypointFileKind::SeeYou, 5},
      {"aerofiles__simple.cup", WaypointFileKind::SeeYou, 8},
      {"xcsoar__waypoints.dat", WaypointFileKind::WinPilot, 5},
      {"gpxpy__cerknicko-jezero.gpx", WaypointFileKind::Gpx, 7},
  };
  std::vector<std::string> listed;
  std::map<std::string, Waypoints> read;
  for (const auto& f : files) {
    listed.push_back(f.name);
    // YesToAll lets identifiers the readers would refuse unattended be changed rather than fail
    // the file.
    ScriptedIdQuestion yesToAll({ModifyIdAnswer::YesToAll});
    const std::string text = ReadBytes(WaypointFixture(std::string("real/") + f.name));
    // The map keeps each file's waypoints by name for the comparisons after the loop.
    read[f.name] = ReadAll(text, f.kind, &yesToAll, f.name);
    EXPECT_EQ(static_cast<int>(read[f.name].size()), f.count) << f.name;
  }
  // Every file of the folder is in the list above.
  for (const auto& entry : std::filesystem::directory_iterator(WaypointFixture("real")))
    EXPECT_NE(std::find(listed.begin(), listed.end(), entry.path().filename().string()),
              listed.end())
        << entry.path();

  // The same five places in seven files of one program: positions agree within 2 m (UTM and
  // rounded seconds), airports where the format marks them.
  const Waypoints& reference = read["xcsoar__waypoints_compe_geo.wpt"];
  // The CompeGPS degree file is the reference the other six files of that program are compared
  // with.
  ASSERT_EQ(reference.size(), 5u);
  for (const char* name :
       {"xcsoar__waypoints_ozi.wpt", "xcsoar__waypoints_geo.wpt", "xcsoar__waypoints_utm.wpt",
        "xcsoar__waypoints_compe_utm.wpt", "xcsoar__waypoints.cup", "xcsoar__waypoints.dat"}) {
    const Waypoints& other = read[name];
    ASSERT_EQ(other.size(), 5u) << name;
    // Each file lists the five places in the same order, so they are compared by index.
    for (std::size_t i = 0; i < 5; ++i) {
      // 2e-5 degree of latitude is about 2 m, covering rounded seconds and UTM conversion.
      EXPECT_NEAR(SemicirclesToDegrees(other[i].latitude),
                  SemicirclesToDegrees(reference[i].latitude), 2e-5)
          << name << " " << i;
      EXPECT_NEAR(SemicirclesToDegrees(other[i].longitude),
                  SemicirclesToDegrees(reference[i].longitude), 3e-5)
          << name << " " << i;
      // Altitudes may differ by 1 m between the formats.
      EXPECT_NEAR(other[i].altitude, reference[i].altitude, 1) << name << " " << i;
    }
  }
  EXPECT_EQ(reference[0].identifier, "ACONCA");
  EXPECT_EQ(reference[0].comment, "Highest mountain in south-america");
  EXPECT_EQ(read["xcsoar__waypoints_geo.wpt"][2].identifier, "GOLDEN");
  // The second place is an airport in the Geo, SeeYou and WinPilot files, which can mark it.
  EXPECT_TRUE(read["xcsoar__waypoints_geo.wpt"][1].airport);
  EXPECT_TRUE(read["xcsoar__waypoints.cup"][1].airport);
  // The SeeYou code shortened to six characters.
  EXPECT_EQ(read["xcsoar__waypoints.cup"][1].identifier, "BERGNE");
  EXPECT_TRUE(read["xcsoar__waypoints.dat"][1].airport);
  EXPECT_EQ(read["aerofiles__simple.cup"][0].identifier, "MEIER");
  EXPECT_EQ(read["gpsbabel__ozi.wpt"][1].comment, "The Troll by a182pilot - Family");
}

// Goes through the file-format table: find each format by path, write a new file, read it back and
// check that a second write to the same path is refused.
TEST(WaypointFiles, TableFormatsWriteAndReadFiles) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const Waypoints sample = SampleWaypoints();
  // The scoped UI collects the texts shown to the user, checked at the end.
  ScopedDriverUi ui;
  ScriptedIdQuestion never;
  // A question with no scripted answers; the test checks at the end that it was never asked, and
  // the previous question is restored before that.
  IWaypointIdQuestion* previous = SetWaypointIdQuestion(&never);
  for (const char* name : {"a.ozi.wpt", "a.geo.wpt", "a.utm.wpt", "a.com.wpt", "a.cup", "a.dat",
                           "a.gpx", "a.kml", "a.mps"}) {
    const FileFormat* format = FindWaypointFormatOfPath(name);
    ASSERT_NE(format, nullptr) << name;
    // Every waypoint format in the table must declare waypoint content.
    EXPECT_TRUE(format->content & kContentWaypoints);
    const std::string path = folder.filePath(name).toStdString();
    ASSERT_EQ(format->writeWaypoints(path, FileCreation::New, sample), 0) << name;
    Waypoints read;
    // The sample needs no questions, so reading the written file returns its full count.
    EXPECT_EQ(format->readWaypoints(ReadBytes(path), read), static_cast<int>(sample.size()))
        << name;
    // A second new file of that name is refused.
    EXPECT_EQ(format->writeWaypoints(path, FileCreation::New, sample), -1);
  }
  // These names are not matched: a bare .wpt, an upper-case extension, or a name that is only an
  // extension.
  EXPECT_EQ(FindWaypointFormatOfPath("a.wpt"), nullptr);
  EXPECT_EQ(FindWaypointFormatOfPath("a.GPX"), nullptr);
  EXPECT_EQ(FindWaypointFormatOfPath(".cup"), nullptr);
  Waypoints none;
  // Empty text reads without error and 0 waypoints, yet shows "No waypoints found".
  EXPECT_EQ(WaypointFileFormats()[0].readWaypoints("", none), 0);
  EXPECT_EQ(WaypointFileFormats()[0].readWaypoints("$FormatGEO\r\nx", none), -1);
  SetWaypointIdQuestion(previous);
  EXPECT_TRUE(never.Asked().empty());
  // Nine refused second writes give nine "File already exists" texts, then the two read texts in
  // the order they happened.
  std::vector<std::string> expected(9, "File already exists");
  expected.push_back("No waypoints found");
  expected.push_back("Bad line 2");
  EXPECT_EQ(ui->Texts(), expected);
}
