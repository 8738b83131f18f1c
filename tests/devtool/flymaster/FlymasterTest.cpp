// Whole Flymaster transfers against the simulated instrument on an in-memory line: the three
// flight downloads, the firmware rule, joined flights, waypoints both ways, pilot data and
// power-off.

#include "tests/devtool/flymaster/FlymasterTestSupport.h"

#include "devtool/core/Notify.h"
#include "devtool/core/Semicircles.h"
#include "devtool/protocols/SentenceText.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"
#include "devtool/protocols/flymaster/PilotData.h"

#include <cmath>

using namespace flymaster;
namespace fn = access_function;

namespace {

// The instrument answers at once; the waits for its answers pass five times faster.
class Flymaster : public FlymasterTest {
 protected:
  FastClock fClock{5};
};

bool Sent(const FlymasterRun& r, const std::string& prefix) {
  for (const std::string& s : r.requests)
    if (s.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TEST_F(Flymaster, EachGenerationDownloadsTheSelectedFlight) {
  for (int generation = 0; generation <= 2; ++generation) {
    SCOPED_TRACE(generation);
    const FlymasterUnitSetup setup = DemoFlymasterSetup(generation, {50, 700});
    FlymasterDevice device(setup);
    CommandLineTracks({1});
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, generation == 0 ? 0 : 1);
    ASSERT_EQ(r.run.result, 700) << FirstBox(r);
    const TrackPoints& points = *Records<TrackPoints>(r);
    const std::vector<FlymasterFix>& fixes = setup.flights[1].fixes;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
      const FlymasterFix& f = fixes[i];
      const TrackPointRecord& p = points[i];
      ASSERT_EQ(p.time, kInstrumentEpoch + f.time) << i;
      EXPECT_EQ(p.latitude, ToSemicircles(f.latitude)) << i;
      EXPECT_EQ(p.longitude, ToSemicircles(-f.longitude)) << i;  // west positive turned
      if (generation < 2) {
        EXPECT_EQ(p.gpsAltitude, f.altitude * 10) << i;
        EXPECT_EQ(p.pressureAltitude, PressureAltitude(f.pressure)) << i;
      } else {
        EXPECT_EQ(p.gpsAltitude, f.valid ? f.altitude * 10 : 0) << i;
        EXPECT_NEAR(p.pressureAltitude, PressureAltitude(f.pressure), 1) << i;
      }
      EXPECT_EQ(p.flags & kPointNewSegment, i == 0 ? kPointNewSegment : 0) << i;
    }
    EXPECT_TRUE(r.description.utc);
    EXPECT_TRUE(r.description.pressureAltitude);
    EXPECT_EQ(r.description.origin, kOriginDownload);
    EXPECT_EQ(r.description.familyCode, 8);
    EXPECT_EQ(r.description.makerName, "Flymaster");
    EXPECT_TRUE(r.portClosed);
    if (generation == 0) {
      EXPECT_EQ(r.description.productDescription, "Flymaster F1, V1.23, S/N 4711");
      EXPECT_EQ(r.description.displayName, "Flymaster: 4711");
      EXPECT_TRUE(Sent(r, "$PBRSNP,*21"));
    } else {
      EXPECT_EQ(r.product.back(), "Flymaster " + setup.model + "  SN4711  SW" + setup.firmware);
    }
    // The declared task: generation 1 hands it with the log, generation 2 puts it into the file.
    if (generation == 1) {
      ASSERT_TRUE(r.task);
      ASSERT_EQ(r.task->points.size(), 5u);
      EXPECT_EQ(r.task->points[0].name, "TAKEOFF");
      EXPECT_EQ(r.task->points[2].name, "Turn Brienz");
      EXPECT_EQ(r.task->points[2].longitude, ToSemicircles(8 * 60000 + 50000));  // sign as sent
      EXPECT_EQ(r.task->points[4].name, "LANDING");
    } else {
      EXPECT_FALSE(r.task);
    }
    EXPECT_EQ(r.signedIgc.empty(), generation != 2);
    if (generation == 2) {
      EXPECT_EQ(r.signedIgc.rfind("AXFI004711\r\nHFDTEDATE:140723\r\n", 0), 0u) << r.signedIgc;
      EXPECT_NE(r.signedIgc.find("HFPLTPILOTINCHARGE:Anna Pilot\r\n"), std::string::npos);
      EXPECT_NE(r.signedIgc.find("HFFTYFRTYPE:Flymaster,NAVSD,B302\r\n"), std::string::npos);
      EXPECT_NE(
          r.signedIgc.find("C0000000N00000000WTAKEOFF\r\nC4631000N00820000ESTARTStart Niesen"),
          std::string::npos);
      EXPECT_NE(r.signedIgc.find("TURNTurn Brienz\r\nC4640000N00758000EFINISHGoal Thun\r\n"
                                 "C0000000N00000000WLANDING\r\n"),
                std::string::npos);
      EXPECT_NE(r.signedIgc.find("\r\nGC0C7CED5"), std::string::npos);
    }
  }
}

TEST_F(Flymaster, FirmwareDecidesTheDownloadAndIsComparedAsANumber) {
  struct Case {
    std::string model, firmware;
    const char* sentenceEnd;  // of the download request; null: the instrument is refused
  } const cases[] = {
      {"GpsSD", "1.03n", nullptr}, {"GpsSD", "1.04", ",2"},      {"GpsSD", "2.01z", ",2"},
      {"GpsSD", "2.02", ",4"},     {"GpsSD", "10.0", ",4"},  // as text it would sort before "2.02"
      {"Tracker", "2.10", ",4"},   {"Unknown", "2.10", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " " + c.firmware);
    FlymasterUnitSetup setup = DemoFlymasterSetup(2, {20});
    setup.model = c.model;
    setup.firmware = c.firmware;
    FlymasterDevice device(setup);
    CommandLineTracks({0});
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, 1);
    if (!c.sentenceEnd) {
      EXPECT_EQ(r.run.result, -1);
      EXPECT_EQ(FirstBox(r), "Get GPS product data: No valid response from GPS");
      continue;
    }
    bool found = false;
    for (const std::string& s : r.requests)
      found =
          found || (s.rfind("$PFMDNL,230714", 0) == 0 && s.substr(s.size() - 2) == c.sentenceEnd);
    EXPECT_TRUE(found);
  }
}

