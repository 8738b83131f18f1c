// The pure parts of the Syride family: FastLZ blocks and 6pack archives against archives built
// by the reference compressor, flight records, waypoint entries and the task.

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/syride/FastLz.h"
#include "devtool/protocols/syride/SixPack.h"
#include "devtool/protocols/syride/SyrideMemory.h"
#include "tests/sim/FastLzPack.h"
#include "tests/sim/SyrideSim.h"

#include <gtest/gtest.h>

#include <random>

using namespace syride;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// IGC-like text: repetitive lines with changing digits, long runs and far repeats.
std::vector<std::uint8_t> IgcLikeText(std::size_t lines) {
  std::string text = "AXSRSYS-EVOLUTION\r\nHFDTE010626\r\n";
  std::mt19937 random(7);
  for (std::size_t i = 0; i < lines; ++i)
    text += "B10" + std::to_string(100000 + i) + "4612" + std::to_string(random() % 1000) +
            "N00655" + std::to_string(random() % 1000) + "EA01234" +
            std::string(i % 50 == 0 ? 300 : 0, '0') + "\r\n";
  return Bytes(text);
}

}  // namespace

TEST(FastLz, BlocksOfBothLevelsUnpackToTheirInput) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> noise(5000);
  for (auto& b : noise)
    b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> far = noise;  // a repeat 70000 bytes back: level 2's far reference
  far.resize(70000, 'x');
  far.insert(far.end(), noise.begin(), noise.begin() + 400);
  for (const std::vector<std::uint8_t>& input :
       {IgcLikeText(2000), noise, std::vector<std::uint8_t>(10000, 'a'), Bytes("ab"), far}) {
    for (int level : {1, 2}) {
      const std::vector<std::uint8_t> packed = FastLzPack(input, level);
      std::vector<std::uint8_t> out(input.size());
      ASSERT_EQ(FastLzDecompress(packed, out), input.size()) << level;
      EXPECT_EQ(out, input);
    }
  }
}

TEST(FastLz, MalformedBlocksAreErrorsNotOverflows) {
  const std::vector<std::uint8_t> input = IgcLikeText(50);
  const std::vector<std::uint8_t> packed = FastLzPack(input, 2);
  std::vector<std::uint8_t> out(input.size());
  // Too small an output, a cut stream, a reference before the start, a literal run past the end,
  // an unknown level.
  std::vector<std::uint8_t> small(input.size() - 1);
  EXPECT_EQ(FastLzDecompress(packed, small), 0u);
  EXPECT_EQ(FastLzDecompress({packed.data(), packed.size() - 1}, out), 0u);
  EXPECT_EQ(FastLzDecompress(std::vector<std::uint8_t>{0x00, 'a', 0x20 | 5, 10}, out), 0u);
  EXPECT_EQ(FastLzDecompress(std::vector<std::uint8_t>{0x1F, 'a', 'b'}, out), 0u);
  EXPECT_EQ(FastLzDecompress(std::vector<std::uint8_t>{0x40, 'a'}, out), 0u);
  EXPECT_EQ(FastLzDecompress({}, out), 0u);
}

TEST(FastLz, Adler32IsTheStandardOne) {
  EXPECT_EQ(Adler32(1, Bytes("Wikipedia")), 0x11E60398u);
  const std::vector<std::uint8_t> big(100000, 0xFF);  // past the 5552-byte blocks
  std::uint32_t split = Adler32(1, {big.data(), 30000});
  split = Adler32(split, {big.data() + 30000, 70000});
  EXPECT_EQ(Adler32(1, big), split);
}

