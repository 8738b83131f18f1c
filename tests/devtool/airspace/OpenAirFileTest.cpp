// OpenAir reading and writing: files of other programs read, what we write reads back the same,
// and every malformed record is refused with its line.

#include "devtool/airspace/OpenAirFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ODYSSA_FIXTURES) + "/openair/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Airspaces Read(std::string_view text) {
  Airspaces list;
  std::string error;
  EXPECT_GE(ParseOpenAirText(text, list, error), 0) << error;
  return list;
}

std::string Error(std::string_view text) {
  Airspaces list = {Airspace{}};
  std::string error;
  EXPECT_EQ(ParseOpenAirText(text, list, error), -1) << text;
  EXPECT_EQ(list.size(), 1u);  // nothing kept
  return error;
}

}  // namespace

TEST(OpenAirFile, FilesOfOtherProgramsReadAndWhatWeWriteReadsBackTheSame) {
  const struct {
    const char* file;
    std::size_t airspaces;
  } files[] = {
      {"aerofiles__sample.txt", 25},
      {"xcsoar__openair.txt", 26},
      {"xcsoar__openair_2.txt", 4},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const Airspaces read = Read(Fixture(f.file));
    EXPECT_EQ(read.size(), f.airspaces);
    for (bool comments : {false, true}) {
      const std::string written = WriteOpenAir(read, true, comments, 10, true);
      const Airspaces again = Read(written);
      ASSERT_EQ(again.size(), read.size());
      EXPECT_EQ(WriteOpenAir(again, true, comments, 10, true), written);
      for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(again[i].name, read[i].name);
        EXPECT_EQ(again[i].classCode, read[i].classCode);
        EXPECT_EQ(again[i].floorText, read[i].floorText);
        EXPECT_EQ(again[i].ceiling, read[i].ceiling);
        ASSERT_EQ(again[i].segments.size(), read[i].segments.size());
        for (std::size_t s = 0; s < read[i].segments.size(); ++s) {
          EXPECT_EQ(again[i].segments[s].type, read[i].segments[s].type);
          EXPECT_NEAR(again[i].segments[s].latitude, read[i].segments[s].latitude, 0.5 / 3600);
          EXPECT_NEAR(again[i].segments[s].radius, read[i].segments[s].radius, 0.2);
        }
      }
    }
    // Without arcs every airspace becomes points, which read back as the same points.
    const std::string flat = WriteOpenAir(read, false, false, 50, true);
    const Airspaces points = Read(flat);
    ASSERT_EQ(points.size(), read.size());
    for (const Airspace& a : points)
      for (const AirspaceSegment& s : a.segments) EXPECT_EQ(s.type, SegmentType::Point);
    EXPECT_EQ(WriteOpenAir(points, true, false, 50, true), flat);
  }
}

TEST(OpenAirFile, RealFilesKeepWhatTheyDescribe) {
  const Airspaces xcsoar = Read(Fixture("xcsoar__openair.txt"));
  ASSERT_FALSE(xcsoar.empty());
  EXPECT_EQ(xcsoar[0].name, "Radio-Test 1 (AR with MHz)");
  EXPECT_EQ(xcsoar[0].classCode, 2);
  EXPECT_EQ(xcsoar[0].floorText, "1000 ft");
  EXPECT_DOUBLE_EQ(xcsoar[0].floor, 1000 * 0.3048);
  ASSERT_EQ(xcsoar[0].segments.size(), 1u);
  EXPECT_EQ(xcsoar[0].segments[0].type, SegmentType::Circle);
  EXPECT_DOUBLE_EQ(xcsoar[0].segments[0].radius, 5 * 1852.185);
  EXPECT_NEAR(xcsoar[0].segments[0].latitude, 1 + 5.5 / 60, 1e-12);
  const Airspaces aero = Read(Fixture("aerofiles__sample.txt"));
  // "AC G" without a name, and the second BEALE AFB with arcs about the centre set before it.
  EXPECT_EQ(aero[3].name, "Unnamed (line 97)");
  EXPECT_EQ(aero[4].name, "BEALE AFB");
  EXPECT_EQ(aero[4].segments[0].type, SegmentType::ArcBearings);
  EXPECT_NEAR(aero[4].segments[0].latitude, 39 + 8.4 / 60, 1e-12);
  EXPECT_EQ(aero[4].segments[1].direction, '-');
  EXPECT_EQ(aero.back().name, "Minden West");  // the terrain after TC is not an airspace
  EXPECT_EQ(aero.back().segments.size(), 4u);
  const Airspaces two = Read(Fixture("xcsoar__openair_2.txt"));
  EXPECT_EQ(two[0].floorText, "5200 ft MSL");
  EXPECT_EQ(two[1].classText, "UNC");
  EXPECT_EQ(two[1].classCode, kAirspaceClassOther);
}

