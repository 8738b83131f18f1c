#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/access/DebugTrace.h"

using namespace garmin;
namespace fn = access_function;

TEST_F(GarminTest, OverUsbTheTrackLogComesOnTheBulkPipeAfterTheUnitAnnouncesIt) {
  GarminUnitSetup setup = DemoGarminSetup(250, 0);
  GarminUnit unit(setup);
  const GarminRun r = RunUsb(unit, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 250) << (r.boxes.empty() ? "" : r.boxes[0]);
  const TrackPoints* points = Records<TrackPoints>(r);
  ASSERT_NE(points, nullptr);
  EXPECT_EQ((*points)[0].flags, kPointNewSegment);
  EXPECT_EQ((*points)[249].latitude, setup.track[249].latitude);
  EXPECT_EQ((*points)[249].time, setup.track[249].time);
  EXPECT_EQ(r.description.displayName, "Garmin USB: 12345");
  EXPECT_EQ(r.description.familyCode, 1);
  EXPECT_EQ(r.notes, (std::vector<std::string>{"Progress 101/251", "Progress 201/251"}));
  EXPECT_EQ(r.status.back(), "250 track positions read");
  EXPECT_TRUE(r.portClosed);
  const std::string trace = DebugTraceContents();
  EXPECT_NE(trace.find("Unit ID = 12345"), std::string::npos);
  EXPECT_NE(trace.find("Bulk IN pipe:"), std::string::npos);
  EXPECT_NE(trace.find("Interrupt IN pipe:"), std::string::npos);
}

TEST_F(GarminTest, OverUsbWaypointsComeDownAndGoUpWithoutAcknowledgements) {
  GarminUnitSetup setup = DemoGarminSetup(0, 6);
  GarminUnit unit(setup);
  const GarminRun down = RunUsb(unit, fn::kReadWaypoints);
  ASSERT_EQ(down.run.result, 6) << (down.boxes.empty() ? "" : down.boxes[0]);
  const Waypoints* got = Records<Waypoints>(down);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, setup.waypoints);

  SetGarminOptions({true, true, false, false});  // PWROFF on the command line
  const GarminRun up = RunUsb(unit, fn::kWriteWaypoints, setup.waypoints);
  ASSERT_EQ(up.run.result, 6);
  ASSERT_EQ(unit.Uploads().size(), 1u);
  EXPECT_EQ(unit.Uploads()[0].waypoints, setup.waypoints);
  EXPECT_EQ(up.status.back(), "Transfer completed");
  EXPECT_TRUE(unit.PoweredOff());
}

TEST_F(GarminTest, OverUsbAConnectionThatCannotBeMadeEndsWithItsCode) {
  FastClock clock(25);
  // No protocol array: USB has no fallback table; the read after the product data fails.
  GarminUnitSetup noArray = DemoGarminSetup(3, 0);
  noArray.protocols.clear();
  GarminUnit old(noArray);
  EXPECT_EQ(RunUsb(old, fn::kReadTrackLog, {}, {}, -1, 1).boxes,
            std::vector<std::string>{"Read GPS product data: E115 Packet read error"});

  GarminUnitSetup l002 = DemoGarminSetup(3, 0);
  l002.protocols = {{'L', 2}, {'A', 11}, {'A', 100}, {'D', 150}};
  GarminUnit other(l002);
  EXPECT_EQ(RunUsb(other, fn::kReadTrackLog).boxes,
            std::vector<std::string>{"Read GPS product data: E180 Unsupported link protocol"});

  // No unit plugged in: the tries count down, then the open fails.
  SetCommandLineTimeout(3);
  fUsbOpener.Remove(kGarminUsbVendor, kGarminUsbProduct);
  const GarminRun none = Run(UsbTransfer, fn::kReadTrackLog, protocol_type::kGarminUsb, {});
  EXPECT_EQ(none.boxes, std::vector<std::string>{"Connecting to GPS: Could not open USB port"});
  EXPECT_EQ(none.status, (std::vector<std::string>{"Connecting to GPS (3)", "Connecting to GPS (2)",
                                                   "Connecting to GPS (1)"}));
}
