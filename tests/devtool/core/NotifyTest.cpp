/*
 * Tests the notifications sent to the host through the installed batch command. It checks the
 * dwData tag of each frame, silence when there is no command or no host, the one-per-second limit
 * on waypoint counts, position frames limited by SENDLOG seconds of track time, the position text,
 * and the flight list text. The fixture installs a command whose host is a shared
 * RecordingHostLink, with a ManualClock starting at 50000 that the Start and Notify calls read.
 * TearDown removes the command after each test.
 */
#include "devtool/core/BatchCommand.h"
#include "devtool/core/Clock.h"
#include "devtool/core/HostLink.h"
#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"

#include <gtest/gtest.h>

namespace {

constexpr GpsTime kBase = 994323903;  // 2021-07-04 09:05:03

class NotifyTest : public testing::Test {
 protected:
  // Installs a command whose host records every frame.
  BatchCommand& Install(std::uint32_t sendLog = 0) {
    // Returns a reference into the command now owned by the global slot, so tests can change
    // session fields afterwards. The reference is only valid until the next SetBatchCommand.
    auto command = std::make_unique<BatchCommand>();
    command->windowState = WindowState::Hidden;
    command->host = host;
    // This is the tag expected on every frame when no session is given.
    command->lookupTick = 777;
    command->sendLogInterval = sendLog;
    BatchCommand& ref = *command;
    SetBatchCommand(std::move(command));
    return ref;
  }
  void TearDown() override { SetBatchCommand(nullptr); }

  // Only the time is set, so the position text is "Pos=0.000000,0.000000,0".
  static TrackPointRecord PointAt(GpsTime t) {
    TrackPointRecord p;
    p.time = kBase + t;
    return p;
  }

  // The same host goes into every installed command, so its frames add up across Install calls
  // until Clear.
  std::shared_ptr<RecordingHostLink> host = std::make_shared<RecordingHostLink>();
  ManualClock clock{50000};
};

}  // namespace

TEST_F(NotifyTest, EveryNotificationCarriesTheSessionOrTheLookupTick) {
  struct Case {
    bool sessionGiven;
    std::uint32_t session;
    std::uint32_t expected;
  };
  // A given session is used even when it is 0. Without one, the lookup tick 777 is used even
  // though session holds 42.
  for (Case c : {Case{true, 42, 42}, Case{true, 0, 0}, Case{false, 42, 777}}) {
    host->Clear();
    BatchCommand& command = Install(10);
    command.sessionGiven = c.sessionGiven;
    command.session = c.session;
    NotifyHost("Transfer started");
    NotifyByteCount(1234);
    StartWaypointCountNotifications();
    // A waypoint count is sent only when the clock is later than the last send plus 1000, so 1001
    // lets exactly one through.
    clock.Advance(1001);
    NotifyWaypointCount(5);
    StartPositionNotifications();
    NotifyPosition(PointAt(0));
    NotifyHost("Transfer completed");
    const std::vector<RecordingHostLink::Frame> frames = host->Frames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(host->Texts(),
              (std::vector<std::string>{"Transfer started", "Byte count 1234", "Waypoint count 5",
                                        "Pos=0.000000,0.000000,0", "Transfer completed"}));
    for (const RecordingHostLink::Frame& f : frames)
      EXPECT_EQ(f.dwData, c.expected);
  }
}

TEST_F(NotifyTest, NothingIsSentWithoutACommandOrWithoutAHost) {
  NotifyHost("lost");  // no command at all
  BatchCommand& command = Install(1);
  // The command is still installed but has no host, so no frame can be sent.
  command.host = nullptr;  // NOTIFY named no listener
  NotifyHost("lost too");
  NotifyPosition(PointAt(0));
  Install();
  SetBatchCommand(nullptr);  // the action finished without EXIT
  NotifyHost("after the end");
  EXPECT_TRUE(host->Frames().empty());
}

// The last-sent time advances by 1000 rather than jumping to now. After a pause, each call
// therefore sends until that time catches up: from 52000 at 55500 three sends set it to 53000,
// 54000 and 55000, and the fourth call is not later than 56000.
TEST_F(NotifyTest, WaypointCountCatchesUpOneSecondPerSendAfterAPause) {
  Install();
  StartWaypointCountNotifications();  // last sent = 50000
  struct Step {
    std::uint64_t now;
    bool sent;
  };
  const Step steps[] = {
      {50500, false}, {51000, false},                 // not later than last sent + 1000
      {51001, true},                                  // last sent becomes 51000, not 51001
      {52000, false}, {52001, true},                  // last sent 52000
      {55500, true},  {55500, true},  {55500, true},  // after a pause: 53000, 54000, 55000
      {55500, false}, {56001, true},
  };
  int count = 0;
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    clock.Set(s.now);
    NotifyWaypointCount(++count);
    if (s.sent) expected.push_back("Waypoint count " + std::to_string(count));
  }
  EXPECT_EQ(host->Texts(), expected);
}

