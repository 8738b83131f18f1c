// Graviter instruments: the memory image as pure functions (frame, track list, bit-packed
// records, the ring), and the track log and user name against the simulated unit on an
// in-memory line and on a pseudo-terminal, with the port fault sweep.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/graviter/GraviterMemory.h"
#include "devtool/protocols/graviter/GraviterRoutines.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/GraviterSim.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace graviter;
namespace fn = access_function;

namespace {

// The image as reception stores it: address i at index i.
std::vector<std::uint8_t> Received(const GraviterUnitState& state) {
  // kImageStart leading zero bytes put each received byte at the index that equals its address.
  std::vector<std::uint8_t> image(kImageStart);
  const std::vector<std::uint8_t> sent = GraviterImage(state);
  image.insert(image.end(), sent.begin(), sent.end());
  return image;
}

// Sets the check byte after a change to the memory part of an image.
void Reseal(std::vector<std::uint8_t>& image) {
  std::uint8_t check = 0;
  // XORs the bytes from just after the echoed byte at kImageStart up to just before the star at
  // size-4, then stores the result at size-3. The last byte is the LF.
  for (std::size_t i = kImageStart + 1; i < image.size() - 4; ++i)
    check ^= image[i];
  image[image.size() - 3] = check;
}

}  // namespace

TEST(GraviterMemory, TracksDecodeToThePointsTheUnitLoggedAcrossTheEndOfTheRing) {
  // The second track starts a few bytes before 131071 and continues at 1700.
  GraviterUnitState state;
  const std::vector<GraviterTrack> tracks = {DemoGraviterTrack(300, 2), DemoGraviterTrack(400, 3)};
  BuildGraviterMemory(state, {tracks[0]}, 1700);
  // Place the first track so that it ends 40 bytes before the end of the ring.
  std::vector<std::uint8_t> image = Received(state);
  // The first track starts at 1700 with a three-byte big-endian address of the next track. The
  // difference from 1700 is therefore the first track's length in bytes.
  const std::uint32_t next = image[1700] << 16 | image[1701] << 8 | image[1702];
  const std::uint32_t length = next - 1700;
  // The track is moved so that its end falls 40 bytes short of kRingEnd + 1. The second track then
  // runs past the end of the ring and carries on at 1700.
  const std::uint32_t start = kRingEnd + 1 - length - 40;
  BuildGraviterMemory(state, tracks, start);
  image = Received(state);
  ASSERT_EQ(CheckImage(image), 0);

  TrackPoints points;
  ASSERT_EQ(DecodeTracks(image, points), 0);
  ASSERT_EQ(points.size(), state.expected.size());
  ASSERT_EQ(points.size(), 700u);  // the records without a position give none
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrackPointRecord &got = points[i], &want = state.expected[i];
    ASSERT_TRUE(got.time == want.time && got.latitude == want.latitude &&
                got.longitude == want.longitude && got.gpsAltitude == want.gpsAltitude &&
                got.flags == want.flags)
        << i;
  }
  // Index 300 is the first point of the second track, so it alone carries the new-segment flag
  // there.
  EXPECT_EQ(points[300].flags, kPointNewSegment);
  const CalendarTime t = GpsTimeToCalendar(points[300].time);
  // Hours stay below 24, so the seconds of the day stay under 100000 and the sum can be read
  // uniquely. 336000 means day 3 at 10:00:00.
  EXPECT_EQ(t.day * 100000 + t.hour * 3600 + t.minute * 60 + t.second, 300000 + 36000);
  EXPECT_NEAR(SemicirclesToDegrees(points[0].latitude), 45.9, 1e-5);
}

TEST(GraviterMemory, EmptyTracksAreToldUntilTheUserSkipsThem) {
  GraviterTrack empty;
  empty.fixes = {{36000, 0, 0, 1000, false}, {36005, 0, 0, 1001, false}};
  GraviterUnitState state;
  BuildGraviterMemory(state, {empty, DemoGraviterTrack(20), empty, empty});
  const std::vector<std::uint8_t> image = Received(state);
  // When the callback returns false, every one of the three empty tracks is told. When it returns
  // true on the first one, no later header is told. The 20 points of the real track come through
  // both times.
  for (const bool skip : {false, true}) {
    int told = 0;
    TrackPoints points;
    ASSERT_EQ(DecodeTracks(image, points,
                           [&](const TrackHeader& h) {
                             ++told;
                             EXPECT_EQ(h.startHour * 100 + h.startMinute, 1000);
                             return skip;
                           }),
              0);
    EXPECT_EQ(points.size(), 20u);
    EXPECT_EQ(told, skip ? 1 : 3);
  }
}

