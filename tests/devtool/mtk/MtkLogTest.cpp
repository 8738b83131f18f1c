// The MTK logger's memory decoder and its sentences, as pure functions.

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/mtk/MtkLog.h"
#include "devtool/protocols/mtk/MtkSentences.h"
#include "tests/sim/MtkSim.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mtk;

namespace {

// Collects DecodeLog's three outputs so that each test can check the point count, the points and
// the message from one value.
struct Decoded {
  int count = 0;
  TrackPoints points;
  std::string error;
};

Decoded Decode(const std::vector<std::uint8_t>& image) {
  Decoded d;
  // DecodeLog returns the number of points, or -1 with error filled in, as the broken-image cases
  // below expect.
  d.count = DecodeLog(image, d.points, d.error);
  return d;
}

// Builds a logger memory image from the fixes and discards the byte count that BuildMtkImage
// reports through used, so tests that must write past the records call BuildMtkImage themselves.
std::vector<std::uint8_t> Image(const std::vector<MtkFix>& fixes, MtkImageOptions options = {}) {
  std::uint32_t used = 0;
  return BuildMtkImage(fixes, options, used);
}

}  // namespace

TEST(MtkLog, EveryLayoutGivesTheFixesWithTheirTimesPositionsAndHeights) {
  const std::vector<MtkFix> fixes = DemoMtkFixes(2500);
  struct Case {
    const char* what;
    MtkImageOptions options;
    int positionTolerance;  // [semicircles]: floats of the Holux layout are coarser
  } const cases[] = {
      {"one open sector", {}, 1},
      {"closed sectors of 700 records", {0x1F, false, 700, false}, 1},
      {"every field, satellites with elevation, azimuth and SNR", {0xFFFFF, false, 0, true}, 1},
      {"Holux layout", {0x1F, true, 0, true}, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every layout must decode to the same 2500 points, and only the tolerance on positions
    // differs between them.
    const Decoded d = Decode(Image(fixes, c.options));
    ASSERT_EQ(d.count, 2500) << d.error;
    // The first point opens a segment and the next one carries no flags, so one continuous track
    // comes back.
    EXPECT_EQ(d.points[0].flags, kPointNewSegment);
    EXPECT_EQ(d.points[1].flags, 0);
    // Checks the first, a middle and the last point; with 700 records a sector, point 2499 lies in
    // the fourth sector, so later sectors are covered too.
    for (std::size_t i : {std::size_t(0), std::size_t(1234), std::size_t(2499)}) {
      // Point times are the fix's UTC seconds less 631065600, the same offset that RecordTime
      // takes off below.
      EXPECT_EQ(d.points[i].time, fixes[i].utc - 631065600u);
      EXPECT_NEAR(d.points[i].latitude, DegreesToSemicircles(fixes[i].latitude), c.positionTolerance);
      EXPECT_NEAR(d.points[i].longitude, DegreesToSemicircles(fixes[i].longitude),
                  c.positionTolerance);
      // Heights are truncated to decimetres (the Holux layout drops the float's lowest byte).
      EXPECT_NEAR(d.points[i].gpsAltitude, fixes[i].height * 10, 1);
      // No pressure altitude is decoded, so it stays zero in every layout.
      EXPECT_EQ(d.points[i].pressureAltitude, 0);
    }
  }
}

TEST(MtkLog, SpecialRecordsAndFixlessRecordsAreNoPoints) {
  std::vector<MtkFix> fixes = DemoMtkFixes(4);
  // The second fix is logged without a valid fix, so its record is counted but gives no point.
  fixes[1].valid = false;
  std::uint32_t used = 0;
  MtkImageOptions options;
  // Closed sectors carry a record count in their header, and the first decode relies on it.
  options.lastSectorOpen = false;
  std::vector<std::uint8_t> image = BuildMtkImage(fixes, options, used);
  // The header counts 4 records, one without a fix: 3 points.
  Decoded d = Decode(image);
  ASSERT_EQ(d.count, 3) << d.error;
  // With fix 1 dropped, point 1 comes from fix 2.
  EXPECT_EQ(d.points[1].time, fixes[2].utc - 631065600u);

  // An open sector is read to its free space: a special record there switches the format to
  // time and position only, for one more record.
  image[0] = image[1] = 0xFF;
  // A 16-byte special record whose bytes 8 to 11 hold the new format 0x0D, the same format the
  // short record below is built with.
  std::vector<std::uint8_t> special = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 2,
                                       0x0D, 0,    0,    0,    0xBB, 0xBB, 0xBB, 0xBB};
  const std::vector<std::uint8_t> shortRecord = MtkRecord(fixes[3], 0x0D, false);
  // used is where BuildMtkImage's records end, so the special record goes right after them and the
  // short record 16 bytes later.
  std::memcpy(image.data() + used, special.data(), special.size());
  std::memcpy(image.data() + used + 16, shortRecord.data(), shortRecord.size());
  d = Decode(image);
  // Three points come from the counted records and one from the short record.
  ASSERT_EQ(d.count, 4) << d.error;
  EXPECT_EQ(d.points[3].gpsAltitude, 0);  // no height in the new format
  EXPECT_EQ(d.points[3].latitude, DegreesToSemicircles(fixes[3].latitude));
}