// Point i lies at 2i s, and a point is sent once it is at least 10 s after the last one sent, so
// points at 0, 10, 20, 30 and 40 s go out.
TEST_F(NotifyTest, SendLogTenWithPointsEveryTwoSecondsSendsEveryFifth) {
  Install(10);
  StartPositionNotifications();
  std::vector<int> sent;
  for (int i = 0; i < 25; ++i) {
    const std::size_t before = host->Frames().size();
    NotifyPosition(PointAt(2 * i));
    if (host->Frames().size() > before) sent.push_back(i);
  }
  EXPECT_EQ(sent, (std::vector<int>{0, 5, 10, 15, 20}));

  // A point that went back in time is not 10 s after the last one sent.
  host->Clear();
  // The last point sent was at 40 s, and 20 s is earlier than that.
  NotifyPosition(PointAt(20));
  EXPECT_TRUE(host->Frames().empty());
  // A new download starts over: its first point is sent.
  StartPositionNotifications();
  NotifyPosition(PointAt(0));
  EXPECT_EQ(host->Frames().size(), 1u);

  host->Clear();
  // Replaces the command, so the frames above were sent under the earlier one.
  Install(0);  // SENDLOG 0: never
  StartPositionNotifications();
  for (int i = 0; i < 25; ++i)
    NotifyPosition(PointAt(20 * i));
  EXPECT_TRUE(host->Frames().empty());
}

TEST(PositionText, DegreesWithSixDecimalsAndAltitudeRoundedToMetres) {
  struct Case {
    double lat, lon;
    std::int32_t decimetres;
    const char* text;
  };
  // Altitude is (dm + 5) / 10 with truncating division: 1235 gives 124, -15 gives -10 / 10 = -1,
  // -16 gives -11 / 10 = -1, and -25 gives -20 / 10 = -2.
  const Case cases[] = {
      {47.5, -122.25, 1234, "Pos=47.500000,-122.250000,123"},
      {-33.8688, 151.2093, 1235, "Pos=-33.868800,151.209300,124"},
      {0, 0, -15, "Pos=0.000000,0.000000,-1"},  // (dm + 5) / 10 with integer division
      {0, 0, -16, "Pos=0.000000,0.000000,-1"},
      {0, 0, -25, "Pos=0.000000,0.000000,-2"},
  };
  for (const Case& c : cases) {
    TrackPointRecord p;
    p.latitude = DegreesToSemicircles(c.lat);
    p.longitude = DegreesToSemicircles(c.lon);
    p.gpsAltitude = c.decimetres;
    EXPECT_EQ(PositionText(p), c.text);
  }
}

TEST(FlightListText, OneLinePerFlightWithTheLineEndOfItsTarget) {
  // The entry with time 0 is skipped, and the return value counts the remaining lines. 3723 s is
  // written as 1:02:03, and kBase plus 30 days falls on 2021.08.03.
  const FlightListEntry entries[] = {{kBase, 3723}, {0, 500}, {kBase + 86400 * 30, 59}};
  std::string text;
  EXPECT_EQ(BuildFlightListText(entries, false, text), 2);
  EXPECT_EQ(text, "Flightlist:\n2021.07.04,09:05:03,1:02:03\n2021.08.03,09:05:03,0:00:59\n");
  EXPECT_EQ(BuildFlightListText(entries, true, text), 2);
  EXPECT_EQ(text, "Flightlist:\r\n2021.07.04,09:05:03,1:02:03\r\n2021.08.03,09:05:03,0:00:59\r\n");

  // When every entry has time 0, the result is -1 and the text is left empty.
  const FlightListEntry empty[] = {{0, 100}, {0, 0}};
  EXPECT_EQ(BuildFlightListText(empty, false, text), -1);
  EXPECT_TRUE(text.empty());
}

TEST(FlightListText, AtMost255FlightsAndWholeLinesWithin8925Bytes) {
  std::vector<FlightListEntry> many(300, FlightListEntry{kBase, 60});
  std::string text;
  EXPECT_EQ(BuildFlightListText(many, false, text), 255);

  // The longest durations make 35-byte lines in a file: only 254 fit after the heading.
  std::vector<FlightListEntry> long_(255, FlightListEntry{kBase, 0xFFFFFFFF});
  EXPECT_EQ(BuildFlightListText(long_, true, text), 254);
  EXPECT_LE(text.size(), kFlightListMaxBytes);
  EXPECT_EQ(text.substr(text.size() - 35), "2021.07.04,09:05:03,1193046:28:15\r\n");
}
