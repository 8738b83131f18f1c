// Downloads, uploads and commands against the simulated MLR unit and Tracklogger on an
// in-memory line: the speed switch and its way back, the frame checks, the Tracklogger's
// restart, and every fault ending the transfer cleanly.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/CompetitionCheck.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/mlr/MlrRoutines.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FastClock.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/MlrSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace fn = access_function;
namespace pt = protocol_type;

namespace {

// Logs the writes and speed changes of the ports it opens, and (installed as the pause source)
// the pauses, in one order.
class EventLog final : public SerialPortOpener {
 public:
  explicit EventLog(SerialPortOpener& inner) : fInner(inner) {}
  std::unique_ptr<SerialPort> Open(const std::string& device, int& error) override {
    std::unique_ptr<SerialPort> port = fInner.Open(device, error);
    if (!port) return port;
    return std::make_unique<Port>(std::move(port), *this);
  }
  void Add(std::string event) {
    std::lock_guard lock(fMutex);
    fEvents.push_back(std::move(event));
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(fMutex);
    return fEvents;
  }

 private:
  class Port final : public SerialPort {
   public:
    Port(std::unique_ptr<SerialPort> inner, EventLog& log) : fInner(std::move(inner)), fLog(log) {}
    int Configure(const SerialSettings& s) override {
      fLog.Add("speed " + std::to_string(s.speed));
      return fInner->Configure(s);
    }
    int Purge() override { return fInner->Purge(); }
    int Write(std::span<const std::uint8_t> bytes) override {
      std::string text(bytes.begin(), bytes.end());
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
      fLog.Add(text);
      return fInner->Write(bytes);
    }
    int Read(std::span<std::uint8_t> buffer, int timeoutMs) override {
      return fInner->Read(buffer, timeoutMs);
    }

   private:
    std::unique_ptr<SerialPort> fInner;
    EventLog& fLog;
  };
  SerialPortOpener& fInner;
  mutable std::mutex fMutex;
  std::vector<std::string> fEvents;
};

class MlrTest : public SerialTransferTest {
 protected:
  explicit MlrTest(int type = pt::kMlr)
      : SerialTransferTest(type == pt::kLogIt ? mlr::LogItTransfer : mlr::MlrTransfer, type) {}
  SerialRun Run(MlrUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr, std::function<void()> during = {}) {
    state.startDelayMs = 20;
    MlrUnitDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener,
                                   std::move(during));
  }
  // The last thing the unit heard is the stop command, at 4800 baud.
  void ExpectBackAtBaseSpeed() {
    const std::vector<SerialSettings> c = fOpener.Line(kPort)->Configurations();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back().speed, 4800u);
  }
};

class MlrFastTest : public MlrTest {
 protected:
  MlrFastTest() : MlrTest(pt::kMlrFast) {}
};

class LogItTest : public MlrTest {
 protected:
  LogItTest() : MlrTest(pt::kLogIt) {}
};

}  // namespace

TEST_F(MlrTest, TrackLogComesAt38400AndThePortGoesBackTo4800) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 300, 0);
  EventLog log(fOpener);
  const SerialRun r = Run(state, fn::kReadTrackLog, {}, {}, &log);
  ASSERT_EQ(r.run.result, 300) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(r.boxes.empty());
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points && points->size() == 300u);
  for (std::size_t i = 0; i < points->size(); ++i) {
    EXPECT_EQ((*points)[i].time, state.points[i].time);  // version 2.72: kept as sent
    EXPECT_EQ((*points)[i].latitude, state.points[i].latitude);
    EXPECT_EQ((*points)[i].gpsAltitude, state.points[i].gpsAltitude);
    EXPECT_EQ((*points)[i].flags, i == 0 || i == 150 ? kPointNewSegment : 0) << i;
  }
  EXPECT_EQ(r.description.familyCode, family_code::kMlr);
  EXPECT_EQ(r.description.displayName, "MLR: 1234");
  EXPECT_TRUE(Shown(r.product, "MLR SP24 SW2.72"));
  EXPECT_TRUE(Shown(r.status, "300 points received"));
  EXPECT_TRUE(Shown(r.notes, "Progress 300/?"));
  const std::vector<std::string> expected = {
      "$PMLR,26,01,01,0339", "$PMLR,06,00,02A9", "$PMLR,24,02,0101,0399",
      "speed 38400",         "speed 4800",       "$PMLR,06,00,02A9"};
  std::vector<std::string> events = log.Events();
  events.erase(events.begin());  // the opening speed
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(r.portClosed);
}

