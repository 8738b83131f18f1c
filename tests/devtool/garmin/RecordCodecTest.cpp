/*
 * Tests the Garmin track-point and waypoint codecs against hand-built byte records. The helpers in
 * the anonymous namespace write and read little-endian integers, float bit patterns and raw text
 * at fixed offsets. Each decode test fills a buffer at a type's offsets, decodes it and compares
 * the fields. It then drops one byte or passes an unhandled type number to check the failure
 * result. The encode tests read the produced bytes back at the same offsets, and the last test
 * decodes what each handled type encodes.
 */
#include "devtool/protocols/garmin/TrackPointCodec.h"
#include "devtool/protocols/garmin/WaypointCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace garmin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes written at an offset, as the unit maker's type layouts give them.
void At(Bytes& d, std::size_t at, std::uint32_t v) {
  // Lowest byte first, so 0x11223344 lands as 44 33 22 11 at d[at]..d[at+3]; the caller must have
  // sized d to hold at+4 bytes.
  for (int i = 0; i < 4; ++i)
    d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void AtF(Bytes& d, std::size_t at, float f) {
  // The float's bit pattern is copied unchanged, so the decoder sees exactly the bytes a unit
  // would send.
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  At(d, at, v);
}
void AtText(Bytes& d, std::size_t at, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    d[at + i] = static_cast<std::uint8_t>(text[i]);
}
std::string TextAt(const Bytes& d, std::size_t at, std::size_t n) {
  // Takes exactly n bytes, embedded NULs and padding included, so tests can check padding and
  // terminators.
  return std::string(d.begin() + static_cast<std::ptrdiff_t>(at),
                     d.begin() + static_cast<std::ptrdiff_t>(at + n));
}
std::uint32_t U32At(const Bytes& d, std::size_t at) {
  // The top byte is widened to uint32 before the shift by 24, so a byte of 0x80 or more does not
  // shift into int's sign bit.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

}  // namespace

TEST(GarminTrackPoints, EachTypeIsReadFromItsOwnLayout) {
  struct Case {
    std::uint16_t type;
    std::size_t size;
    std::uint32_t time;
    float altitude;  // at 12 for D301 to D304
    std::uint8_t last;
    GpsTime expectTime;
    std::int32_t expectAltitude;  // [dm]
    bool expectNewSegment;
  };
  // The time cases show the rule: 315619199 gains 1024 weeks (1024 × 604800 = 619315200 s) while
  // 315619200 is kept, and 0xFFFFFFFF or 0x7FFFFFFF decode as time 0; an altitude of 1.0e25
  // decodes as no altitude.
  const Case cases[] = {
      // Before 2000 the unit's week number has rolled over: 1024 weeks are added.
      {300, 13, 1000000, 0, 1, 1000000 + 619315200, 0, true},
      {301, 21, 700000000, 1234.56f, 0, 700000000, 12346, false},
      {301, 21, 0xFFFFFFFF, -12.34f, 0, 0, -122, false},
      {302, 25, 0x7FFFFFFF, 1.0e25f, 1, 0, 0, true},  // no altitude
      {302, 25, 315619200, 100.0f, 0, 315619200, 1000, false},
      {303, 17, 315619199, 55.56f, 1, 315619199 + 619315200, 556, false},  // heart rate 1
      {304, 23, 700000000, 0.04f, 1, 700000000, 0, false},                 // sensor byte 1
  };
  for (const Case& c : cases) {
    Bytes d(c.size, 0);
    At(d, 0, 0x11223344);
    // -5 is stored as 0xFFFFFFFB and must come back as the signed longitude -5.
    At(d, 4, static_cast<std::uint32_t>(-5));
    At(d, 8, c.time);
    // D300 is 13 bytes and has no altitude field; only D301 and D302 carry the depth float at 16.
    if (c.type != 300) AtF(d, 12, c.altitude);
    if (c.type == 301 || c.type == 302) AtF(d, 16, 7.5f);
    // The last byte sets the new-segment flag only for 300 to 302; for 303 and 304 the same value
    // 1 leaves the flags at 0.
    d.back() = c.last;
    TrackPointRecord p;
    ASSERT_TRUE(DecodeTrackPoint(c.type, d, p)) << c.type;
    EXPECT_EQ(p.latitude, 0x11223344) << c.type;
    EXPECT_EQ(p.longitude, -5) << c.type;
    EXPECT_EQ(p.time, c.expectTime) << c.type << " " << c.time;
    EXPECT_EQ(p.gpsAltitude, c.expectAltitude) << c.type << " " << c.altitude;
    EXPECT_EQ(p.depth, c.type == 301 || c.type == 302 ? 7.5f : 0.0f) << c.type;
    EXPECT_EQ(p.flags, c.expectNewSegment ? kPointNewSegment : 0) << c.type;
    EXPECT_EQ(p.pressureAltitude, 0);
    EXPECT_EQ(p.timeFraction, 0);

    // Every type must refuse a record shorter than its layout.
    d.pop_back();  // one byte short
    EXPECT_FALSE(DecodeTrackPoint(c.type, d, p)) << c.type;
  }
  TrackPointRecord p;
  // An unhandled type fails even when the buffer is long enough.
  EXPECT_FALSE(DecodeTrackPoint(305, Bytes(40, 0), p));
}

TEST(GarminTrackPoints, UploadedPointsCarryThePositionAlone) {
  for (const auto& [protocol, size] : {std::pair{300, 13u}, {301, 21u}, {302, 25u}}) {
    const Bytes d = EncodeUploadPoint(static_cast<std::uint16_t>(protocol), -7, 0x01020304);
    ASSERT_EQ(d.size(), size);
    EXPECT_EQ(U32At(d, 0), static_cast<std::uint32_t>(-7));
    EXPECT_EQ(U32At(d, 4), 0x01020304u);
    // Everything after the two 32-bit coordinates stays zero, whatever the type's size.
    EXPECT_TRUE(std::all_of(d.begin() + 8, d.end(), [](std::uint8_t b) { return b == 0; }));
  }
  // A 60-character name is cut to 50: two leading bytes, the text, then a terminating NUL, as the
  // "WP1" case shows.
  EXPECT_EQ(EncodeTrackHeader(std::string(60, 'X')).size(), 2u + 50u + 1u);
  EXPECT_EQ(EncodeTrackHeader("WP1"), (Bytes{1, 0, 'W', 'P', '1', 0}));
}

TEST(GarminWaypoints, UnitRecordsAreReadFromEachTypesLayout) {
  // D100: fixed identifier and comment, no altitude.
  Bytes d100(58, ' ');
  At(d100, 6, 0x10203040);
  At(d100, 10, static_cast<std::uint32_t>(-2));
  At(d100, 14, 0);
  // The buffer is filled with spaces, so the expected "WP1" shows that decoding upper-cases and
  // drops trailing padding.
  AtText(d100, 0, "wp1");
  AtText(d100, 18, "hello world");
  WaypointRecord w;
  ASSERT_EQ(DecodeWaypoint(100, d100, w), WaypointDecode::Ok);
  EXPECT_EQ(w, (WaypointRecord{0x10203040, -2, 0, "WP1", "HELLO WORLD", 0, false}));
  d100.pop_back();
  EXPECT_EQ(DecodeWaypoint(100, d100, w), WaypointDecode::Bad);

  // D108: texts after the fixed part, float altitude, 16-bit symbol.
  Bytes d108(48, 0);
  d108[4] = 0x00;
  d108[5] = 0x40;  // 16384: airport
  At(d108, 24, 123);
  At(d108, 28, 456);
  // 1500.5 m rounds to 1501.
  AtF(d108, 32, 1500.5f);
  for (char c : std::string("abcdefgh"))
    d108.push_back(static_cast<std::uint8_t>(c));
  d108.push_back(0);
  for (char c : std::string("Field  "))
    d108.push_back(static_cast<std::uint8_t>(c));
  d108.push_back(0);
  ASSERT_EQ(DecodeWaypoint(108, d108, w), WaypointDecode::Ok);
  EXPECT_EQ(w, (WaypointRecord{123, 456, 1501, "ABCDEF", "FIELD", 0, true}));

  // D109 and D110 must carry their data type and attribute bytes.
  Bytes d110(62, 0);
  d110[0] = 1;
  d110[3] = 0x80;
  // -19999.6 rounds to -20000.
  AtF(d110, 32, -19999.6f);
  At(d110, 56, 700000000);
  d110.push_back(0);
  d110.push_back(0);
  ASSERT_EQ(DecodeWaypoint(110, d110, w), WaypointDecode::Ok);
  EXPECT_EQ(w.time, 700000000u);
  EXPECT_EQ(w.altitude, -20000);
  // Only byte 3 changes from the accepted record, so this rejection comes from that byte alone.
  d110[3] = 0x70;
  EXPECT_EQ(DecodeWaypoint(110, d110, w), WaypointDecode::BadTypeBytes);
  Bytes d109(54, 0);
  d109[3] = 0x70;  // data type 0
  EXPECT_EQ(DecodeWaypoint(109, d109, w), WaypointDecode::BadTypeBytes);

  // D150: position at 9, 16-bit altitude at 17, comment at 75.
  Bytes d150(115, ' ');
  AtText(d150, 0, "AP1   ");
  At(d150, 9, 77);
  At(d150, 13, 88);
  d150[17] = 0xE2;
  d150[18] = 0xFF;  // -30 m
  AtText(d150, 75, "TOWER");
  ASSERT_EQ(DecodeWaypoint(150, d150, w), WaypointDecode::Ok);
  EXPECT_EQ(w, (WaypointRecord{77, 88, -30, "AP1", "TOWER", 0, false}));

  // D151: an altitude beyond 20000 m is no altitude.
  Bytes d151(124, ' ');
  d151[118] = 0xA8;
  d151[119] = 0x61;  // 25000
  ASSERT_EQ(DecodeWaypoint(151, d151, w), WaypointDecode::Ok);
  EXPECT_EQ(w.altitude, 0);

  EXPECT_EQ(DecodeWaypoint(105, Bytes(200, 0), w), WaypointDecode::Bad);
}

TEST(GarminWaypoints, SentRecordsFollowTheTypesLayoutAndTextRules) {
  // Encoding maps '_' to a space and upper-cases; punctuation becomes '-' in D100 but a space in
  // D108.
  const WaypointRecord w{0x01020304, -9, 1234, "ab_c", "Hello, world!", 700000000, true};

  const Bytes d100 = EncodeWaypoint(100, w);
  ASSERT_EQ(d100.size(), 58u);
  EXPECT_EQ(TextAt(d100, 0, 6), "AB C  ");
  EXPECT_EQ(U32At(d100, 6), 0x01020304u);
  EXPECT_EQ(TextAt(d100, 18, 40), "HELLO- WORLD-" + std::string(27, ' '));

  const Bytes d101 = EncodeWaypoint(101, w);
  ASSERT_EQ(d101.size(), 63u);
  EXPECT_EQ(d101[62], 18);
  const Bytes d102 = EncodeWaypoint(102, w);
  ASSERT_EQ(d102.size(), 64u);
  EXPECT_EQ(d102[62] | (d102[63] << 8), 16384);
  const Bytes d103 = EncodeWaypoint(103, w);
  ASSERT_EQ(d103.size(), 60u);
  EXPECT_EQ(d103[58] + d103[59], 0);

  const Bytes d108 = EncodeWaypoint(108, w);
  // 48 fixed bytes, "AB C" plus NUL (5), "HELLO  WORLD " plus NUL (14).
  ASSERT_EQ(d108.size(), 48u + 5u + 14u);
  EXPECT_EQ(d108[0], 0);
  EXPECT_EQ(d108[1], 0xFF);
  EXPECT_EQ(d108[3], 0x60);
  EXPECT_EQ(d108[4] | (d108[5] << 8), 16384);
  EXPECT_EQ(U32At(d108, 24), 0x01020304u);
  // The explicit length keeps both embedded NULs in the expected string.
  EXPECT_EQ(TextAt(d108, 48, 19), std::string("AB C\0HELLO  WORLD \0", 19));
  float altitude;
  std::memcpy(&altitude, &d108[32], 4);
  EXPECT_EQ(altitude, 1234.0f);

  const Bytes d110 = EncodeWaypoint(110, w);
  EXPECT_EQ(d110[0], 1);
  EXPECT_EQ(d110[2], 0x1F);
  EXPECT_EQ(d110[3], 0x80);
  EXPECT_EQ(U32At(d110, 56), 700000000u);
  EXPECT_EQ(d110[62], 'A');
  EXPECT_EQ(EncodeWaypoint(109, w)[3], 0x70);

  const Bytes d150 = EncodeWaypoint(150, w);
  ASSERT_EQ(d150.size(), 115u);
  EXPECT_EQ(U32At(d150, 9), 0x01020304u);
  EXPECT_EQ(d150[17] | (d150[18] << 8), 1234);
  EXPECT_EQ(TextAt(d150, 75, 5), "HELLO");
  const Bytes d155 = EncodeWaypoint(155, w);
  ASSERT_EQ(d155.size(), 127u);
  EXPECT_EQ(d155[118] | (d155[119] << 8), 1234);
  EXPECT_EQ(d155[124] | (d155[125] << 8), 16384);
  // An unhandled type encodes to no bytes rather than a partial record.
  EXPECT_TRUE(EncodeWaypoint(105, w).empty());
}

TEST(GarminWaypoints, EveryHandledTypeReadsBackWhatItSent) {
  const WaypointRecord w{-123456789, 987654321, -321, "TP-07", "LANDING FIELD 2", 700000000, true};
  for (std::uint16_t type :
       {100, 101, 102, 103, 104, 107, 108, 109, 110, 150, 151, 152, 154, 155}) {
    WaypointRecord back;
    ASSERT_EQ(DecodeWaypoint(type, EncodeWaypoint(type, w), back), WaypointDecode::Ok) << type;
    // Round-trip rules: altitude survives only from D108 on, the airport symbol only in the listed
    // types, the time only in D110.
    const bool altitude = type >= 108;
    const bool symbol = type == 102 || type == 104 || (type >= 108 && type <= 110) || type >= 154;
    WaypointRecord expected = w;
    expected.altitude = altitude ? w.altitude : 0;
    expected.airport = symbol;
    expected.time = type == 110 ? w.time : 0;
    EXPECT_EQ(back, expected) << type;
  }
}
