#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/protocols/garmin/TrackPointCodec.h"
#include "devtool/protocols/garmin/TrackUpload.h"

#include <algorithm>

using namespace garmin;
namespace fn = access_function;

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The unit with the protocol array of a D100 waypoint, A300 track unit.
GarminUnitSetup OldUnit() {
  GarminUnitSetup s;
  s.protocols = {{'P', 0}, {'L', 1}, {'A', 10}, {'A', 100}, {'D', 100}, {'A', 300}, {'D', 300}};
  s.waypointType = 100;
  s.trackProtocol = 300;
  s.trackPointType = 300;
  return s;
}

}  // namespace

TEST_F(GarminTest, ATrackLogDownloadKeepsEveryPointAndStartsItWithASegment) {
  GarminUnitSetup setup = DemoGarminSetup(12, 0);
  for (auto& p : setup.track)
    p.flags = 0;
  setup.track[7].flags = kPointNewSegment;
  setup.track[3].time = 1000000;  // an old unit's rolled-over week number
  GarminUnit unit(setup);

  const GarminRun r = RunSerial(unit, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 12) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(r.boxes.empty());
  const TrackPoints* points = Records<TrackPoints>(r);
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const TrackPointRecord& sent = setup.track[i];
    const TrackPointRecord& got = (*points)[i];
    EXPECT_EQ(got.flags, i == 0 || i == 7 ? kPointNewSegment : 0) << i;
    EXPECT_EQ(got.time, i == 3 ? 1000000 + kWeekRollover : sent.time) << i;
    EXPECT_EQ(got.latitude, sent.latitude) << i;
    EXPECT_EQ(got.longitude, sent.longitude) << i;
    EXPECT_EQ(got.gpsAltitude, sent.gpsAltitude) << i;
  }
  EXPECT_TRUE(r.description.utc);
  EXPECT_FALSE(r.description.pressureAltitude);
  EXPECT_EQ(r.description.origin, kOriginDownload);
  EXPECT_EQ(r.description.familyCode, 1);
  EXPECT_EQ(r.description.makerName, "Garmin");
  EXPECT_EQ(r.description.productDescription, setup.description);
  EXPECT_EQ(r.description.displayName, "Garmin: " + setup.description);
  EXPECT_EQ(r.product.back(), setup.description);
  // 13 records: the track header and 12 points; every fifth record is reported.
  EXPECT_TRUE(Contains(r.notes, "Progress 5/13"));
  EXPECT_TRUE(Contains(r.notes, "Progress 10/13"));
  EXPECT_EQ(r.status.back().rfind("12 track positions read (", 0), 0u) << r.status.back();
  EXPECT_TRUE(r.portClosed);
  EXPECT_EQ(unit.Commands(), std::vector<std::uint16_t>{kCmdTransferTrackLog});
  EXPECT_FALSE(unit.PoweredOff());

  // Every packet of the unit was acknowledged, in order, and nothing else was sent.
  std::vector<std::uint16_t> acknowledged;
  for (const Packet& p : fSerialDevice->HostPackets())
    if (p.id == kPidAck) acknowledged.push_back(p.data[0]);
  std::vector<std::uint16_t> expected = {kPidProductData, kPidProtocolArray, kPidRecords,
                                         kPidTrackHeader};
  expected.insert(expected.end(), 12, kPidTrackPoint);
  expected.push_back(kPidTransferComplete);
  EXPECT_EQ(acknowledged, expected);
}

TEST_F(GarminTest, UnitsThatAcknowledgeTheRequestOrSendExtraPacketsAreAccepted) {
  for (const bool ack : {true, false}) {
    GarminUnitSetup setup = DemoGarminSetup(3, 0);
    setup.ackProductRequest = ack;
    setup.extProductData = ack ? 0 : 2;
    GarminUnit unit(setup);
    const GarminRun r = RunSerial(unit, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, 3) << ack << (r.boxes.empty() ? "" : r.boxes[0]);
  }
}