TEST_F(MlrTest, AnSp24UnitUpTo271DeliversGpsTimeAndLosesFourteenSeconds) {
  for (const char* version : {"2.71", "2.72"}) {
    SCOPED_TRACE(version);
    MlrUnitState state;
    FillDemoMlrUnit(state, 30, 0);
    state.version = version;
    const SerialRun r = Run(state, fn::kReadTrackLog);
    const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
    ASSERT_TRUE(points && points->size() == 30u);
    const GpsTime shift = std::string(version) == "2.71" ? 14 : 0;
    EXPECT_EQ(points->front().time, state.points.front().time - shift);
  }
}

TEST_F(MlrTest, BrokenFrameStreamsEndWithTheirNumberedErrorAndTheStopCommand) {
  struct Case {
    const char* name;
    std::function<void(MlrUnitState&)> fault;
    const char* box;
  } cases[] = {
      {"sequence gap", [](MlrUnitState& s) { s.skipSequenceAtFrame = 2; },
       "Read GPS track log: E204 Bad sentence sequence"},
      {"second start", [](MlrUnitState& s) { s.secondStart = true; },
       "Read GPS track log: E203 Bad sentence type sequence"},
      {"checksum", [](MlrUnitState& s) { s.corruptFrameAtPoint = 40; },
       "Read GPS track log: E208 Format error 2"},
      {"silence", [](MlrUnitState& s) { s.silentDownload = true; },
       "Read GPS track log: E210 Track log data timeout"},
  };
  FastClock clock(50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MlrUnitState state;
    FillDemoMlrUnit(state, 100, 0);
    c.fault(state);
    const SerialRun r = Run(state, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, -1);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], c.box);
    EXPECT_FALSE(r.run.data.has_value());
    EXPECT_EQ(state.commands.back(), "$PMLR,06,00,02A9");
    ExpectBackAtBaseSpeed();
  }
}

TEST_F(MlrTest, WaypointsComeAsFramesAndGoAsSentences) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 0, 30);
  SerialRun r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 30) << (r.boxes.empty() ? "" : r.boxes[0]);
  const Waypoints* read = std::any_cast<Waypoints>(&r.run.data);
  ASSERT_TRUE(read && read->size() == 30u);
  EXPECT_EQ((*read)[29].identifier, "WP129");
  EXPECT_EQ((*read)[29].latitude, state.waypoints[29].latitude);
  EXPECT_EQ((*read)[29].altitude, 429);
  EXPECT_TRUE(Shown(r.status, "30 waypoints received"));
  ExpectBackAtBaseSpeed();

  MlrUnitState unit;
  r = Run(unit, fn::kWriteWaypoints, Waypoints(read->begin(), read->begin() + 3));
  EXPECT_EQ(r.run.result, 3);
  ASSERT_EQ(unit.uploaded.size(), 3u);
  EXPECT_EQ(unit.uploaded[0].substr(0, unit.uploaded[0].find('*')),
            "$GPWPL,4630.000,N,00030.000,W,WP100");
  EXPECT_TRUE(Shown(r.notes, "Sent wpt 3/3"));
  EXPECT_TRUE(Shown(r.status, "3 waypoints sent"));
}

// In competition mode the unit's waypoints pass the check before the track log comes.
TEST_F(MlrTest, InCompetitionModeTheWaypointsAreCheckedBeforeTheTrackLog) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 40, 5);
  std::vector<std::string> checked;
  std::pair<int, int> published{-5, -5};
  CompetitionCheck check;
  check.active = [] { return true; };
  check.check = [&](GpsAccessBlock& block, std::string_view text, double, double) {
    checked.emplace_back(text);
    if (text.rfind("WP102", 0) == 0) block.selection[1] = 98765;
  };
  check.publish = [&](int comp, int civl) { published = {comp, civl}; };
  SetCompetitionCheck(check);
  const SerialRun r = Run(state, fn::kReadTrackLog);
  SetCompetitionCheck({});
  ASSERT_EQ(r.run.result, 40) << (r.boxes.empty() ? "" : r.boxes[0]);
  ASSERT_EQ(checked.size(), 5u);
  EXPECT_EQ(checked[0].substr(0, 6), "WP100 ");
  EXPECT_EQ(published, std::make_pair(-1, 98765));
  ExpectBackAtBaseSpeed();
}