TEST_F(Flymaster, SelectedFlightsAreJoinedInTimeOrderOrRefusedAcrossALongGap) {
  for (int generation = 0; generation <= 1; ++generation) {
    SCOPED_TRACE(generation);
    FlymasterUnitSetup setup = DemoFlymasterSetup(generation, {30, 40, 50});
    {
      FlymasterDevice device(setup);
      CommandLineTracks({2, 0});
      const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, generation ? 1 : 0);
      ASSERT_EQ(r.run.result, 80) << FirstBox(r);
      const TrackPoints& points = *Records<TrackPoints>(r);
      int segments = 0;
      for (std::size_t i = 0; i < points.size(); ++i) {
        segments += points[i].flags & kPointNewSegment ? 1 : 0;
        if (i) {
          EXPECT_LT(points[i - 1].time, points[i].time) << i;
        }
      }
      EXPECT_EQ(segments, 1);
    }
    // 4000 s between the end of flight 0 and the start of flight 1.
    for (FlymasterFix& f : setup.flights[1].fixes)
      f.time += 3400;
    FlymasterDevice device(setup);
    CommandLineTracks({0, 1});
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, generation ? 1 : 0);
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(FirstBox(r), "Read GPS track log: Time gap between tracks greater than 3600 s");
    EXPECT_FALSE(r.run.data.has_value());
  }
}

TEST_F(Flymaster, TheOldProtocolTurnsTheInstrumentOffOnlyWhenAsked) {
  for (const bool powerOff : {false, true}) {
    FlymasterDevice device(DemoFlymasterSetup(0, {10}));
    CommandLineTracks({0}, powerOff);
    const FlymasterRun r = RunMemory(device, fn::kReadTrackLog, 0);
    ASSERT_EQ(r.run.result, 10) << FirstBox(r);
    EXPECT_EQ(device.PoweredOff(), powerOff);
  }
}

TEST_F(Flymaster, TheFlightListIsHandedBack) {
  FlymasterDevice device(DemoFlymasterSetup(1, {10, 20, 30}));
  const FlymasterRun r = RunMemory(device, fn::kReadFlightList, 1);
  ASSERT_EQ(r.run.result, 3) << FirstBox(r);
  const auto& list = *Records<std::vector<FlightListEntry>>(r);
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[1].duration, 19u);
  EXPECT_EQ(list[0].start, CalendarToGpsTime(MakeCalendarTime(2023, 7, 14, 10, 0, 0)));
  std::string text;
  EXPECT_EQ(BuildFlightListText(list, false, text), 3);
  EXPECT_EQ(text,
            "Flightlist:\n2023.07.14,10:00:00,0:00:09\n2023.07.14,10:10:10,0:00:19\n"
            "2023.07.14,10:20:30,0:00:29\n");
}