TEST(GraviterMemory, EveryBrokenImageNamesItsFault) {
  GraviterUnitState state;
  GraviterTrack track = DemoGraviterTrack(30);
  track.type = 2;  // data run to the next track
  BuildGraviterMemory(state, {track});
  const std::vector<std::uint8_t> good = Received(state);
  // The first three bytes of a track are the next-track address, so the header starts at 1703.
  const std::size_t header = 1700 + 3;  // the first track's header
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    int error;
  } const cases[] = {
      {"too short", [](auto& b) { b.resize(kMinimumImage - 1); }, kImageTooShort},
      {"no echoed y", [](auto& b) { b[kImageStart] = 'Y'; }, kBadFrame},
      {"no star", [](auto& b) { b[b.size() - 4] = '#'; }, kBadFrame},
      {"no LF", [](auto& b) { b.back() = '\r'; }, kBadFrame},
      {"check byte", [](auto& b) { b[5000] ^= 0x10; }, kBadCheckByte},
      {"first track below the ring", [](auto& b) { b[1697] = 0, b[1698] = 0, b[1699] = 5; },
       kBadFirstTrack},
      {"next track beyond the ring", [](auto& b) { b[1700] = 0x02, b[1701] = 0, b[1702] = 0; },
       kBadNextTrack},
      {"next track inside the header", [](auto& b) { b[1700] = 0, b[1701] = 0x06, b[1702] = 0xA8; },
       kHeaderCut},
      {"day 0", [&](auto& b) { b[header] = 0; }, 12},
      {"month 13", [&](auto& b) { b[header + 1] = 13; }, 13},
      {"start hour 24", [&](auto& b) { b[header + 3] = 24; }, 14},
      {"start minute 60", [&](auto& b) { b[header + 4] = 60; }, 15},
      {"end hour 24", [&](auto& b) { b[header + 5] = 24; }, 16},
      {"end minute 60", [&](auto& b) { b[header + 6] = 60; }, 17},
      {"header type 4", [&](auto& b) { b[header + 7] = 4; }, kBadHeaderType},
      // The track ends one byte early: its last record is cut off in the middle.
      {"record cut off",
       [](auto& b) {
         // Moves the next-track address back by one byte, so the boundary falls inside the last
         // record. The three bytes at the new boundary are set to 0xFF.
         const std::uint32_t next = (b[1700] << 16 | b[1701] << 8 | b[1702]) - 1;
         b[1700] = static_cast<std::uint8_t>(next >> 16);
         b[1701] = static_cast<std::uint8_t>(next >> 8);
         b[1702] = static_cast<std::uint8_t>(next);
         b[next] = 0xFF, b[next + 1] = 0xFF, b[next + 2] = 0xFF;
       },
       -2},
  };
  // Each case damages a fresh copy of the good image. For example, "next track inside the header"
  // points to 0x0006A8 = 1704, which is one byte past the header start at 1703.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = good;
    c.change(image);
    // Framing, length and check-byte faults must reach CheckImage as they are. Every other change
    // needs a fresh check byte, so that CheckImage passes and DecodeTracks meets the altered
    // field.
    if (c.error != kImageTooShort && c.error != kBadFrame && c.error != kBadCheckByte)
      Reseal(image);
    int error = CheckImage(image);
    TrackPoints points;
    // A case gives one code: CheckImage's code if it fails, otherwise DecodeTracks' code.
    if (error == 0) error = DecodeTracks(image, points);
    // The cut-record case takes any code in the 18 values from kRecordCut to kRecordCut + 17.
    if (c.error == -2) {
      EXPECT_GE(error, kRecordCut) << c.what;
      EXPECT_LE(error, kRecordCut + 17) << c.what;
    } else {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

namespace {

class GraviterLink : public SerialTransferTest {
 protected:
  GraviterLink() : SerialTransferTest(GraviterTransfer, protocol_type::kGraviter, 2) {}
  // A new GraviterDevice wraps the caller's state for each run, so whatever the unit stores, such
  // as the name, can be read from that state afterwards.
  SerialRun Run(GraviterUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    GraviterDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener);
  }
  FastClock fClock{10};  // the 2 s that end the image pass in 0.2 s
};

}  // namespace

