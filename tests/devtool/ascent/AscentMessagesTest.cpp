// Ascent messages and flash memory as pure functions over their bytes.

#include "devtool/protocols/ascent/AscentMessages.h"
#include "tests/sim/AscentSim.h"

#include <gtest/gtest.h>

using namespace ascent;

TEST(AscentMessages, FirmwareChoosesTheDeliveryAndTheLocationRecord) {
  struct Case {
    int firmware;
    bool igc, offsets;
  } const cases[] = {
      {1299, false, false}, {1300, false, true}, {1355, false, true}, {1356, true, true},
      {1999, true, true},   {2000, false, true}, {2367, false, true}, {2368, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeliversIgcBlocks(c.firmware), c.igc) << c.firmware;
    EXPECT_EQ(HasTimeOffsets(c.firmware), c.offsets) << c.firmware;
  }
}

TEST(AscentMessages, CoordinatesAreDegreesMinutesAndTenThousandths) {
  // 47 deg 30.5' = (47 x 60 + 30) x 10000 + 5000 ten-thousandths of a minute.
  EXPECT_EQ(CoordinateToSemicircles(4730, 5000, false), 566796494);
  EXPECT_EQ(CoordinateToSemicircles(4730, 5000, true), -566796494);
  EXPECT_EQ(CoordinateToSemicircles(0, 0, false), 0);
  // 180 deg is 2^31 semicircles, one more than the largest position; memory of any value stays
  // within the position's range.
  EXPECT_EQ(CoordinateToSemicircles(18000, 0, false), 2147483647);
  EXPECT_EQ(CoordinateToSemicircles(65535, 65535, true), -2147483647);
}

TEST(AscentMessages, ProductAndListMessages) {
  const std::uint8_t product[18] = {2, 0x00, 0x12, 0xAB, 0xCD, 1, 1, 0x05, 0x14, 0, 0, 7};
  Product p;
  ASSERT_TRUE(ParseProduct(product, p));
  EXPECT_EQ(p.firmware, 1300);
  EXPECT_EQ(p.sectors, 7);
  EXPECT_EQ(ProductLine(p), "Ascent, SNR 0012ABCD, SW 1.300");
  EXPECT_EQ(DisplayName(p), "Ascent: 0012ABCD");
  EXPECT_FALSE(ParseProduct(std::span(product, 17), p));
  std::uint8_t other[18] = {3};
  EXPECT_FALSE(ParseProduct(other, p));

  const std::uint8_t list[15] = {5, 0, 2, 0, 0, 3, 0, 42, 13, 45, 14, 7, 24, 0, 95};
  ListMessage m;
  ASSERT_TRUE(ParseListMessage(list, m));
  EXPECT_EQ(m.block, 2);
  EXPECT_FALSE(m.empty);
  EXPECT_EQ(m.flight, 42);
  EXPECT_EQ(m.start, CalendarToGpsTime(MakeCalendarTime(2024, 7, 14, 13, 45, 0)));
  EXPECT_EQ(m.duration, 95u * 60);
  std::uint8_t empty[15] = {5, 0, 1};
  ASSERT_TRUE(ParseListMessage(empty, m));
  EXPECT_TRUE(m.empty);
  empty[0] = 4;
  EXPECT_FALSE(ParseListMessage(empty, m));
}