TEST_F(MlrFastTest, FastModeReadsTheWaypointSentencesTheUnitSends) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 0, 12);
  state.fastMode = true;
  FastClock clock(20);
  const SerialRun r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 12) << (r.boxes.empty() ? "" : r.boxes[0]);
  const Waypoints* read = std::any_cast<Waypoints>(&r.run.data);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->back().identifier, "WP111");
  EXPECT_NEAR(SemicirclesToDegrees(read->back().longitude), -0.39, 1e-5);
  EXPECT_TRUE(Shown(r.status, "Waypoint 12 read"));
  EXPECT_EQ(r.status.back(), "Waypoints read (12)");

  state.waypoints[3].identifier = "";
  const SerialRun missing = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(missing.boxes.size(), 1u);
  EXPECT_EQ(missing.boxes[0], "Read GPS waypoints: E306 Missing waypoint ID");
}

TEST_F(LogItTest, TheSpeedCommandGoesOutAt4800AndThePortSwitchesAfter300Ms) {
  MlrUnitState state;
  state.logIt = true;
  state.product = "LOGIT";
  FillDemoMlrUnit(state, 100, 0);
  fSubParameter = 38400;
  EventLog log(fOpener);
  ScopedPauses pauses(nullptr, [&](std::uint32_t ms) { log.Add("pause " + std::to_string(ms)); });
  const SerialRun r = Run(state, fn::kReadTrackLog, {}, {}, &log);
  ASSERT_EQ(r.run.result, 100) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(Shown(r.product, "LOGIT [JOHN DOE]"));
  EXPECT_EQ(r.description.familyCode, family_code::kLogIt);
  const std::vector<std::string> events = log.Events();
  const auto command = std::find(events.begin(), events.end(), "$PMLR,24,02,0101,0399");
  ASSERT_NE(command, events.end());
  const std::vector<std::string> after(command, command + 3);
  EXPECT_EQ(after, (std::vector<std::string>{"$PMLR,24,02,0101,0399", "pause 300", "speed 38400"}));
  EXPECT_EQ(std::find(events.begin(), command, "speed 38400"), command);  // not before
  EXPECT_EQ(events.back(), "$PMLR,06,00,02A9");
  EXPECT_EQ(*(events.end() - 2), "pause 300");
  EXPECT_EQ(*(events.end() - 3), "speed 4800");
}

TEST_F(LogItTest, ATrackloggerThatLosesAFrameIsRestartedFromThePointAfterTheLast) {
  MlrUnitState state;
  state.logIt = true;
  state.product = "TRACKLOGGER";
  FillDemoMlrUnit(state, 100, 0);
  state.corruptFrameAtPoint = 20;  // the second frame: points 17 to 32
  const SerialRun r = Run(state, fn::kReadTrackLog, {}, {}, nullptr);
  ASSERT_EQ(r.run.result, 100) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_EQ(state.restartRequests, std::vector<int>{17});
  EXPECT_TRUE(Shown(state.commands, "$PMLR,59,17,02B9"));
  EXPECT_TRUE(Shown(r.status, "RESTART at point 17"));
  EXPECT_TRUE(Shown(r.status, "1 points of 100 received"));
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points && points->size() == 100u);
  EXPECT_EQ(points->back().time, state.points.back().time);

  // A LogIt is not restarted: the broken frame ends the download.
  MlrUnitState logIt;
  logIt.logIt = true;
  logIt.product = "LOGIT";
  FillDemoMlrUnit(logIt, 100, 0);
  logIt.corruptFrameAtPoint = 20;
  const SerialRun failed = Run(logIt, fn::kReadTrackLog);
  ASSERT_EQ(failed.boxes.size(), 1u);
  EXPECT_EQ(failed.boxes[0], "Read LogIt track log: E204 Format error 9");
  EXPECT_TRUE(logIt.restartRequests.empty());
}

