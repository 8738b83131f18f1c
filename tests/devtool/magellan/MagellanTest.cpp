// Magellan units: their sentences as pure functions, and track log, waypoint and upload
// transfers against the simulated unit on an in-memory line, faults included.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/magellan/MagellanRoutines.h"
#include "devtool/protocols/magellan/MagellanSentences.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/FaultInjectingPort.h"
#include "tests/sim/MagellanSim.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace magellan;
namespace fn = access_function;

namespace {

int Collect(std::string_view text, std::vector<std::string>& bodies) {
  SentenceCollector collector;
  for (char c : text) {
    const int state = collector.Put(c);
    if (state == 1) bodies.push_back(collector.Body());
    if (state > 1) return state;
  }
  return 0;
}

}  // namespace

TEST(MagellanSentences, TheCollectorFindsWholeSentencesAndNamesBrokenOnes) {
  std::vector<std::string> bodies;
  EXPECT_EQ(Collect("noise$PMGNCMD,END*3D\r\n\r\n$PMGNCMD,STOP*6A\r\n", bodies), 0);
  EXPECT_EQ(bodies, (std::vector<std::string>{"PMGNCMD,END", "PMGNCMD,STOP"}));
  struct Case {
    const char* text;
    int broken;
  } const cases[] = {
      {"$PMGNCMD,END*3G\r\n", kBadChecksumDigit},
      {"$PMGNCMD,END*3E\r\n", kBadChecksumOrCr},  // checksum differs
      {"$PMGNCMD,END*3D\n", kBadChecksumOrCr},    // no CR
      {"$PMGNCMD,END*3D\r\r", kMissingLf},
  };
  for (const Case& c : cases) EXPECT_EQ(Collect(c.text, bodies), c.broken) << c.text;
  // A sentence longer than 100 characters is dropped; the next one still counts.
  bodies.clear();
  EXPECT_EQ(Collect("$" + std::string(120, 'A') + "*00\r\n$PMGNCMD,END*3D\r\n", bodies), 0);
  EXPECT_EQ(bodies, std::vector<std::string>{"PMGNCMD,END"});
}

TEST(MagellanSentences, TrackPointFieldsAndTheNumberOfTheOneThatCannotBeRead) {
  TrackPointRecord p;
  bool valid = false;
  ASSERT_EQ(DecodeTrackPoint("PMGNTRK,4530.500,N,00610.250,W,01200,F,103015.60,A,,020724", p, valid), 0);
  EXPECT_TRUE(valid);
  EXPECT_EQ(p.latitude, DegreesToSemicircles(45 + 30.5 / 60));
  EXPECT_EQ(p.longitude, DegreesToSemicircles(-(6 + 10.25 / 60)));
  EXPECT_EQ(p.gpsAltitude, 3658);  // 1200 ft x 3.048 dm, rounded
  const CalendarTime t = GpsTimeToCalendar(p.time);
  EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20240702);
  EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 10 * 3600 + 30 * 60 + 16);  // rounded

  struct Case {
    const char* body;
    int field;
  } const cases[] = {
      {"PMGNTRK,9030.500,N,00610.250,E,01200,M,103015,A,,020724", 1},  // 90 degrees or more
      {"PMGNTRK,4530.500,X,00610.250,E,01200,M,103015,A,,020724", 2},
      {"PMGNTRK,4530.500,N,18010.250,E,01200,M,103015,A,,020724", 3},
      {"PMGNTRK,4530.500,N,00610.250,Q,01200,M,103015,A,,020724", 4},
      {"PMGNTRK,4530.500,N,00610.250,E,12a,M,103015,A,,020724", 5},
      {"PMGNTRK,4530.500,N,00610.250,E,01200,K,103015,A,,020724", 6},
      {"PMGNTRK,4530.500,N,00610.250,E,01200,M,246015,A,,020724", 7},
      {"PMGNTRK,4530.500,N,00610.250,E,01200,M,103015,B,,020724", 8},
      {"PMGNTRK,4530.500,N,00610.250,E,01200,M,103015,A,,023224", 10},
      {"PMGNTRK,4530.500,N,00610.250,E,01200,M,103015,A", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTrackPoint(c.body, p, valid), c.field) << c.body;
  ASSERT_EQ(DecodeTrackPoint("PMGNTRK,4530.500,N,00610.250,E,01200,M,103015,V,,020724", p, valid), 0);
  EXPECT_FALSE(valid);
}