TEST(OpenAirFile, RecordValues) {
  // A file that starts with AN and has AC after it: one airspace per AN.
  const Airspaces byName = Read(
      "AN One\nAC A\nDP 1:00:00 N 1:00:00 E\nAN Two\r\nAC ctr\r\nDP 2 N 2 E\rAN Three\nDP 3 N 3 "
      "E\n");
  ASSERT_EQ(byName.size(), 3u);
  EXPECT_EQ(byName[0].classCode, 0);
  EXPECT_EQ(byName[1].classCode, 9);
  EXPECT_EQ(byName[2].classText, "");
  const struct {
    const char* record;
    double floor, ceiling;
    const char* floorText;
    const char* ceilingText;
  } altitudes[] = {
      {"AL GND\nAH FL95", 0, 9500 * 0.3048, "GND", "FL95"},
      {"AL 3000MSL\nAH UNL", 3000 * 0.3048, 100000, "3000 MSL", "UNL"},
      {"AL 500FT\nAH 2500m", 500 * 0.3048, 2500, "500 ft", "2500 m"},
      {"AL 1,5 F\nAH FL 100", 1.5 * 0.3048, 10000 * 0.3048, "1,5 f", "FL 100"},
      {"AL 100 Agl\nAH 17000ft (Mo-Fri)", 100 * 0.3048, 17000 * 0.3048, "100 Agl",
       "17000 ft (Mo-Fri)"},
      {"AL 0\nAH 4000 ft * comment", 0, 4000 * 0.3048, "0", "4000 ft"},
  };
  for (const auto& a : altitudes) {
    const Airspaces list =
        Read(std::string("AC C\nAN X\n") + a.record + "\nDP 47:00:00 N 8:00:00 E\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].floor, a.floor) << a.record;
    EXPECT_DOUBLE_EQ(list[0].ceiling, a.ceiling) << a.record;
    EXPECT_EQ(list[0].floorText, a.floorText);
    EXPECT_EQ(list[0].ceilingText, a.ceilingText);
  }
  const struct {
    const char* radius;
    double metres;
  } radii[] = {{"5", 5 * 1852.185}, {"5km", 5000}, {"2.5 KM", 2500}, {"0,5", 0.5 * 1852.185}};
  for (const auto& r : radii) {
    const Airspaces list =
        Read(std::string("AC C\nAN X\nV X=47:30 N 8:30 E\nDC ") + r.radius + "\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].segments[0].radius, r.metres) << r.radius;
  }
  // Position forms, hemispheres in either case, and what may follow the longitude.
  const Airspaces forms = Read(
      "AC C\nAN X\nDP 47.5 N 8.25 e\nDP 47:30.5 s 8:15,5 W\nDP 47:30:30.5N 008:15:15 E * x\n"
      "DP 0:0:0 N 0:0:0 E c29\n");
  ASSERT_EQ(forms[0].segments.size(), 4u);
  EXPECT_DOUBLE_EQ(forms[0].segments[0].latitude, 47.5);
  EXPECT_DOUBLE_EQ(forms[0].segments[1].latitude, -(47 + 30.5 / 60));
  EXPECT_DOUBLE_EQ(forms[0].segments[1].longitude, -(8 + 15.5 / 60));
  EXPECT_DOUBLE_EQ(forms[0].segments[2].latitude, 47 + 30.0 / 60 + 30.5 / 3600);
  // The direction holds for the arcs after it and goes back to "+" after a point.
  const Airspaces arcs = Read(
      "AC C\nAN X\nV D=-\nV X=47 N 8 E\nDA 5,0,90\nDB 47:05 N 8 E, 47 N 8:07 E\nDP 47 N 8 E\n"
      "V X=47 N 8 E\nDA 5,90,180\n");
  ASSERT_EQ(arcs[0].segments.size(), 4u);
  EXPECT_EQ(arcs[0].segments[0].direction, '-');
  EXPECT_EQ(arcs[0].segments[1].direction, '-');
  EXPECT_DOUBLE_EQ(arcs[0].segments[1].startLatitude, 47 + 5.0 / 60);
  EXPECT_EQ(arcs[0].segments[3].direction, '+');
}

TEST(OpenAirFile, MalformedRecordsAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"AC C\nAN X\nXX 1\n", "Unknown record type on line 3"},
      {"AC C\nAN X\nAH\nAH FL\nDP 1 N 1 E\n", "Bad ceiling format (line 4)"},
      {"AC C\nAN X\nAL 12.5.3\nDP 1 N 1 E\n", "Bad remark format (line 3)"},
      {"AC C\nAN X\nV D=x\n", "Bad direction format on line 3"},
      {"AC C\nAN X\nV Q=1\n", "Bad variable assignment format on line 3"},
      {"AC C\nAN X\nV X=91 N 1 E\n", "Bad position format on line 3"},
      {"AC C\nAN X\nDP 47:61 N 1 E\n", "Bad position format on line 3"},
      {"AC C\nAN X\nDP 47 N 181 E\n", "Bad position format on line 3"},
      {"AC C\nAN X\nDP 47 N 8 Ex\n", "Bad position format on line 3"},
      {"AC C\nAN X\nDP 47 8 E\n", "Bad position format on line 3"},
      {"AC C\nAN X\nV X=1 N 1 E\nDP 1 N 1 E\n", "Expected a DB or DC record (line 4)"},
      {"AC C\nAN X\nV X=1 N 1 E\nV X=1 N 1 E\n", "Multiple V record types (line 4)"},
      {"AC C\nAN X\nDB 1 N 1 E, 2 N 2 E\n", "Missing centre for DB record (line 3)"},
      {"AC C\nAN X\nDA 1,0,90\n", "Missing centre for DB record (line 3)"},
      {"AC C\nAN X\nV X=1 N 1 E\nDB 1 N 1 E 2 N 2 E\n", "Bad arc position format on line 4"},
      {"AC C\nAN X\nV X=1 N 1 E\nDA 1,0\n", "Bad arc position format on line 4"},
      {"AC C\nAN X\nDC 5\n", "Missing centre for DC record (line 3)"},
      {"AC C\nAN X\nV X=1 N 1 E\nDC 0\n", "Bad radius format on line 4"},
      {"AC C\nAN X\nV X=1 N 1 E\nDC 10001\n", "Bad radius format on line 4"},
      {"AC C\nAN X\nV X=1 N 1 E\nDC 5 NM\n", "Bad radius format on line 4"},
      {"AC C\nAN X\nDP 1 N 1 E\nV X=1 N 1 E\n", "Missing DB or DC segment (line 4)"},
      {"AC C\nAN X\nAL GND\n\nAC D\nAN Y\nDP 1 N 1 E\n", "No segments in airspace (line 1)"},
      {"AC C\nAN X\nDP 1 N 1 E\nAC D\nAN Y\n", "No segments in airspace (line 4)"},
      {"AC C\nAN\nDP 1 N 1 E\n", "Missing airspace name (line 2)"},
      {"DP 1 N 1 E\n", "Missing airspace name (line 1)"},
      {"AC C\nAN X\nTC\n", "No segments in airspace (line 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.error) << c.text;
  const std::string junk("\x7f" "ELF\x02\x01\x01\n\0\0junk\xff", 15);
  EXPECT_EQ(Error(junk), "Unknown record type on line 1");
}

TEST(OpenAirFile, DyRecordsAreNoticedUntilSkipped) {
  std::vector<int> lines;
  Airspaces list;
  std::string error;
  const char* text = "AC C\nAN X\nDY 1 N 1 E\nDP 1 N 1 E\nDY 2 N 2 E\nDY 3 N 3 E\n";
  ASSERT_EQ(ParseOpenAirText(text, list, error, [&](int line) {
              lines.push_back(line);
              return lines.size() < 2;  // "Skip further notifications" at the second
            }),
            1);
  EXPECT_EQ(lines, (std::vector<int>{3, 5}));
  EXPECT_EQ(list[0].segments.size(), 1u);
  EXPECT_EQ(DyNoticeText(3), "CTR at line 3:  DY record (not implemented)");
}

TEST(OpenAirFile, HundredThousandPointsRead) {
  std::string text = "AC C\nAN Big\n";
  for (int i = 0; i < 100000; ++i)
    text += "DP " + std::to_string(i % 80) + ":" + std::to_string(i % 60) + " N 8:00 E\n";
  const Airspaces list = Read(text);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].segments.size(), 100000u);
  EXPECT_EQ(Error(text + "V X=\n"), "Bad position format on line 100003");
}