TEST(MtkLog, BrokenImagesStopWithTheirMessage) {
  const std::vector<MtkFix> fixes = DemoMtkFixes(3);
  std::uint32_t used = 0;
  const std::vector<std::uint8_t> good = BuildMtkImage(fixes, {}, used);
  // The first record starts at byte 512, after the sector header.
  const std::size_t record = 512;               // first record
  // 4 + 2 + 8 + 8 + 4 + 2 = 28 bytes, so the star sits at byte 538 and the checksum byte at 539.
  const std::size_t recordSize = 4 + 2 + 8 + 8 + 4 + 2;  // fields, "*", checksum
  // The number in each data-block message tells which check failed: 1 for a record cut by the
  // sector's end, 2 for a missing star, 3 for a wrong checksum.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* error;
  } const cases[] = {
      {"a wrong checksum", [&](auto& b) { b[record + recordSize - 1] ^= 0x01; },
       "Bad data block (3)"},
      {"no star before the checksum", [&](auto& b) { b[record + recordSize - 2] = '#'; },
       "Bad data block (2)"},
      {"a header without its end mark", [](auto& b) { b[509] = 0; }, "Bad header block"},
      {"a settings word with upper bits", [](auto& b) { b[11] = 1; }, "Bad header block"},
      {"a record past the sector's end",
       [&](auto& b) {
         // An open sector full of records whose last one is cut by the sector's end.
         const std::vector<std::uint8_t> r = MtkRecord(fixes[0], 0x1F, false);
         // Whole records are copied from byte 512 while they fit in the 64 KiB sector, and the
         // rest is then filled with the start of one more record, so that record is cut.
         std::size_t at = 512;
         for (; at + r.size() <= 65536; at += r.size()) std::memcpy(b.data() + at, r.data(), r.size());
         // A sector that records fill exactly would leave nothing to cut, and the case would not
         // test a cut record.
         ASSERT_GT(65536 - at, 0u);
         std::memcpy(b.data() + at, r.data(), 65536 - at);
       },
       "Bad data block (1)"},
      {"nothing but empty sectors", [](auto& b) { std::fill(b.begin(), b.end(), 0xFF); },
       "No points detected"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy of the good image.
    std::vector<std::uint8_t> image = good;
    c.damage(image);
    const Decoded d = Decode(image);
    EXPECT_EQ(d.count, -1) << c.what;
    EXPECT_EQ(d.error, c.error) << c.what;
  }
}

