// The $PMLR sentences and the binary frames as pure functions: check fields, product answers,
// the GPS-time units, waypoint sentences, and frames cut, checked and decoded.

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/mlr/MlrFrame.h"
#include "devtool/protocols/mlr/MlrSentences.h"
#include "tests/sim/MlrSim.h"

#include <gtest/gtest.h>

using namespace mlr;

TEST(MlrSentences, TheCheckFieldIsTheSumOfTheCharactersUpToTheLastComma) {
  // Every fixed command carries the check field the rule gives.
  for (std::string_view command : {kProductRequest, kStopCommand, kTrackLogCommand,
                                   kWaypointCommand, kPointCountRequest, kEraseCommand}) {
    const std::size_t comma = command.rfind(',');
    EXPECT_EQ(PmlrCommand(command.substr(0, comma + 1)), command);
  }
  // The 4800 baud command is sent as units expect it, with 0388 where the rule gives 0399.
  for (std::uint32_t speed : {115200u, 57600u, 38400u, 19200u}) {
    const std::string_view command = *SpeedCommand(speed);
    EXPECT_EQ(PmlrCommand(command.substr(0, command.rfind(',') + 1)), command);
  }
  EXPECT_FALSE(SpeedCommand(9600));
  EXPECT_EQ(RestartCommand(12), "$PMLR,59,12,02B4\r\n");
}

TEST(MlrSentences, TheProductAnswerNamesTheMakerAndTheGpsTimeUnits) {
  const std::string line =
      ChecksummedSentence("PMLR,IDGPS,01,DGIFLY LEONARDO,,  4711,3.05,Leonardo");
  const std::optional<ProductAnswer> answer = ParseProductAnswer(line);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->product, "DGIFLY LEONARDO");
  EXPECT_EQ(answer->name, "4711");
  EXPECT_EQ(ProductLine(*answer), "Digifly Leonardo SW3.05");
  EXPECT_FALSE(ParseProductAnswer("$PMLR,IDGPS,01,SP24,,1,2.00,X*00\r"));  // checksum

  struct Case {
    const char* product;
    const char* version;
    bool gpsTime;
  } cases[] = {{"SP24 XC", "1.99", true},  {"SP24 XC", "2.00", true},  {"SP24 XC", "2.71", true},
               {"SP24 XC", "2.72", false}, {"SP24 XC", "9.89", false}, {"SP24 XC", "9.90", true},
               {"COMO", "2.00", false}};
  for (const Case& c : cases) {
    const std::optional<ProductAnswer> a = ParseProductAnswer(
        ChecksummedSentence(std::string("PMLR,IDGPS,01,") + c.product + ",,1," + c.version + ",M"));
    ASSERT_TRUE(a);
    EXPECT_EQ(DeliversGpsTime(*a), c.gpsTime) << c.product << " " << c.version;
  }
  EXPECT_EQ(MakerName(MakerOf("CPILOT 2")), std::string("CPilot"));
  EXPECT_EQ(MakerName(MakerOf("COMO")), std::string("CoMo"));
  EXPECT_EQ(MakerName(MakerOf("SP24")), std::string("MLR"));
}

TEST(MlrSentences, WaypointSentencesGoBothWaysAndUserTextCannotAddAField) {
  WaypointRecord w;
  w.identifier = "LAU";
  w.latitude = DegreesToSemicircles(46 + 7.5 / 60);
  w.longitude = DegreesToSemicircles(-(6 + 37.25 / 60));
  const std::string sentence = WaypointSentence(w);
  EXPECT_EQ(sentence.substr(0, sentence.find('*')), "$GPWPL,4607.500,N,00637.250,W,LAU");
  WaypointRecord back;
  ASSERT_EQ(ParseWaypointSentence(sentence, back, 77), 0);
  EXPECT_EQ(back.identifier, "LAU");
  EXPECT_NEAR(SemicirclesToDegrees(back.latitude), 46.125, 1e-6);
  EXPECT_NEAR(SemicirclesToDegrees(back.longitude), -6.6208333, 1e-6);
  EXPECT_EQ(back.time, 77u);

  w.identifier = "A,B*\r";
  const std::string safe = WaypointSentence(w);
  std::vector<std::string_view> fields;
  EXPECT_EQ(SplitChecksummedSentence(safe, fields, 10), 6);
  EXPECT_EQ(OwnerNameCommand("Jo,e*$\n"), "$PMLR,IDGPS,01,Jo e   ,       *00\r\n");

  EXPECT_EQ(ParseWaypointSentence(ChecksummedSentence("GPWPL,4607.500,N,00637.250,W,"), back, 0),
            6);
  EXPECT_EQ(ParseWaypointSentence(ChecksummedSentence("GPWPL,4607.500,N,00637.250,W,A%B"), back, 0),
            5);
  EXPECT_EQ(ParseWaypointSentence(ChecksummedSentence("GPRMC,1,2,3"), back, 0), 1);
}