// The product request rounds are half the connection tries, but at least one: with TIMEOUT 1
// the unit is still asked (and answers), and a silent one is asked exactly once.
TEST_F(GarminTest, TheProductRequestRoundsAreHalfTheTriesAndAtLeastOne) {
  FastClock clock(25);
  struct Case {
    int timeout;
    bool answers;
    std::vector<std::string> rounds;  // the "Requesting product info (%)" texts
  };
  const Case cases[] = {
      {1, true, {"Requesting product info (1)"}},
      {1, false, {"Requesting product info (1)"}},
      {5, false, {"Requesting product info (2)", "Requesting product info (1)"}},
  };
  for (const Case& c : cases) {
    SetCommandLineTimeout(c.timeout);
    GarminUnit unit(DemoGarminSetup(3, 0));
    GarminUnitFaults faults;
    if (!c.answers) faults.silentAfter = 0;
    const GarminRun r = RunSerial(unit, fn::kReadTrackLog, {}, faults);
    std::vector<std::string> rounds;
    for (const std::string& text : r.status)
      if (text.starts_with("Requesting product info")) rounds.push_back(text);
    EXPECT_EQ(rounds, c.rounds) << c.timeout << c.answers;
    EXPECT_EQ(r.run.result, c.answers ? 3 : -1) << c.timeout;
    const std::vector<std::string> boxes =
        c.answers ? std::vector<std::string>{}
                  : std::vector<std::string>{"Get GPS product data: No valid response from GPS"};
    EXPECT_EQ(r.boxes, boxes) << c.timeout;
  }
}

TEST_F(GarminTest, UnitsWithoutProtocolArrayGetTheirTypesFromTheTable) {
  FastClock clock(25);  // the 5 s wait for the protocol array
  struct Case {
    std::uint16_t product;
    std::int16_t version;
    std::uint16_t waypointType;  // what the unit really sends
    bool airport;                // the symbol is read (16-bit symbols only)
    const char* box;
  };
  const Case cases[] = {
      {29, 399, 101, false, nullptr},
      {29, 400, 102, true, nullptr},
      {8, 100, 100, false, "Requesting GPS product data: GPS product ID not supported"},
  };
  for (const Case& c : cases) {
    GarminUnitSetup setup = DemoGarminSetup(0, 3);
    setup.protocols.clear();
    setup.productId = c.product;
    setup.softwareVersion = c.version;
    setup.waypointType = c.waypointType;
    GarminUnit unit(setup);
    const GarminRun r = RunSerial(unit, fn::kReadWaypoints);
    if (c.box) {
      EXPECT_EQ(r.run.result, -1);
      EXPECT_EQ(r.boxes, std::vector<std::string>{c.box});
      continue;
    }
    ASSERT_EQ(r.run.result, 3) << c.version << (r.boxes.empty() ? "" : r.boxes[0]);
    const Waypoints* got = Records<Waypoints>(r);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ((*got)[0].identifier, "WP0001");
    EXPECT_EQ((*got)[0].airport, c.airport) << c.version;  // waypoint 0 is an airport
  }
}

TEST_F(GarminTest, UnitsTheLinkCannotServeAreRefusedBeforeAnyDownload) {
  struct Case {
    std::vector<std::pair<char, std::uint16_t>> protocols;
    const char* box;
  };
  const Case cases[] = {
      {{{'L', 2}, {'A', 11}, {'A', 100}, {'D', 150}},
       "Read GPS product data: E180 Unsupported link protocol"},
      {{{'L', 1}, {'A', 10}, {'A', 100}, {'D', 105}, {'A', 301}, {'D', 301}},
       "Read GPS product data: E183 Unsupported waypoint data type"},
      {{{'L', 1}, {'A', 10}, {'A', 301}, {'D', 310}, {'D', 305}},
       "Read GPS product data: E185 Unsupported track log data type"},
  };
  for (const Case& c : cases) {
    GarminUnitSetup setup = DemoGarminSetup(3, 3);
    setup.protocols = c.protocols;
    GarminUnit unit(setup);
    const GarminRun r = RunSerial(unit, fn::kReadTrackLog);
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(r.boxes, std::vector<std::string>{c.box});
    EXPECT_TRUE(unit.Commands().empty()) << c.box;
    EXPECT_TRUE(r.portClosed);
  }
  // A unit without a track log protocol is refused when its track log is asked for.
  GarminUnitSetup setup = DemoGarminSetup(0, 0);
  setup.protocols = {{'L', 1}, {'A', 10}, {'A', 100}, {'D', 108}};
  GarminUnit unit(setup);
  EXPECT_EQ(RunSerial(unit, fn::kReadTrackLog).boxes,
            std::vector<std::string>{"Read GPS track log: E212 No track log protocol defined"});
}