TEST(MagellanSentences, AnUploadedWaypointReadsBackAndItsTextsStayOneField) {
  WaypointRecord w;
  w.identifier = "ANN1";
  w.comment = "ANNECY, LAKE*$";  // a comma or star would add a field or end the sentence
  w.latitude = DegreesToSemicircles(45.9);
  w.longitude = DegreesToSemicircles(-6.15);
  w.altitude = 12000;  // clamped to 9999
  const std::string sentence = WaypointSentence(w);
  EXPECT_EQ(sentence.substr(0, 44), "$PMGNWPL,4554.000,N,00609.000,W,9999,M,ANN1,");
  std::vector<std::string> bodies;
  ASSERT_EQ(Collect(sentence, bodies), 0);
  ASSERT_EQ(bodies.size(), 1u);
  WaypointRecord back;
  ASSERT_TRUE(DecodeWaypoint(bodies[0], back));
  EXPECT_EQ(back.identifier, "ANN1");
  EXPECT_EQ(back.comment, "ANNECY  LAKE");
  EXPECT_EQ(back.latitude, w.latitude);
  EXPECT_EQ(back.longitude, w.longitude);
  EXPECT_EQ(back.altitude, 9999);
}

namespace {

class MagellanLink : public SerialTransferTest {
 protected:
  MagellanLink() : SerialTransferTest(MagellanTransfer, protocol_type::kMagellan, 2) {}
  SerialRun Run(MagellanUnitState& state, int function, std::any data = {}, SimFaults line = {},
                SerialPortOpener* opener = nullptr) {
    MagellanUnitDevice device(state);
    return SerialTransferTest::Run(device, function, std::move(data), line, opener);
  }
};

}  // namespace

TEST_F(MagellanLink, TrackLogWaypointsAndUploadAgainstTheUnit) {
  MagellanUnitState state;
  FillDemoMagellanUnit(state, 700, 12);

  SerialRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 700) << (r.boxes.empty() ? "" : r.boxes[0]);
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points && points->size() == state.track.size());
  for (std::size_t i = 0; i < points->size(); ++i) {
    const TrackPointRecord &got = (*points)[i], &sent = state.track[i];
    ASSERT_EQ(got.time, sent.time) << i;
    ASSERT_EQ(got.flags, sent.flags) << i;
    ASSERT_EQ(got.gpsAltitude, sent.gpsAltitude) << i;
    // Positions travel as thousandths of a minute.
    ASSERT_NEAR(got.latitude, sent.latitude, 1) << i;
    ASSERT_NEAR(got.longitude, sent.longitude, 1) << i;
  }
  EXPECT_EQ(r.description.familyCode, family_code::kMagellan);
  EXPECT_EQ(r.product.back(), "MAGELLAN SporTrak Map");
  EXPECT_EQ(r.status.back(), "700 points received");

  r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 12);
  const Waypoints* waypoints = std::any_cast<Waypoints>(&r.run.data);
  ASSERT_TRUE(waypoints);
  for (std::size_t i = 0; i < waypoints->size(); ++i) {
    EXPECT_EQ((*waypoints)[i].identifier, state.waypoints[i].identifier);
    EXPECT_EQ((*waypoints)[i].comment, state.waypoints[i].comment);
    // Positions travel as thousandths of a minute.
    EXPECT_NEAR(SemicirclesToDegrees((*waypoints)[i].latitude),
                SemicirclesToDegrees(state.waypoints[i].latitude), 1e-5);
  }

  r = Run(state, fn::kWriteWaypoints, std::any(Waypoints(state.waypoints.begin(), state.waypoints.begin() + 5)));
  EXPECT_EQ(r.run.result, 5);
  EXPECT_TRUE(state.uploadEnded);
  ASSERT_EQ(state.received.size(), 5u);
  EXPECT_EQ(state.received[4].identifier, state.waypoints[4].identifier);
}