TEST(SixPack, ArchivesUnpackAndEveryBrokenPartHasItsText) {
  const std::vector<std::uint8_t> text = IgcLikeText(3000);
  for (int level : {0, 1, 2}) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(UnpackSixPack(SixPackArchive(text, level, 16384), out), "") << level;
    EXPECT_EQ(out, text);
  }
  const std::vector<std::uint8_t> good = SixPackArchive(text, 1, 16384);
  struct Case {
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* error;
  } cases[] = {
      {[](auto& a) { a.resize(7); }, "Decompress: Too small file"},
      {[](auto& a) { a[1] = '7'; }, "Decompress: Wrong file format"},
      {[](auto& a) { a.resize(a.size() + 5, 0); }, "Decompress: Too few bytes for left for header"},
      {[](auto& a) { a.resize(a.size() - 1); }, "Decompress: Too few bytes left for chunk"},
      {[](auto& a) { a[a.size() - 2] ^= 1; }, "Decompress: Bad chunk checksum"},
      {[](auto& a) { a[8 + 2] = 3; }, ""},  // options of the file entry do not matter
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> a = good, out;
    c.change(a);
    EXPECT_EQ(UnpackSixPack(a, out), c.error);
    if (*c.error) {
      EXPECT_TRUE(out.empty());
    }
  }
  // Sizes: none, zero, twice, too small for the data (never written past), too large.
  std::vector<std::uint8_t> out;
  EXPECT_EQ(UnpackSixPack(SixPackArchive({}, 0), out), "Decompress: Zero decompressed size");
  const std::vector<std::uint8_t> magic(kSixPackMagic, kSixPackMagic + 8);
  EXPECT_EQ(UnpackSixPack(magic, out), "Decompress: Zero decompress length");
  std::vector<std::uint8_t> twice = good;
  twice.insert(twice.end(), good.begin() + 8, good.begin() + 8 + 16 + 22);
  EXPECT_EQ(UnpackSixPack(twice, out), "Decompress: Multiple decompressed sizes");
  for (const std::size_t claimed : {text.size() - 1000, text.size() + 1}) {
    std::vector<std::uint8_t> a = SixPackArchive(text, 0, 16384);
    std::vector<std::uint8_t> lied = SixPackArchive(std::vector<std::uint8_t>(claimed, 0), 0);
    std::copy(lied.begin() + 8, lied.begin() + 8 + 16 + 22, a.begin() + 8);  // its file entry
    EXPECT_EQ(UnpackSixPack(a, out), "Decompress: Length mismatch") << claimed;
  }
  std::vector<std::uint8_t> packedShort = SixPackArchive(text, 2, 65536);
  std::vector<std::uint8_t> lied = SixPackArchive(std::vector<std::uint8_t>(100, 0), 0);
  std::copy(lied.begin() + 8, lied.begin() + 8 + 16 + 22, packedShort.begin() + 8);
  EXPECT_EQ(UnpackSixPack(packedShort, out), "Decompress: Decompression error");
  std::vector<std::uint8_t> option = SixPackArchive(text, 0, 65536);
  option[8 + 16 + 22 + 2] = 2;
  EXPECT_EQ(UnpackSixPack(option, out), "Decompress: Unknown chunk option");
}

TEST(SyrideMemory, FlightRecordsDecodeWithTheirSizeAndTheNoFixRule) {
  EXPECT_EQ(ExpectedFlightSize(90, true), 1370u);
  EXPECT_EQ(ExpectedFlightSize(90, false), 90u * 14 + 2 * 5 + 8);
  for (const bool newFormat : {false, true}) {
    const std::vector<SyrideFix> fixes = DemoSyrideFixes(150);
    const std::vector<std::uint8_t> data = SyrideFlightRecords(fixes, newFormat);
    ASSERT_EQ(data.size(), ExpectedFlightSize(150, newFormat));
    TrackPoints points;
    ASSERT_EQ(DecodeFlight(data, 5000, 150, newFormat, points), 150);
    EXPECT_EQ(points[0].flags, kPointNewSegment);
    EXPECT_EQ(points[149].time, 5149u);
    EXPECT_EQ(points[149].latitude, UnitToSemicircles(fixes[149].latitude));
    EXPECT_EQ(points[149].gpsAltitude, fixes[149].altitude * 10);
    EXPECT_EQ(points[149].pressureAltitude, newFormat ? fixes[149].pressure : 0);
  }
  // 0.3 degree north: no fix at 70 degrees west, a fix at 70 degrees east.
  for (const auto& [longitude, stored] : {std::pair{-700000000, 0}, std::pair{700000000, 1}}) {
    const std::vector<std::uint8_t> data =
        SyrideFlightRecords({{3000000, longitude, 100, 0}}, false);
    TrackPoints points;
    EXPECT_EQ(DecodeFlight(data, 0, 1, false, points), stored) << longitude;
  }
  // Single precision first: 1e-7 degree values above 2^24 lose their last bits.
  EXPECT_EQ(UnitToSemicircles(459999999), RoundToSemicircles(460000000.0 * 1.1930464711111));
}