TEST_F(GarminTest, APacketWithAWrongChecksumIsDroppedAndTheWaitGoesOn) {
  FastClock clock(25);
  GarminUnit unit(DemoGarminSetup(4, 0));
  // Packet 4 of the unit is its records packet (the acknowledgement of the product request,
  // product data, protocol array, the acknowledgement of the command, records).
  GarminUnitFaults resent;
  resent.badChecksumPacket = 4;
  const GarminRun ok = RunSerial(unit, fn::kReadTrackLog, {}, resent);
  EXPECT_EQ(ok.run.result, 4);
  EXPECT_TRUE(ok.boxes.empty());

  GarminUnitFaults lost = resent;
  lost.resend = false;
  const GarminRun r = RunSerial(unit, fn::kReadTrackLog, {}, lost);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_EQ(r.boxes, std::vector<std::string>{
                         "Read GPS track log: E202 Timeout while waiting for record count packet"});
  // The unit is told to leave its transfer.
  EXPECT_EQ(unit.Commands().back(), kCmdAbortTransfer);
}

TEST_F(GarminTest, WaypointsComeDownAndGoUpInTheUnitsType) {
  GarminUnitSetup setup = DemoGarminSetup(0, 7);
  GarminUnit unit(setup);
  const GarminRun down = RunSerial(unit, fn::kReadWaypoints);
  ASSERT_EQ(down.run.result, 7);
  const Waypoints* got = Records<Waypoints>(down);
  ASSERT_NE(got, nullptr);
  Waypoints expected = setup.waypoints;
  for (auto& w : expected)
    w.comment = "TURNPOINT " + w.comment.substr(10);  // upper case already
  EXPECT_EQ(*got, expected);
  EXPECT_TRUE(Contains(down.status, "Waypoint 5 of 7 received"));

  // Up to a D100 unit: identifiers are cleaned to six characters.
  GarminUnit old(OldUnit());
  SetGarminOptions({false, false, true, false});  // interactive, power off after upload
  Waypoints upload = {{10, 20, 300, "ab_c", "Hut & Lake", 0, false},
                      {-10, -20, 0, "TP2", "", 0, true}};
  const GarminRun up = RunSerial(old, fn::kWriteWaypoints, upload);
  ASSERT_EQ(up.run.result, 2) << (up.boxes.empty() ? "" : up.boxes[0]);
  ASSERT_EQ(old.Uploads().size(), 1u);
  const GarminUpload u = old.Uploads()[0];
  EXPECT_EQ(u.command, kCmdTransferWaypoints);
  EXPECT_EQ(u.records, 2);
  ASSERT_EQ(u.waypoints.size(), 2u);
  EXPECT_EQ(u.waypoints[0].identifier, "AB C");
  EXPECT_EQ(u.waypoints[0].comment, "HUT - LAKE");
  EXPECT_EQ(u.waypoints[1].latitude, -10);
  EXPECT_TRUE(Contains(up.notes, "Sent wpt 2/2"));
  EXPECT_TRUE(old.PoweredOff());
}

