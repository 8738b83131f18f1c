// The flight data formats of Flymaster instruments, byte by byte: the blocks of the old
// protocol, the paged memory and the signed memory with its IGC file.

#include "devtool/protocols/flymaster/BlockDownload.h"
#include "devtool/protocols/flymaster/FlightMemory.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"
#include "devtool/tracklog/IgcFile.h"

#include <gtest/gtest.h>

using namespace flymaster;

namespace {

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size, 0);
  const auto check = MemoryCheck(std::span(image).first(size - 8));
  std::copy(check.begin(), check.end(), image.end() - 8);
  return image;
}

// A signed memory of one page holding records, then the trailer.
std::vector<std::uint8_t> Signed(const std::vector<std::vector<std::uint8_t>>& records,
                                 std::uint16_t hardwareId) {
  std::vector<std::uint8_t> image(kPageSize, 0);
  image[12] = 1;  // the first page's records start at 12 + 1
  std::size_t at = 13;
  for (const auto& r : records) {
    std::copy(r.begin(), r.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    at += r.size();
  }
  const auto check = MemoryCheck(image);
  image.insert(image.end(), check.begin(), check.end());
  image.push_back(static_cast<std::uint8_t>(hardwareId));
  image.push_back(static_cast<std::uint8_t>(hardwareId >> 8));
  image.resize(image.size() + 32, 0xAB);
  return image;
}

std::vector<std::uint8_t> Fix(std::uint8_t lead, std::int32_t lat, std::int32_t lon,
                              std::int16_t altitude, std::int16_t pressure, std::uint32_t time) {
  std::vector<std::uint8_t> r(19, 0);
  r[0] = lead;
  const auto put = [&r](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(2, static_cast<std::uint32_t>(lat), 4);
  put(6, static_cast<std::uint32_t>(lon), 4);
  put(10, static_cast<std::uint16_t>(altitude), 2);
  put(12, static_cast<std::uint16_t>(pressure), 2);
  put(14, time, 4);
  return r;
}

std::string BLine(const std::string& igc) {
  const std::size_t b = igc.find("\r\nB");
  return b == std::string::npos ? std::string()
                                : igc.substr(b + 2, igc.find("\r\n", b + 2) - b - 2);
}

}  // namespace

TEST(FlymasterBlocks, ANewIdentifierInPlaceOfTheRepetitionStartsTheBlockAgain) {
  BlockParser parser;
  // 0xA0 0xA1 0xA1: an 0xA1 block; junk between blocks is skipped.
  const std::vector<std::uint8_t> bytes = {0x55, 0xA0, 0xA1, 0xA1, 2, 7, 9, 2 ^ 7 ^ 9};
  BlockParser::Event last = BlockParser::Event::None;
  for (std::uint8_t b : bytes)
    last = parser.Feed(b);
  ASSERT_EQ(last, BlockParser::Event::Block);
  EXPECT_EQ(parser.Id(), 0xA1);
  EXPECT_TRUE(parser.CheckOk());
  EXPECT_EQ(std::vector<std::uint8_t>(parser.Data().begin(), parser.Data().end()),
            (std::vector<std::uint8_t>{7, 9}));
  for (std::uint8_t b : {0xA2, 0xA2, 1, 5, 0})
    last = parser.Feed(static_cast<std::uint8_t>(b));
  EXPECT_FALSE(parser.CheckOk());
  EXPECT_EQ(parser.Feed(0xA3), BlockParser::Event::None);
  EXPECT_EQ(parser.Feed(0xA3), BlockParser::Event::End);
}

TEST(FlymasterBlocks, BadBlocksAreRefusedWithTheirText) {
  BlockFlight flight;
  TrackPoints points;
  EXPECT_STREQ(flight.Take(kBlockFlightInfo, std::vector<std::uint8_t>(62), points),
               "E205 Bad flight info block length");
  EXPECT_STREQ(flight.Take(kBlockDeltas, std::vector<std::uint8_t>(6), points),
               "E205 Missing key track position block");
  std::vector<std::uint8_t> key(17, 0);
  key[1] = 0xC1, key[2] = 0x65, key[3] = 0x52;  // 5400001: beyond 90 degrees
  EXPECT_STREQ(flight.Take(kBlockKeyPosition, key, points), "E205 Latitude outside valid range");
  key[1] = key[2] = key[3] = 0;
  key[5] = 0x81, key[6] = 0xCB, key[7] = 0xA4;  // 10800001
  EXPECT_STREQ(flight.Take(kBlockKeyPosition, key, points),
               "E205 Longitude value outside valid range");
  key[5] = key[6] = key[7] = 0;
  EXPECT_EQ(flight.Take(kBlockKeyPosition, key, points), nullptr);
  EXPECT_STREQ(flight.Take(kBlockDeltas, std::vector<std::uint8_t>(7), points),
               "E205 Bad track position block length");
  EXPECT_EQ(flight.Take(kBlockDeltas, std::vector<std::uint8_t>(12), points), nullptr);
  EXPECT_EQ(points.size(), 3u);
}

TEST(FlymasterPagedMemory, LengthAndCheckValueAreChecked) {
  TrackPoints points;
  std::unique_ptr<DeclaredTask> task;
  EXPECT_EQ(ParsePagedMemory(Image(8200), points, task), "");  // two pages and the check value
  EXPECT_EQ(ParsePagedMemory(Image(8199), points, task), "E205 Bad length (8199)");
  EXPECT_EQ(ParsePagedMemory(Image(4104), points, task), "");
  EXPECT_EQ(ParsePagedMemory(Image(4103), points, task), "E205 Bad length (4103)");
  std::vector<std::uint8_t> image = Image(8200);
  image[5000] ^= 1;
  EXPECT_EQ(ParsePagedMemory(image, points, task), "E205 Bad checksum");
}

TEST(FlymasterPagedMemory, RecordsWithBitsFiveOrSixSetAreSkipped) {
  std::vector<std::uint8_t> image(kPageSize, 0);
  image[12] = 4;  // header
  auto key = Fix(19, 2790000, -480000, 1500, 8500, 100);
  std::copy(key.begin(), key.end(), image.begin() + 16);
  auto hidden = Fix(19 | 0x20, 0, 0, 0, 0, 101);
  std::copy(hidden.begin(), hidden.end(), image.begin() + 35);
  const std::uint8_t delta[8] = {8, 1, 0xFF, 2, 0xFE, 3, 0, 0};
  std::copy(delta, delta + 8, image.begin() + 54);
  const auto check = MemoryCheck(image);
  image.insert(image.end(), check.begin(), check.end());
  TrackPoints points;
  std::unique_ptr<DeclaredTask> task;
  ASSERT_EQ(ParsePagedMemory(image, points, task), "");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].time, kInstrumentEpoch + 103);
  EXPECT_EQ(points[1].latitude, ToSemicircles(2790001));
  EXPECT_EQ(points[1].longitude, ToSemicircles(480001));
  EXPECT_EQ(points[1].gpsAltitude, 15020);
  EXPECT_EQ(points[1].pressureAltitude, PressureAltitude(8498));
  EXPECT_FALSE(task);
}