TEST(SyrideMemory, WaypointEntriesOfBothSizes) {
  WaypointRecord w;
  w.identifier = "COL";
  w.comment = "Col du Lautaret";
  w.latitude = DegreesToSemicircles(45.0333);
  w.longitude = DegreesToSemicircles(6.4047);
  w.altitude = 2058;
  w.time = 1000000;
  const std::vector<std::uint8_t> shortEntry = EncodeEntry(w, 20);
  EXPECT_EQ(EntryStateOf(shortEntry), EntryState::Valid);
  const WaypointRecord a = DecodeEntry(shortEntry, 42);
  EXPECT_EQ(a.comment, "Col du La");  // 9 characters written
  EXPECT_EQ(a.identifier, "COL");
  EXPECT_EQ(a.time, 42u);
  EXPECT_NEAR(a.latitude, w.latitude, 20);  // through single precision
  EXPECT_EQ(a.altitude, 2058);
  const WaypointRecord b = DecodeEntry(EncodeEntry(w, 52), 42);
  EXPECT_EQ(b.identifier, "COL");
  EXPECT_EQ(b.comment, "Col du Lautaret");
  EXPECT_EQ(b.time, w.time);

  std::vector<std::uint8_t> e = shortEntry;
  e[10] = 0;
  EXPECT_EQ(EntryStateOf(e), EntryState::Skipped);
  e[10] = 0xFF;
  EXPECT_EQ(EntryStateOf(e), EntryState::End);
  e = shortEntry;
  e[3] = 0x40;  // latitude beyond 90 degrees
  EXPECT_EQ(EntryStateOf(e), EntryState::Skipped);
}

TEST(SyrideMemory, TheTaskNeedsTwoTurnPoints) {
  SyrideUnitState state;
  SetSyrideTask(state, 0, "CUP",
                {{460000000, 70000000}, {461000000, 71000000}, {462000000, 72000000}});
  const std::vector<std::uint8_t> data = state.Read(0x123B000, 6144);
  std::string name;
  std::vector<TurnPoint> points;
  ASSERT_TRUE(DecodeTask(data, name, points));
  EXPECT_EQ(name, "CUP");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2].name, "TP3");
  TrackPoints track(10);
  for (int i = 0; i < 10; ++i)
    track[static_cast<std::size_t>(i)].latitude = i;
  const std::unique_ptr<DeclaredTask> task = BuildDeclaredTask(name, points, track, 0);
  ASSERT_TRUE(task);
  ASSERT_EQ(task->points.size(), 5u);
  EXPECT_EQ(task->points[0].name, "TAKEOFFINDICATOR");
  EXPECT_EQ(task->points[0].latitude, 1);  // the second point
  EXPECT_EQ(task->points[1].name, "STARTTP1");
  EXPECT_EQ(task->points[2].name, "TURNTP2");
  EXPECT_EQ(task->points[3].name, "FINISHTP3");
  EXPECT_EQ(task->points[4].latitude, 5);  // the fifth point from the end
  SyrideUnitState one;
  SetSyrideTask(one, 0, "X", {{460000000, 70000000}});
  EXPECT_FALSE(DecodeTask(one.Read(0x123B000, 6144), name, points));
}