TEST_F(GarminTest, WaypointsAndAirspacesGoUpAsTrackLogs) {
  const Waypoints route = {{1, 2, 0, "START", "", 0, false},
                           {3, 4, 0, "TP1", "", 0, false},
                           {5, 6, 0, "GOAL", "", 0, false}};
  struct Case {
    std::uint16_t protocol;
    int records;
    bool header;
  };
  for (const Case& c : {Case{300, 3, false}, Case{301, 4, true}, Case{302, 4, true}}) {
    GarminUnitSetup setup = OldUnit();
    setup.protocols = {{'L', 1}, {'A', 10}, {'A', c.protocol}, {'D', 300}};
    if (c.protocol != 300) setup.protocols.insert(setup.protocols.begin() + 3, {'D', 310});
    setup.trackProtocol = c.protocol;
    GarminUnit unit(setup);
    const GarminRun r = RunSerial(unit, fn::kSendWaypointsAsTrack, route);
    ASSERT_EQ(r.run.result, 3) << c.protocol << (r.boxes.empty() ? "" : r.boxes[0]);
    ASSERT_EQ(unit.Uploads().size(), 1u);
    const GarminUpload u = unit.Uploads()[0];
    EXPECT_EQ(u.command, kCmdTransferTrackLog);
    EXPECT_EQ(u.records, c.records) << c.protocol;
    EXPECT_EQ(u.header, c.header) << c.protocol;
    EXPECT_EQ(u.trackName, c.header ? "START" : "");
    EXPECT_EQ(u.points,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(u.pointData[0].size(), c.protocol == 300 ? 13u : c.protocol == 301 ? 21u : 25u);
  }

  // Three airspaces, the second without points: two track logs, then the skipped one is named.
  GarminUnit unit(DemoGarminSetup(0, 0));
  AirspaceTracks airspaces = {{"CTR ONE", route}, {"EMPTY", {}}, {"CTR THREE", route}};
  const GarminRun r = RunSerial(unit, fn::kUploadAirspaces, airspaces);
  EXPECT_EQ(r.run.result, 2);
  ASSERT_EQ(unit.Uploads().size(), 2u);
  const std::vector<GarminUpload> uploads = unit.Uploads();
  EXPECT_EQ(uploads[0].trackName, "CTR ONE");
  EXPECT_EQ(uploads[1].trackName, "CTR THREE");
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Upload CTR: No points for CTR 2 sent"});
  EXPECT_TRUE(Contains(r.status, "CTR 3: Point 3 of 3 sent"));
}

TEST_F(GarminTest, AStopDuringTheDownloadEndsItAndTheUnitsTransfer) {
  GarminUnit unit(DemoGarminSetup(40, 0));
  // Polls: one per product request round, one per capability wait, then one per point.
  const GarminRun r = RunSerial(unit, fn::kReadTrackLog, {}, {}, {}, nullptr, 12);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(r.status.back(), "Transfer aborted");
  EXPECT_EQ(unit.Commands().back(), kCmdAbortTransfer);
  EXPECT_FALSE(r.run.data.has_value());
}

TEST_F(GarminTest, InCompetitionModeTheWaypointsAreCheckedBeforeTheTrackLog) {
  GarminUnit unit(DemoGarminSetup(3, 4));
  std::vector<std::string> checked;
  std::pair<int, int> published{-5, -5};
  CompetitionCheck check;
  check.active = [] { return true; };
  check.check = [&](GpsAccessBlock& block, std::string_view text, double lat, double) {
    checked.emplace_back(text);
    EXPECT_NEAR(lat, 0.82, 0.01);
    if (text.rfind("WP0003", 0) == 0) block.selection[0] = 42;
  };
  check.publish = [&](int comp, int civl) { published = {comp, civl}; };
  SetCompetitionCheck(check);
  const GarminRun r = RunSerial(unit, fn::kReadTrackLog);
  EXPECT_EQ(r.run.result, 3);
  EXPECT_EQ(unit.Commands(),
            (std::vector<std::uint16_t>{kCmdTransferWaypoints, kCmdTransferTrackLog}));
  ASSERT_EQ(checked.size(), 4u);
  EXPECT_EQ(checked[0], "WP0001 TURNPOINT 1");
  EXPECT_EQ(published, std::make_pair(42, -1));
}