TEST(FlymasterSignedMemory, FixRecordsBecomeBRecords) {
  const SignedUnit unit{4711, 123};
  std::string igc;
  // 0x93: a valid fix; 1013.2 hPa is pressure altitude 0.
  ASSERT_EQ(
      SignedMemoryIgc(Signed({Fix(0x93, 2790000, -480000, 1500, 10132, 3600 * 10 + 5)}, 0xB302),
                      unit, igc),
      "");
  EXPECT_EQ(BLine(igc), "B1000054630000N00800000EA0000001500");
  EXPECT_NE(igc.find("HFFTYFRTYPE:Flymaster,NAVSD,B302\r\n"), std::string::npos);
  EXPECT_NE(igc.find("HFRFWFIRMWAREVERSION:2.02a\r\n"), std::string::npos);  // 5252 at least
  EXPECT_NE(igc.find("HFRHWHARDWAREVERSION:1.0\r\n"), std::string::npos);
  EXPECT_NE(igc.find("HFGPSRECEIVER:UBLOX,NEO8,56,50000,GPS,GLO,GAL\r\n"), std::string::npos);
  EXPECT_NE(igc.find("HFPLTPILOTINCHARGE:NIL\r\n"), std::string::npos);
  EXPECT_NE(igc.find("LPLTNavdropWindows 1.23\r\n"), std::string::npos);
  std::string signature;
  for (int i = 0; i < 32; ++i)
    signature += "AB";
  EXPECT_EQ(igc.substr(igc.size() - 67), "G" + signature + "\r\n");
  // The same fix without bit 7: "V" and GPS altitude 0; south and east.
  ASSERT_EQ(
      SignedMemoryIgc(Signed({Fix(0x13, -2790000, 480000, 1500, 8000, 5)}, 0xB312), unit, igc), "");
  EXPECT_EQ(BLine(igc).substr(0, 25), "B0000054630000S00800000WV");
  EXPECT_EQ(BLine(igc).substr(30), "00000");
  EXPECT_NE(igc.find("HFFTYFRTYPE:Flymaster,NAVSD,B312\r\n"), std::string::npos);
  EXPECT_NE(igc.find("HFRHWHARDWAREVERSION:2.0\r\n"), std::string::npos);
  EXPECT_NE(igc.find("HFPRSPRESSALTSENSOR:BOSCH,BMP280,9163\r\n"), std::string::npos);
  IgcParseResult parsed;
  EXPECT_EQ(ParseIgcText(igc, parsed), 1) << parsed.error;
}

