#include "tests/devtool/garmin/GarminTestSupport.h"

#include "devtool/access/DebugTrace.h"
#include "devtool/access/LibusbDevice.h"

#include <libusb.h>

#include <cerrno>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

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
  EXPECT_EQ(none.boxes,
            std::vector<std::string>{"Connecting to GPS: Could not open USB port\nNo such device"});
  EXPECT_EQ(none.status, (std::vector<std::string>{"Connecting to GPS (3)", "Connecting to GPS (2)",
                                                   "Connecting to GPS (1)"}));
}

// The unit falls silent in the middle of its track log and its pipes wait as long as a real
// unit's would (500 ms a piece on the interrupt pipe, 50 attempts). The user's abort ends the
// download within a slice of the read, with the session restarted and "Transfer aborted".
TEST_F(GarminTest, OverUsbAnAbortOnASilentUnitEndsTheDownloadAtOnce) {
  GarminUnit unit(DemoGarminSetup(1000, 0));
  GarminUnitFaults silent;
  silent.silentAfter = 10;
  AbortAfterCommand abort(unit, kCmdTransferTrackLog, 325);  // mid-slice
  const GarminRun r = RunUsb(unit, fn::kReadTrackLog, {}, silent, -1, 3000);
  const double ms = abort.MillisecondsSince();
  std::printf("USB (in-memory unit): %.1f ms from the abort to the end of the transfer\n", ms);
  EXPECT_EQ(r.run.result, -1);
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  ASSERT_FALSE(r.status.empty());
  EXPECT_EQ(r.status.back(), "Transfer aborted");
  const std::vector<std::vector<std::uint8_t>> written = fUsb->Written();
  EXPECT_EQ(written.back(), EncodeUsbPacket(kUsbProtocolLayer, kUsbStartSession, {}));
  EXPECT_LT(ms, 2000);  // generous: a slice is 50 ms, the unit's silence 25 s
}

namespace {

// A unit that streams full pieces without end (up to a bound the test sets, so that an unbounded
// reader ends too and fails the test rather than hanging it). With announce, the interrupt pipe
// says "data available" and the stream comes on the bulk pipe.
class StreamingUnit final : public UsbDevice {
 public:
  explicit StreamingUnit(bool announce) : fAnnounce(announce) {}
  int ReadInterrupt(std::span<std::uint8_t> buffer, int) override {
    if (!fAnnounce) return Fill(buffer);
    const std::vector<std::uint8_t> p = EncodeUsbPacket(kUsbProtocolLayer, kUsbDataAvailable, {});
    std::copy(p.begin(), p.end(), buffer.begin());
    return static_cast<int>(p.size());
  }
  int ReadBulk(std::span<std::uint8_t> buffer, int) override { return Fill(buffer); }
  int WriteBulk(std::span<const std::uint8_t> bytes, int) override {
    return static_cast<int>(bytes.size());
  }
  int ApiVersion(std::uint32_t& version) override {
    version = 1;
    return 0;
  }
  std::size_t Streamed() const { return fStreamed; }

 private:
  int Fill(std::span<std::uint8_t> buffer) {
    if (fStreamed >= 4 * 1024 * 1024) return 0;
    std::fill(buffer.begin(), buffer.end(), 0);
    buffer[0] = kUsbApplicationLayer;
    fStreamed += buffer.size();
    return static_cast<int>(buffer.size());
  }
  bool fAnnounce;
  std::size_t fStreamed = 0;
};

}  // namespace

// On either pipe, full pieces for ever would hold the worker: the read fails after 16 KiB.
TEST_F(GarminTest, OverUsbAUnitThatStreamsFullPiecesEndsInAReadError) {
  struct Case {
    bool bulk;
    int error;          // of ReadPacket: 1 interrupt read failed, 3 bulk read after the announce
    const char* trace;  // the failure's line in the debug trace
  };
  for (const Case& c : {Case{false, 1, "INT pipe error 3"}, Case{true, 3, "Bulk IN error 3"}}) {
    ClearDebugTrace();
    StreamingUnit device(c.bulk);
    GpsAccessBlock block(nullptr);
    UsbLink link(block, device);
    Packet packet;
    EXPECT_EQ(link.ReadPacket(packet), c.error);
    EXPECT_LE(device.Streamed(), 16u * 1024 + 4096) << c.bulk;
    EXPECT_NE(DebugTraceContents().find(c.trace), std::string::npos) << c.bulk;
  }
}

namespace {

class RefusingUsbOpener final : public UsbDeviceOpener {
 public:
  explicit RefusingUsbOpener(int error) : fError(error) {}
  std::unique_ptr<UsbDevice> Open(std::uint16_t, std::uint16_t, int& error) override {
    error = fError;
    return nullptr;
  }

 private:
  int fError;
};

}  // namespace

// The box keeps "Could not open USB port" and says why on a second line: for a unit the user may
// not open, that a udev rule is needed (and which); otherwise the system's or libusb's text.
TEST_F(GarminTest, OverUsbAUnitThatCannotBeOpenedSaysWhy) {
  SetCommandLineTimeout(1);
  const std::pair<int, std::string> cases[] = {
      {EACCES, "No permission: a udev rule is needed (70-navdrop.rules)"},
      {ENODEV, "No such device"},
  };
  for (const auto& [error, reason] : cases) {
    RefusingUsbOpener refusing(error);
    SetUsbOpener(&refusing);
    const GarminRun r = Run(UsbTransfer, fn::kReadTrackLog, protocol_type::kGarminUsb, {});
    EXPECT_EQ(r.boxes,
              std::vector<std::string>{"Connecting to GPS: Could not open USB port\n" + reason});
  }
  SetUsbOpener(&fUsbOpener);

  const LibusbOpener libusb;
  EXPECT_EQ(libusb.ErrorText(LIBUSB_ERROR_ACCESS), kUsbPermissionText);
  EXPECT_EQ(libusb.ErrorText(LIBUSB_ERROR_BUSY), libusb_strerror(LIBUSB_ERROR_BUSY));
  EXPECT_EQ(libusb.ErrorText(ENODEV), "No such device");
}

// The shipped udev rule grants access to the Garmin USB unit this program opens, and to the
// HID instruments of the families it knows.
TEST(UdevRules, CoverTheUnitsTheToolOpens) {
  std::ifstream in(ODYSSA_DATA "/udev/70-navdrop.rules");
  ASSERT_TRUE(in) << "data/udev/70-navdrop.rules is missing";
  // subsystem, vendor, product of every rule that lets the user at the seat in.
  std::set<std::tuple<std::string, std::string, std::string>> granted;
  const std::regex rule(
      R"re(SUBSYSTEM=="(\w+)".*ATTRS?\{idVendor\}=="([0-9a-f]{4})".*ATTRS?\{idProduct\}=="([0-9a-f]{4})".*TAG\+="uaccess")re");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("#") && std::regex_search(line, m, rule))
      granted.insert({m[1], m[2], m[3]});
  char vendor[8], product[8];
  std::snprintf(vendor, sizeof vendor, "%04x", unsigned{kGarminUsbVendor});
  std::snprintf(product, sizeof product, "%04x", unsigned{kGarminUsbProduct});
  EXPECT_TRUE(granted.count({"usb", vendor, product}));
  for (const char* syride : {"5753", "5754", "5758"})
    EXPECT_TRUE(granted.count({"hidraw", "0483", syride})) << syride;
}