TEST_F(GraviterLink, ALongFlightComesDownOverAPseudoTerminal) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  GraviterUnitState state;
  // Two tracks of 6000 and 5000 fixes, placed from address 90000, give the 11000 points expected
  // below.
  BuildGraviterMemory(state, {DemoGraviterTrack(6000, 2), DemoGraviterTrack(5000, 3)}, 90000);
  GraviterDevice device(state);
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 11000) << (r.boxes.empty() ? "" : r.boxes[0]);
  // A pointer any_cast gives null rather than throwing when the data is not TrackPoints, and the
  // ASSERT catches that.
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points && points->size() == state.expected.size());
  EXPECT_TRUE(std::equal(points->begin(), points->end(), state.expected.begin(),
                         [](const TrackPointRecord& a, const TrackPointRecord& b) {
                           return a.time == b.time && a.latitude == b.latitude &&
                                  a.longitude == b.longitude && a.gpsAltitude == b.gpsAltitude &&
                                  a.flags == b.flags;
                         }));
  EXPECT_EQ(r.description.familyCode, family_code::kGraviter);
  EXPECT_EQ(r.status.back(), "11000 points received");
  EXPECT_TRUE(std::any_of(r.notes.begin(), r.notes.end(),
                          [](const std::string& n) { return n.rfind("Byte count ", 0) == 0; }));
}

TEST_F(GraviterLink, TheUserNameIsWrittenCharacterByCharacterOnceAcknowledged) {
  GraviterUnitState state;
  BuildGraviterMemory(state, {});
  SerialRun r = Run(state, fn::kWritePilotData, std::string("Ann Pilot, FR"));
  EXPECT_EQ(r.run.result, 0) << (r.boxes.empty() ? "" : r.boxes[0]);
  // The 13-character name comes back padded with seven spaces to the unit's 20.
  EXPECT_EQ(state.name, "Ann Pilot, FR       ");

  struct Case {
    bool acknowledge, silent;
    const char* box;
  } const cases[] = {
      {false, false, "Upload user name: E303 Bad command acknowledge"},
      {true, true, "Upload user name: E302 Missing command acknowledge"},
  };
  // A wrong acknowledge gives E303. A missing one on a silent line gives E302. In both cases the
  // unit's name stays as 20 spaces.
  for (const Case& c : cases) {
    GraviterUnitState other;
    other.acknowledge = c.acknowledge;
    SimFaults line;
    line.silent = c.silent;
    r = Run(other, fn::kWritePilotData, std::string("X"), line);
    EXPECT_EQ(r.run.result, -1);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], c.box);
    EXPECT_EQ(other.name, std::string(20, ' '));
  }
}

TEST_F(GraviterLink, ASilentOrEmptyUnitAndABrokenImageEndWithTheirMessage) {
  GraviterUnitState state;
  BuildGraviterMemory(state, {});
  SimFaults silent;
  silent.silent = true;
  // A silent line, memory with no tracks, and one corrupted byte each end with a single box. After
  // the corruption there is also no data, and the port is closed.
  SerialRun r = Run(state, fn::kReadTrackLog, {}, silent);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Read GPS track log: E205 Format error 1");
  r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Read GPS track log: No points detected");

  BuildGraviterMemory(state, {DemoGraviterTrack(100)});
  SimFaults corrupt;
  corrupt.corruptByteAt = 2000;
  r = Run(state, fn::kReadTrackLog, {}, corrupt);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Read GPS track log: E205 Format error 3");
  EXPECT_FALSE(r.run.data.has_value());
  EXPECT_TRUE(r.portClosed);
}