TEST(MlrFrames, AFrameIsCutFromItsMarkAndCheckedByteForByte) {
  TrackPointRecord p;
  p.time = 1000;
  p.latitude = -123456789;
  p.longitude = 987654321;
  p.gpsAltitude = -55;
  const std::vector<std::uint8_t> record = MlrTrackRecord(3, p, 1);
  std::vector<std::uint8_t> body = {1};
  body.insert(body.end(), record.begin(), record.end());
  const std::vector<std::uint8_t> frame = MlrFrameBytes(9, false, 0, body);

  // Noise before the mark, the frame in two pieces.
  FrameReader reader(kMlrTrackFrames);
  Frame f;
  reader.Put(std::vector<std::uint8_t>{'x', 'y'});
  reader.Put({frame.data(), 10});
  EXPECT_EQ(reader.Next(f, true), 0);
  reader.Put({frame.data() + 10, frame.size() - 10});
  ASSERT_EQ(reader.Next(f, true), 1);
  EXPECT_EQ(f.sequence, 9);
  ASSERT_EQ(f.count, 1);
  const TrackRecord r =
      DecodeTrackRecord(std::span<const std::uint8_t, kTrackRecordSize>(f.records.data(), 18));
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(r.point.time, 1000u);
  EXPECT_EQ(r.point.latitude, -123456789);
  EXPECT_EQ(r.point.longitude, 987654321);
  EXPECT_EQ(r.point.gpsAltitude, -55);
  EXPECT_EQ(r.flags, 1);

  // Each broken byte gives its code; the checksum counts the leading 0x8B.
  struct Case {
    std::size_t at;
    std::uint8_t value;
    int code;
  } cases[] = {{2, 'W', 2},
               {3, 2, 3},
               {4, 'X', 4},
               {5, 0, 8},
               {5, 17, 8},
               {frame.size() - 3, 0, 9},
               {frame.size() - 2, 'x', 10},
               {frame.size() - 1, 'x', 11}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> broken = frame;
    broken[c.at] = c.value;
    Frame g;
    EXPECT_EQ(ScanFrame(broken, kLogItFrames, g).error, c.code) << c.at;
  }
  std::vector<std::uint8_t> unsummed = frame;
  unsigned sum = 0;
  for (std::size_t i = 1; i < frame.size() - 4; ++i)
    sum += frame[i];  // without the mark
  unsummed[frame.size() - 4] = static_cast<std::uint8_t>(sum >> 8);
  unsummed[frame.size() - 3] = static_cast<std::uint8_t>(sum);
  EXPECT_EQ(ScanFrame(unsummed, kLogItFrames, f).error, 9);

  // Kind texts; a restart frame is no kind of the MLR family.
  EXPECT_EQ(ScanFrame(MlrFrameBytes(1, false, 'D', {'E', 'B', 'U', 'X'}), kLogItFrames, f).error,
            5);
  EXPECT_EQ(ScanFrame(MlrFrameBytes(1, false, 'F', {'I', 'X'}), kLogItFrames, f).error, 6);
  EXPECT_EQ(ScanFrame(MlrFrameBytes(1, false, 'R', {'E', 'S', 'T', 'A', 'R', 'X'}), kLogItFrames, f)
                .error,
            7);
  const std::vector<std::uint8_t> restart =
      MlrFrameBytes(4, false, 'R', {'E', 'S', 'T', 'A', 'R', 'T'});
  EXPECT_EQ(ScanFrame(restart, kLogItFrames, f).length, restart.size());
  EXPECT_EQ(f.kind, FrameKind::Restart);
  EXPECT_EQ(ScanFrame(restart, kMlrTrackFrames, f).error, 4);

  // The MLR family skips a frame broken in its head and reads the next one.
  FrameReader mlr(kMlrTrackFrames);
  mlr.Put(restart);
  mlr.Put(frame);
  ASSERT_EQ(mlr.Next(f, true), 1);
  EXPECT_EQ(f.sequence, 9);
}

TEST(MlrFrames, WaypointRecordsRoundTheirAltitudeToMetres) {
  WaypointRecord w;
  w.identifier = "TOP";
  w.latitude = 5000;
  w.longitude = -7000;
  std::vector<std::uint8_t> r = MlrWaypointRecord(w);
  r[18] = 0xFF, r[19] = 0xFF, r[20] = 0xF1;  // -15 dm
  const WaypointRecord back =
      DecodeWaypointRecord(std::span<const std::uint8_t, kWaypointRecordSize>(r.data(), 22), 9);
  EXPECT_EQ(back.identifier, "TOP");
  EXPECT_EQ(back.latitude, 5000);
  EXPECT_EQ(back.longitude, -7000);
  EXPECT_EQ(back.altitude, -2);  // -1.5 m, half away from zero
  EXPECT_TRUE(back.comment.empty());
  EXPECT_EQ(back.time, 9u);
}
