// The flight-log service's .dat track files: positions from UTM in both hemispheres, altitudes,
// and every check in its order, the checksum and the validation before any position.

#include "devtool/files/DatTrackFile.h"
#include "tests/devtool/files/TrackFilesFixture.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"

#include <gtest/gtest.h>

namespace {

std::string ParseError(const std::string& data, std::uint32_t modulus = kDatValidationModulus) {
  TrackFileResult result;
  std::string error;
  EXPECT_EQ(ParseDatTrack(data, result, error, modulus), -1);
  return error;
}

void PutWord(std::string& data, std::size_t index, std::uint32_t word) {
  for (int i = 0; i < 4; ++i)
    data[4 * index + i] = static_cast<char>(word >> (24 - 8 * i));
}

std::uint32_t GetWord(const std::string& data, std::size_t index) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i)
    word = word << 8 | static_cast<unsigned char>(data[4 * index + i]);
  return word;
}

// Changes a word and keeps the checksum right by taking the difference off the checksum word.
void PatchWord(std::string& data, std::size_t index, std::size_t checksumIndex,
               std::uint32_t word) {
  PutWord(data, checksumIndex, GetWord(data, checksumIndex) + GetWord(data, index) - word);
  PutWord(data, index, word);
}

}  // namespace

TEST(DatTrackFile, ReadsPositionsTimesAndAltitudesInBothHemispheres) {
  TrackPoints north = SampleLog(40);
  TrackPoints south = SampleLog(40);
  for (TrackPointRecord& p : south) {
    p.latitude = -p.latitude;
    p.longitude = -p.longitude - DegreesToSemicircles(60);
  }
  for (const TrackPoints& log : {north, south})
    for (bool altitude : {false, true})
      for (std::uint32_t modulus : {kDatValidationModulus, 0u}) {
        const std::string data = BuildDatTrackBytes(log, altitude, modulus);
        ASSERT_EQ(data.size(), 4 * (4 + (altitude ? 4 : 3) * log.size() + (modulus ? 2 : 1)));
        TrackFileResult read;
        std::string error;
        ASSERT_EQ(ParseDatTrack(data, read, error), 40) << error;
        EXPECT_TRUE(read.utc);
        for (std::size_t i = 0; i < log.size(); ++i) {
          EXPECT_EQ(read.points[i].time, log[i].time);
          // Whole metres of UTM: within about 1e-5 degree.
          EXPECT_NEAR(SemicirclesToDegrees(read.points[i].latitude),
                      SemicirclesToDegrees(log[i].latitude), 1e-5);
          EXPECT_NEAR(SemicirclesToDegrees(read.points[i].longitude),
                      SemicirclesToDegrees(log[i].longitude), 1.5e-5);
          EXPECT_EQ(read.points[i].gpsAltitude, altitude ? log[i].gpsAltitude : 0) << i;
          EXPECT_EQ(read.points[i].flags, i == 0 ? kPointNewSegment : 0);
        }
      }
}

TEST(DatTrackFile, ChecksInTheirOrder) {
  const std::string good = BuildDatTrackBytes(SampleLog(3), false);  // 4 + 9 + 2 words
  const std::size_t checksum = 13;
  struct Case {
    const char* what;
    std::string data;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"15 bytes", good.substr(0, 15), "File header too small"});
  cases.push_back({"a byte more", good + 'x', "File size not a multiple of 4"});
  std::string zero = good;
  PutWord(zero, 2, 0);
  zero[12] = 0;  // and a header byte 12 without its top bit: the count goes first
  cases.push_back({"no point", zero, "Zero track positions"});
  std::string dword = good;
  dword[12] = 0x7F;
  dword[14] = 99;  // a bad zone is only looked at after the checksum
  cases.push_back({"byte 12", dword, "Bad DWORD number 4"});
  cases.push_back({"a word short", good.substr(0, good.size() - 8),
                   "File size not consistent "
                   "with track positions"});
  cases.push_back({"a word more", good + std::string(4, '\0'),
                   "File size not consistent with "
                   "track positions"});
  std::string sum = good;
  PutWord(sum, checksum, GetWord(sum, checksum) + 1);
  sum[14] = 99;
  cases.push_back({"checksum", sum, "Checksum verification failed"});
  std::string changed = good;
  PatchWord(changed, 5, checksum, GetWord(changed, 5) + 7);  // another easting, checksum right
  cases.push_back({"validation", changed, "Data validation failed"});
  std::string zone = BuildDatTrackBytes(SampleLog(3), false, 0);
  PatchWord(zone, 3, checksum, (GetWord(zone, 3) & 0xFFFF00FF) | 61 << 8);
  cases.push_back({"zone 61", zone, "Bad UTM zone"});
  for (const Case& c : cases)
    EXPECT_EQ(ParseError(c.data), c.error) << c.what;

  // The validation of another producer reads once its modulus is the setting.
  const std::string theirs = BuildDatTrackBytes(SampleLog(3), true, 0x7FFFFFFF);
  EXPECT_EQ(ParseError(theirs), "Data validation failed");
  ResetSettings();
  ScopedDriverUi ui;
  TrackFileResult read;
  EXPECT_EQ(ReadDatTrack(theirs, read), 0);
  EXPECT_EQ(ui->Texts(), std::vector<std::string>{"Data validation failed"});
  EXPECT_TRUE(read.points.empty());
  SetSettingNumber(Setting::DatValidationModulus, 0x7FFFFFFF);
  EXPECT_EQ(ReadDatTrack(theirs, read), 3);
  ResetSettings();
}

TEST(DatTrackFile, ValidationValueReducesEveryBitModuloTheConstant) {
  // One word: its value modulo the constant; the constant itself and its double give 0.
  const std::uint32_t m = kDatValidationModulus;
  for (std::uint32_t w : {0u, 1u, 12345u, m - 1, m, 2 * m, 0xFFFFFFFFu}) {
    const std::uint32_t words[] = {w};
    EXPECT_EQ(DatValidationValue(words, m), w % m) << w;
  }
  // Two words: (a x 2^32 + b) mod m.
  const std::uint32_t two[] = {0x12345678u, 0x9ABCDEF0u};
  EXPECT_EQ(DatValidationValue(two, m),
            ((std::uint64_t{0x12345678u} % m) * ((std::uint64_t{1} << 32) % m) + 0x9ABCDEF0u) % m);
}