TEST_F(GraviterLink, APortThatFailsAtAnyStepEndsEachTransferCleanly) {
  for (const int function : {fn::kReadTrackLog, fn::kWritePilotData}) {
    const std::any data =
        function == fn::kWritePilotData ? std::any(std::string("NAME")) : std::any();
    GraviterUnitState counted;
    BuildGraviterMemory(counted, {DemoGraviterTrack(50)});
    // A failAt of -1 only counts port operations. The loop below then makes each operation from 0
    // to operations-1 fail in turn.
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, data, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5);
    for (int failAt = 0; failAt < operations; ++failAt) {
      GraviterUnitState state;
      BuildGraviterMemory(state, {DemoGraviterTrack(50)});
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, data, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      // Whatever step fails, the transfer completes once with -1, shows one port-failure box,
      // keeps no track data and closes the port.
      EXPECT_EQ(r.run.completions, 1) << where;
      ASSERT_EQ(r.run.result, -1) << where;
      ASSERT_EQ(r.boxes.size(), 1u) << where;
      EXPECT_TRUE(PortFailureBox(r.boxes[0])) << where << ": " << r.boxes[0];
      if (function == fn::kReadTrackLog) {
        EXPECT_FALSE(r.run.data.has_value()) << where;
      }
      EXPECT_TRUE(r.portClosed) << where;
    }
  }
}

namespace {

const std::string kTranscript = std::string(ODYSSA_SIM_DIR) + "/transcripts/graviter-track.txt";

// Both the playback test and the recording build this same unit, so the expected last time matches
// the recorded conversation.
GraviterUnitState TranscriptUnit() {
  GraviterUnitState state;
  state.sendUsedOnly = true;
  BuildGraviterMemory(state, {DemoGraviterTrack(40)});
  return state;
}

}  // namespace

// A recorded conversation (tests/sim/transcripts/graviter-track.txt), played back byte for byte.
TEST_F(GraviterLink, TheRecordedTranscriptStillGivesItsPoints) {
  std::vector<TranscriptStep> steps;
  int line = 0;
  // If parsing fails, line holds the transcript line that failed.
  ASSERT_TRUE(ParseTranscript(ReadBytes(kTranscript), steps, &line)) << "line " << line;
  ScriptedDevice device(std::move(steps));
  const SerialRun r = SerialTransferTest::Run(device, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 40) << (r.boxes.empty() ? "" : r.boxes[0]);
  // The script must be played to its end, with no byte the script did not expect.
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->back().time, TranscriptUnit().expected.back().time);
}

// Records the transcript anew from the simulator (run by hand after a deliberate change).
TEST_F(GraviterLink, DISABLED_Record) {
  GraviterUnitState state = TranscriptUnit();
  GraviterDevice device(state);
  RecordingDevice recording(device);
  const SerialRun r = SerialTransferTest::Run(recording, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 40);
  // A temporary stream overwrites the transcript with a header comment and then the recorded text.
  std::ofstream(kTranscript, std::ios::binary)
      << "# Graviter, a track of 40 fixes, recorded from tests/sim/GraviterSim by "
         "GraviterLink.DISABLED_Record\n"
      << recording.Text();
}

// At the unit's 38400 baud, paced by the simulator: the download of the whole memory (two
// tracks of 5000 fixes) against the time its bytes need on the line (10 bits a byte). Run by hand:
// build/test/tests/devtool/graviter/devtool_graviter_tests --gtest_also_run_disabled_tests
// --gtest_filter='*Paced*'
TEST_F(GraviterLink, DISABLED_PacedDownloadAt38400Baud) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Valid());
  GraviterUnitState state;
  BuildGraviterMemory(state, {DemoGraviterTrack(5000, 2), DemoGraviterTrack(5000, 3)});
  GraviterDevice device(state);
  SimFaults paced;
  paced.pacingBaud = 38400;
  // 600000 ms gives the paced run ten minutes before the transfer limit stops it.
  fTransferLimitMs = 600000;
  const auto start = std::chrono::steady_clock::now();
  const SerialRun r = RunOnPty(pty, device, fn::kReadTrackLog, {}, paced);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.run.result, 10000) << (r.boxes.empty() ? "" : r.boxes[0]);
  // Line time is bytes × 10 / 38400. For example, 384000 bytes take 100 s, and a ratio near 1
  // means the download keeps pace with the line.
  const double bytes = static_cast<double>(GraviterImage(state).size());
  // The 2 s without data that end the image pass in 0.2 s on the fixture's fast clock.
  std::printf(
      "%d points, %.0f bytes, line %.2f s, download %.2f s (the end-of-data wait at 0.2 s), "
      "ratio %.3f\n",
      r.run.result, bytes, bytes * 10 / 38400, seconds, seconds / (bytes * 10 / 38400));
}