TEST(MtkLog, TimesOfUnitsWithTheWeekRollOverGet1024WeeksMore) {
  // A 2000 time only loses the fixed offset, while 935280000 gains 1024 weeks (619315200 s),
  // giving 1554595200, before the same offset is taken off.
  EXPECT_EQ(RecordTime(946684800u), 946684800u - 631065600u);  // 2000-01-01: as it is
  // 1999-08-22 00:00:00 is 2019-04-07 00:00:00 after the roll-over.
  EXPECT_EQ(RecordTime(935280000u), 1554595200u - 631065600u);
}

TEST(MtkSentences, ChunkRequestsAndAnswers) {
  // Asks for 0x100 = 256 bytes at the given address, with both numbers as eight hex digits,
  // followed by the checksum and CR LF.
  EXPECT_EQ(ChunkRequest(0x1200), "$PMTK182,7,00001200,00000100*20\r\n");

  std::string_view body;
  // The body is the text before the star, and it is what the answer matchers read.
  EXPECT_EQ(CheckSentence("PMTK001,182,5,3*22", body), SentenceCheck::Taken);
  EXPECT_EQ(body, "PMTK001,182,5,3");
  EXPECT_EQ(CheckSentence("PMTK001,182,5,3*23", body), SentenceCheck::BadChecksum);
  // A one-digit checksum makes the sentence dropped, while a non-hex pair is taken without a
  // check.
  EXPECT_EQ(CheckSentence("PMTK001,182,5,3*2", body), SentenceCheck::Ignored);
  EXPECT_EQ(CheckSentence("PMTK001,182,5,3*zz", body), SentenceCheck::Taken);  // unchecked
  EXPECT_EQ(CheckSentence("PMTK001,182,5,3", body), SentenceCheck::Taken);

  struct Case {
    const char* sentence;
    Answer awaited;
    bool matches;
  } const cases[] = {
      {"PMTK705,AXN_1.0,0001,", Answer::Product, true},
      {"PMTK705,AXN_1.0", Answer::Product, false},
      {"PMTK182,3,7, 2 ", Answer::Status, true},
      {"PMTK182,3,7,2147483648", Answer::Status, false},
      {"PMTK182,3,8,0001F400", Answer::MemoryUsed, true},
      {"PMTK001,182,5,3", Answer::StopAck, true},
      {"PMTK001,182,4,3", Answer::StopAck, false},
      {"PMTK001,182,6,3", Answer::EraseAck, true},
      {"PMTK182,8,00001200,0102FF", Answer::Chunk, true},
      {"PMTK182,8,00001300,0102FF", Answer::Chunk, false},  // another address
      {"PMTK182,8,00001200,0102F", Answer::Chunk, false},   // half a byte
      {"PMTK182,8,00001200,0102FF", Answer::Status, false},
  };
  // MatchAnswer takes a sentence only for the awaited answer: a product answer needs its fields, a
  // status value one past the largest signed 32-bit number is refused, spaces around a number are
  // allowed, and a chunk must be for the requested address and hold whole bytes.
  for (const Case& c : cases) {
    AnswerValues values;
    EXPECT_EQ(MatchAnswer(c.sentence, c.awaited, 0x1200, values), c.matches) << c.sentence;
  }
  AnswerValues values;
  ASSERT_TRUE(MatchAnswer("PMTK182,8,00001200,0102FF", Answer::Chunk, 0x1200, values));
  // A chunk always comes back as 256 bytes, and the bytes the answer leaves out are 0xFF, as index
  // 3 is after the three given bytes.
  ASSERT_EQ(values.chunk.size(), 256u);
  EXPECT_EQ(values.chunk[1], 0x02);
  EXPECT_EQ(values.chunk[3], 0xFF);  // not given
  ASSERT_TRUE(MatchAnswer("PMTK182,3,8,0001F400", Answer::MemoryUsed, 0, values));
  // The used-memory value is read as hex, so 0001F400 is 128000 bytes.
  EXPECT_EQ(values.memoryUsed, 0x1F400u);
}