TEST_F(MagellanLink, OldModelsSilenceAndBrokenSentencesEndWithTheirMessage) {
  struct Case {
    const char* what;
    int model;
    const char* version;
    bool silent;
    const char* box;
  } const cases[] = {
      {"model 24 before 3.14", 24, "3.13", false,
       "Read GPS track log: E200 Model does not support time in track log"},
      {"model 30 up to 2.00", 30, "2.00", false,
       "Read GPS track log: E200 Model does not support date in track log"},
      {"a silent unit", 33, "3.20", true, "Get GPS product data: No valid response from GPS"},
  };
  for (const Case& c : cases) {
    MagellanUnitState state;
    FillDemoMagellanUnit(state, 10, 0);
    state.model = c.model;
    state.version = c.version;
    SimFaults line;
    line.silent = c.silent;
    const SerialRun r = Run(state, fn::kReadTrackLog, {}, line);
    EXPECT_EQ(r.run.result, -1) << c.what;
    ASSERT_EQ(r.boxes.size(), 1u) << c.what;
    EXPECT_EQ(r.boxes[0], c.box);
    EXPECT_TRUE(r.portClosed);
  }
  // A corrupted byte in the track log: a broken sentence or a field that does not read.
  for (std::size_t at : {std::size_t(70), std::size_t(75), std::size_t(200)}) {
    MagellanUnitState state;
    FillDemoMagellanUnit(state, 20, 0);
    SimFaults line;
    line.corruptByteAt = at;
    const SerialRun r = Run(state, fn::kReadTrackLog, {}, line);
    if (r.run.result >= 0) continue;  // the byte fell outside what is read
    ASSERT_EQ(r.boxes.size(), 1u) << at;
    EXPECT_TRUE(r.boxes[0].rfind("Read GPS track log: E20", 0) == 0 ||
                r.boxes[0] == "Get GPS product data: No valid response from GPS")
        << r.boxes[0];
    EXPECT_FALSE(r.run.data.has_value());
  }
}

TEST_F(MagellanLink, APortThatFailsAtAnyStepEndsEachTransferCleanly) {
  const Waypoints upload = {{1, 2, 10, "A1", "ONE", 0, false}, {3, 4, 20, "B2", "TWO", 0, false}};
  for (const int function : {fn::kReadTrackLog, fn::kReadWaypoints, fn::kWriteWaypoints}) {
    const std::any data = function == fn::kWriteWaypoints ? std::any(upload) : std::any();
    MagellanUnitState counted;
    FillDemoMagellanUnit(counted, 30, 3);
    FaultInjectingOpener counting(fOpener, -1);
    ASSERT_GE(Run(counted, function, data, {}, &counting).run.result, 0);
    const int operations = counting.Operations();
    ASSERT_GT(operations, 5);
    for (int failAt = 0; failAt < operations; ++failAt) {
      MagellanUnitState state;
      FillDemoMagellanUnit(state, 30, 3);
      FaultInjectingOpener faulty(fOpener, failAt);
      const SerialRun r = Run(state, function, data, {}, &faulty);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      if (r.run.result >= 0) continue;  // a read after the end failed
      EXPECT_EQ(r.run.completions, 1) << where;
      ASSERT_EQ(r.boxes.size(), 1u) << where;
      EXPECT_TRUE(PortFailureBox(r.boxes[0])) << where << ": " << r.boxes[0];
      if (function != fn::kWriteWaypoints) {
        EXPECT_FALSE(r.run.data.has_value()) << where;
      }
      EXPECT_TRUE(r.portClosed) << where;
    }
  }
}