TEST_F(Flymaster, WaypointsGoBothWaysAndUserTextCannotAddAField) {
  FlymasterUnitSetup setup = DemoFlymasterSetup(2, {10}, 4);
  // The menus ask with sub-parameter 0: current instruments and the B1 NAV both answer.
  for (const int generation : {0, 2}) {
    setup.generation = generation;
    FlymasterDevice device(setup);
    const FlymasterRun r = RunMemory(device, fn::kReadWaypoints, 0);
    ASSERT_EQ(r.run.result, 4) << FirstBox(r);
    const Waypoints& got = *Records<Waypoints>(r);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].identifier, setup.waypoints[i].identifier);
      EXPECT_EQ(got[i].comment, setup.waypoints[i].comment);
      EXPECT_EQ(got[i].altitude, setup.waypoints[i].altitude);
      EXPECT_EQ(got[i].airport, setup.waypoints[i].airport);
      EXPECT_NEAR(SemicirclesToDegrees(got[i].latitude),
                  SemicirclesToDegrees(setup.waypoints[i].latitude), 1e-5);
      EXPECT_NEAR(SemicirclesToDegrees(got[i].longitude),
                  SemicirclesToDegrees(setup.waypoints[i].longitude), 1e-5);
    }
  }
  const Waypoints sent = {
      {DegreesToSemicircles(46.5), DegreesToSemicircles(-8.25), 12000, "HIGH", "High, Peak*1", 0,
       false},
      {DegreesToSemicircles(-33.75), DegreesToSemicircles(151.2), -5, "LOW", "Low\r\n$PFMOFF", 0,
       true},
  };
  setup.generation = 2;
  for (const std::string firmware : {"2.03", "1.14"}) {
    setup.firmware = firmware;
    FlymasterDevice device(setup);
    const FlymasterRun r = RunMemory(device, fn::kWriteWaypoints, 1, sent);
    ASSERT_EQ(r.run.result, 2) << FirstBox(r);
    const Waypoints stored = device.Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].altitude, 9999);
    EXPECT_EQ(stored[1].altitude, 0);
    EXPECT_EQ(stored[0].comment, "High  Peak 1    ");  // one field, padded to 16
    EXPECT_EQ(stored[1].comment, "Low   PFMOFF    ");
    EXPECT_FALSE(stored[0].airport);
    EXPECT_TRUE(stored[1].airport);
    EXPECT_NEAR(SemicirclesToDegrees(stored[1].latitude), -33.75, 1e-5);
    EXPECT_NEAR(SemicirclesToDegrees(stored[0].longitude), -8.25, 1e-5);
    EXPECT_FALSE(device.PoweredOff());
    EXPECT_EQ(r.requests[1].rfind("$PFMWPR,4630.000,N,00815.000,W,,High  Peak 1    ,9999*", 0), 0u)
        << r.requests[1];
  }
}

TEST_F(Flymaster, PilotDataGoesToTheInstrumentThatKnowsTheCommand) {
  PilotData names;
  names.pilot = "Doe, Jane*";
  names.competitionNumber = "42";
  names.gliderBrand = "Brand$";
  names.gliderModel = "Model\nX";
  PilotData alarm;
  alarm.mode = PilotDataMode::AltitudeAlarm;
  alarm.altitude = 1800;
  const PilotData ids = UserNameData("A Very Long Pilot Name", 17, -1);
  struct Case {
    int generation;
    PilotData data;
    std::string expected;  // the sentence, or the box
  } const cases[] = {
      {2, names, "$PFMPLT,Doe  Jane ,42,Brand ,Model X,*"},
      {2, alarm, "$PFMALT,1800,*0b"},
      {0, ids, "$PFMIDS,17,,A Very Long Pi*"},
      {2, ids, "Set pilot data: Command available for B1 NAV only"},
      {0, names, "Set pilot data: Command not available for B1 NAV"},
      {0, alarm, "Set altitude alarm: Command not available for B1 NAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FlymasterDevice device(DemoFlymasterSetup(c.generation, {5}));
    const FlymasterRun r = RunMemory(device, fn::kWritePilotData, 0, c.data);
    if (c.expected[0] != '$') {
      EXPECT_EQ(r.run.result, -1);
      EXPECT_EQ(FirstBox(r), c.expected);
      continue;
    }
    ASSERT_EQ(r.run.result, 0) << FirstBox(r);
    EXPECT_EQ(r.status.back(), "Data sent");
    ASSERT_FALSE(r.requests.empty());
    EXPECT_EQ(r.requests.back().rfind(c.expected, 0), 0u) << r.requests.back();
    std::vector<std::string_view> fields;
    EXPECT_GT(SplitChecksummedSentence(r.requests.back(), fields, 10), 0);
  }
  // Nothing answers: no product data.
  FlymasterDevice silent(DemoFlymasterSetup(2, {5}), {0});
  const FlymasterRun r = RunMemory(silent, fn::kWritePilotData, 0, names);
  EXPECT_EQ(FirstBox(r), "Set Flymaster data: Could not get product data");
}