TEST(FlymasterSignedMemory, TrailerAndCheckValueAreChecked) {
  std::string igc;
  std::vector<std::uint8_t> image = Signed({Fix(0x93, 1, 1, 1, 10000, 1)}, 0xB201);
  std::vector<std::uint8_t> shortImage(image.begin(), image.end() - 1);
  EXPECT_EQ(SignedMemoryIgc(shortImage, {}, igc), "E206 Missing checksum and signature");
  image[100] ^= 1;
  EXPECT_EQ(SignedMemoryIgc(image, {}, igc), "E206 Bad checksum");
}

TEST(FlymasterSignedMemory, HardwareIdsNameTheModel) {
  struct Case {
    std::uint16_t id;
    const char* model;
  } const cases[] = {{0xB201, "LIVE"},    {0xB302, "NAVSD"},   {0xB303, "GPS+SD"},
                     {0xB307, "TRACKER"}, {0xB315, "VARIOSD"}, {0xB204, "VARIO"},
                     {0x1234, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(HardwareModel(c.id), c.model) << c.id;
}

TEST(FlymasterPoints, UnitsAreConverted) {
  EXPECT_EQ(PressureAltitude(10132), 0);
  EXPECT_NEAR(PressureAltitude(8988), 1000, 1);
  EXPECT_EQ(ToSemicircles(5400000), 1 << 30);  // 90 degrees
  EXPECT_EQ(ToSemicircles(-1), -199);          // -198.84, rounded
  EXPECT_EQ(DownloadSentence(CalendarToGpsTime(MakeCalendarTime(2016, 7, 28, 9, 5, 3)), 1),
            "$PFMDNL,160728090503,2\n");
  EXPECT_EQ(
      DownloadSentence(CalendarToGpsTime(MakeCalendarTime(2016, 7, 28, 9, 5, 3)), 0).substr(0, 22),
      "$PFMDNL,160728090503,*");
}