TEST(AscentMessages, IgcBlockTextEndsEveryLineWithCrLf) {
  std::string text;
  EXPECT_EQ(AppendIgcText(text, "B1\nB2\n"), 2);
  EXPECT_EQ(AppendIgcText(text, "B3\r\nB4"), 2);  // the block's last byte ends the line
  EXPECT_EQ(AppendIgcText(text, ""), 0);
  EXPECT_EQ(text, "B1\r\nB2\r\nB3\r\nB4\r\n");

  std::vector<std::uint8_t> block(300, ' ');
  block[0] = 3;
  block[1] = 2;
  block[2] = 4;
  IgcBlock b;
  ASSERT_TRUE(ParseIgcBlock(block, b));
  EXPECT_EQ(b.type, 2);
  EXPECT_EQ(b.text.size(), 4u);
  for (auto [at, value] : {std::pair{0, 4}, {1, 0}, {1, 6}}) {
    std::vector<std::uint8_t> bad = block;
    bad[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    EXPECT_FALSE(ParseIgcBlock(bad, b)) << at << "=" << value;
  }
}

TEST(AscentFlash, OldFirmwareTimesEachLocationRecordOneSecondAfterTheOneBefore) {
  AscentFlight flight;
  flight.number = 9;
  flight.start = CalendarToGpsTime(MakeCalendarTime(2023, 5, 6, 11, 0, 0));
  flight.fixes = DemoAscentFixes(700, 1);  // west longitudes; a later time record at 600
  TrackPoints points;
  ASSERT_EQ(DecodeFlash(AscentFlashMemory(flight, 1200), 9, 1200, points), "");
  ASSERT_EQ(points.size(), 700u);
  EXPECT_EQ(points[4].time, flight.start + 4);  // the fifth record is 4 s after the time record
  EXPECT_EQ(points[699].time, flight.start + 699);
  EXPECT_EQ(points[0].flags, kPointNewSegment);
  EXPECT_EQ(points[1].flags, 0);
  EXPECT_EQ(points[0].pressureAltitude, 0);
  EXPECT_EQ(points[3].gpsAltitude, flight.fixes[3].gpsAltitude * 10);
  EXPECT_LT(points[0].longitude, 0);
  const AscentFix& f = flight.fixes[10];
  const std::int32_t lat = f.latitude;
  EXPECT_EQ(
      points[10].latitude,
      CoordinateToSemicircles(static_cast<std::uint16_t>(lat / 600000 * 100 + lat / 10000 % 60),
                              static_cast<std::uint16_t>(lat % 10000), false));
}

TEST(AscentFlash, NewFirmwareTakesTheOffsetAndThePressureAltitude) {
  AscentFlight flight;
  flight.number = 300;
  flight.start = CalendarToGpsTime(MakeCalendarTime(2023, 5, 6, 11, 0, 0));
  flight.fixes = DemoAscentFixes(20);
  std::vector<std::uint8_t> memory = AscentFlashMemory(flight, 1300);
  // The fifth location record says 30 s after the base time.
  const std::size_t fifth = 9 + 166 + 7 + 4 * 15;
  ASSERT_EQ(memory[fifth] & 0xF8, 0xF8);
  memory[fifth + 1] = 0;
  memory[fifth + 2] = 30;
  TrackPoints points;
  ASSERT_EQ(DecodeFlash(memory, 300, 1300, points), "");
  ASSERT_EQ(points.size(), 20u);
  EXPECT_EQ(points[4].time, flight.start + 30);
  EXPECT_EQ(points[5].time, flight.start + 5);
  EXPECT_EQ(points[2].pressureAltitude, flight.fixes[2].pressureAltitude);
  EXPECT_EQ(points[2].gpsAltitude, flight.fixes[2].gpsAltitude * 10);
}

TEST(AscentFlash, LocationsBeforeTheTimeRecordAreSkippedAndBrokenMemoryIsNamed) {
  // Header, a location record before any time record, the time record, one location record.
  std::vector<std::uint8_t> memory = {0xFE, 0, 5, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> location = {0xFA, 0x12, 0x7A, 0x13, 0x88, 0x03, 0x20,
                                              0x00, 0x00, 0x05, 0xDC, 0,    0};
  memory.insert(memory.end(), location.begin(), location.end());
  memory.insert(memory.end(), {0xFE, 12, 0, 0, 1, 8, 24});
  memory.insert(memory.end(), location.begin(), location.end());
  TrackPoints points;
  ASSERT_EQ(DecodeFlash(memory, 5, 1000, points), "");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].time, CalendarToGpsTime(MakeCalendarTime(2024, 8, 1, 12, 0, 0)));
  EXPECT_EQ(points[0].latitude, CoordinateToSemicircles(4730, 5000, false));
  EXPECT_EQ(points[0].longitude, CoordinateToSemicircles(800, 0, false));

  struct Case {
    std::vector<std::uint8_t> memory;
    int flight;
    const char* error;
  } const cases[] = {
      {{0xFE, 0, 5, 0, 0, 0, 0, 0}, 5, "Incomplete Log data flash header"},
      {{0xFD, 0, 5, 0, 0, 0, 0, 0, 0}, 5, "Bad Log data flash header type"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0}, 6, "Bad flight number in Log data flash header"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0, 0xFE, 1, 2}, 5, "Truncated time record"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0, 0xF9, 1, 2, 3}, 5, "Truncated location record"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0, 0xF5, 1}, 5, "Truncated A/H-record"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0, 0xF6, 1}, 5, "Truncated G-record"},
      {{0xFE, 0, 5, 0, 0, 0, 0, 0, 0, 0x42}, 5, "Bad Log data record type"},
  };
  for (const Case& c : cases) {
    TrackPoints none;
    EXPECT_EQ(DecodeFlash(c.memory, c.flight, 1300, none), c.error);
  }
  // A location record of old firmware (13 bytes) is cut short under new firmware (15 bytes).
  memory.resize(memory.size() - 1);
  TrackPoints none;
  EXPECT_EQ(DecodeFlash(memory, 5, 1000, none), "Truncated location record");
}