TEST_F(LogItTest, EraseAndOwnerNameAreSentWithoutAnAnswer) {
  MlrUnitState state;
  state.logIt = true;
  FillDemoMlrUnit(state, 10, 0);
  SerialRun r = Run(state, fn::kEraseTrackLog);
  EXPECT_EQ(r.run.result, 0);
  EXPECT_TRUE(state.erased);
  EXPECT_EQ(state.commands, (std::vector<std::string>{"$PMLR,06,00,02A9", "$PMLR,99,00,02B5"}));
  EXPECT_EQ(r.status.back(), "Command sent (no verification)");

  r = Run(state, fn::kWritePilotData, std::string("Ann, *Pilot"));
  EXPECT_EQ(r.run.result, 0);
  EXPECT_EQ(state.user, "Ann   Pilot");
  EXPECT_EQ(r.status.back(), "Name sent (no verification)");

  r = Run(state, fn::kReadProductData);
  EXPECT_EQ(r.run.result, 0);
  EXPECT_TRUE(Shown(r.product, "SP24 XC [Ann   Pilot]"));
}

// Every failing port operation, at every step, ends the transfer with at most one box, -1,
// nothing handed back, the port closed and the slot free.
TEST_F(MlrTest, APortThatFailsAtAnyStepEndsTheTransferCleanly) {
  FastClock clock(50);
  for (const int function : {fn::kReadTrackLog, fn::kReadWaypoints, fn::kWriteWaypoints}) {
    const auto fill = [](MlrUnitState& s) { FillDemoMlrUnit(s, 60, 30); };
    const Waypoints upload(3, WaypointRecord{1, 2, 3, "A", "", 0, false});
    MlrUnitState counted;
    fill(counted);
    FaultInjectingOpener counting(fOpener, -1);
    const std::any input = function == fn::kWriteWaypoints ? std::any(upload) : std::any();
    ASSERT_GE(Run(counted, function, input, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    for (int failAt = 0; failAt < operations; ++failAt) {
      MlrUnitState state;
      fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, input, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      if (r.run.result >= 0) continue;  // a failed read that polling outlived
      EXPECT_EQ(r.run.completions, 1) << where;
      EXPECT_LE(r.boxes.size(), 1u) << where;
      EXPECT_FALSE(r.run.data.has_value()) << where;
      EXPECT_TRUE(r.portClosed) << where;
      EXPECT_FALSE(GpsAccessRunning()) << where;
    }
  }
}

TEST_F(LogItTest, APortThatFailsAtAnyStepEndsTheTransferCleanly) {
  FastClock clock(50);
  for (const int function : {fn::kReadTrackLog, fn::kEraseTrackLog, fn::kWritePilotData}) {
    const auto fill = [](MlrUnitState& s) {
      s.logIt = true;
      s.product = "TRACKLOGGER";
      FillDemoMlrUnit(s, 60, 0);
      s.corruptFrameAtPoint = 30;
    };
    MlrUnitState counted;
    fill(counted);
    FaultInjectingOpener counting(fOpener, -1);
    const std::any input =
        function == fn::kWritePilotData ? std::any(std::string("X")) : std::any();
    ASSERT_GE(Run(counted, function, input, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    for (int failAt = 0; failAt < operations; ++failAt) {
      MlrUnitState state;
      fill(state);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, input, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      if (r.run.result >= 0) continue;
      EXPECT_EQ(r.run.completions, 1) << where;
      EXPECT_LE(r.boxes.size(), 1u) << where;
      EXPECT_FALSE(r.run.data.has_value()) << where;
      EXPECT_TRUE(r.portClosed) << where;
    }
  }
}

TEST_F(MlrTest, AStopDuringTheFramesEndsPromptlyWithoutABox) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 100, 0);
  state.silentDownload = true;
  const SerialRun r = Run(state, fn::kReadTrackLog, {}, {}, nullptr, [&] {
    while (state.downloads == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AbortGpsAccess();
  });
  EXPECT_EQ(r.run.result, -1);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.status.back(), "Transfer aborted");
  EXPECT_EQ(state.commands.back(), "$PMLR,06,00,02A9");
  EXPECT_TRUE(r.portClosed);
}