TEST(OpenAirFile, WrittenText) {
  Airspace a;
  a.name = "Test";
  a.classText = "CTR";
  a.floorText = "GND";
  a.ceilingText = "FL95";
  a.selected = true;
  AirspaceSegment p;
  p.latitude = 47.5;
  p.longitude = -8.25;
  AirspaceSegment c;
  c.type = SegmentType::Circle;
  c.latitude = -1.0 / 7200;  // half a second south rounds to 0:00:01 S
  c.longitude = 179.99999;
  c.radius = 5 * kOpenAirNauticalMile;
  a.segments = {p, c};
  Airspace other = a;
  other.selected = false;
  EXPECT_EQ(WriteOpenAir({a, other}, true, false, 10),
            "AC CTR\r\nAN Test\r\nAL GND\r\nAH FL95\r\nDP 47:30:00 N  8:15:00 W\r\n"
            "V X=0:00:01 S  180:00:00 E\r\nDC 5.0000\r\n");
  const std::string commented = WriteOpenAir({a}, true, true, 10);
  EXPECT_EQ(commented.substr(0, 42), "*Airspace category\r\nAC CTR\r\n*Airspace name");
  // A circle written and read again keeps its radius within the written precision.
  for (double nm : {0.1234, 5.0, 999.9999, 9999.0}) {
    c.radius = nm * kOpenAirNauticalMile;
    a.segments = {c};
    const Airspaces again = Read(WriteOpenAir({a}, true, false, 10));
    EXPECT_NEAR(again[0].segments[0].radius, c.radius, 0.00005 * kOpenAirNauticalMile);
    EXPECT_EQ(WriteOpenAir(again, true, false, 10, true), WriteOpenAir({a}, true, false, 10));
  }
}
