// Downloads, waypoint transfers and erases against the simulated Syride instruments on an
// in-memory HID unit: the three memory layouts, the bounded repeats of the HID exchange, the
// SYS-Nav upload that puts the old waypoints back when it fails or is stopped, and every failing
// HID operation ending the transfer cleanly.

#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/access/HidAccess.h"
#include "devtool/access/MemoryHidUnit.h"
#include "devtool/access/Pause.h"
#include "devtool/access/UsbDevice.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/Semicircles.h"
#include "devtool/core/Settings.h"
#include "devtool/protocols/flymaster/TrackList.h"
#include "devtool/protocols/syride/SyrideLink.h"
#include "devtool/protocols/syride/SyrideRoutines.h"
#include "tests/sim/FastLzPack.h"
#include "tests/sim/SyrideSim.h"
#include "tests/sim/TransferRun.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fn = access_function;

namespace {

constexpr std::uint32_t kStart = 1780300800;  // 2026-06-01 08:00:00 UTC [s since 1970]

struct SyrideRun {
  TransferRun run;
  std::vector<std::string> boxes, status, product;
  TrackLogDescription description;
  std::unique_ptr<DeclaredTask> task;
  std::string signedIgc;
  bool deviceClosed = false;
};

Waypoints Demo(int n, const std::string& prefix = "W") {
  Waypoints w;
  for (int i = 0; i < n; ++i) {
    WaypointRecord r;
    r.identifier = prefix + std::to_string(i);
    r.comment = prefix + "POINT " + std::to_string(i);
    r.latitude = DegreesToSemicircles(45 + i * 0.001);
    r.longitude = DegreesToSemicircles(6 + i * 0.001);
    r.altitude = 1000 + i;
    w.push_back(r);
  }
  return w;
}

std::vector<std::string> Comments(const Waypoints& w) {
  std::vector<std::string> c;
  for (const WaypointRecord& r : w)
    c.push_back(r.comment);
  return c;
}

class SyrideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetCommandLineTimeout(2);
    fPrevious = SetHidOpener(&fOpener);
    flymaster::SetTrackChooser([](const std::vector<std::string>&, const std::vector<int>& all) {
      return std::optional<std::vector<int>>(all);
    });
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForIdle());
    SetHidOpener(fPrevious);
    flymaster::SetTrackChooser({});
    SetCommandLineTimeout(0);
  }

  SyrideRun Run(SyrideUnitState& state, int function, std::any data = {}, int failAt = -1) {
    std::shared_ptr<MemoryHidUnit> unit = SyrideHidUnit(state);
    unit->FailFrom(failAt);
    fOpener.SetUnit(unit, state.model);
    fUi->Clear();
    TransferRecorder recorder;
    TransferRequest request;
    request.function = function;
    request.type = protocol_type::kSyride;
    request.owner = &recorder;
    request.data = std::move(data);
    SyrideRun r;
    r.run = RunTransfer(
        [&r](GpsAccessBlock& block) {
          const int result = syride::SyrideTransfer(block);
          r.description = block.description;
          r.task = std::move(block.task);
          r.signedIgc = block.signedIgc;
          return result;
        },
        std::move(request), 30000);
    r.deviceClosed = !unit->HostOpen();
    for (const auto& box : fUi->Boxes())
      r.boxes.push_back(box.caption + ": " + box.text);
    r.status = recorder.Texts(TransferRecorder::Kind::Status);
    r.product = recorder.Texts(TransferRecorder::Kind::Product);
    fOpener.SetUnit(nullptr, 0);
    return r;
  }

  ScopedDriverUi fUi;
  ScopedPauses fPauses;
  MemoryHidOpener fOpener;

 private:
  HidDeviceOpener* fPrevious = nullptr;
};

std::string First(const SyrideRun& r) {
  return r.boxes.empty() ? "" : r.boxes[0];
}

}  // namespace

TEST(SyrideHid, OnlyTheThreeSyrideProductsAreTaken) {
  EXPECT_EQ(SyrideModelOf(0x0483, 0x5753), 0);
  EXPECT_EQ(SyrideModelOf(0x0483, 0x5754), 1);
  EXPECT_EQ(SyrideModelOf(0x0483, 0x5758), 2);
  EXPECT_EQ(SyrideModelOf(0x0483, 0x5700), -1);
  EXPECT_EQ(SyrideModelOf(0x0484, 0x5753), -1);
}

TEST(SyrideHid, AnInvalidAnswerIsAskedForAgainAFewTimesOnly) {
  GpsAccessBlock block(nullptr);
  for (const int invalid : {1, kHidTries - 1, kHidTries, -1}) {
    SCOPED_TRACE(invalid);
    SyrideUnitState state;
    state.invalidFrom = 0;
    state.invalidCount = invalid;  // byte 62 is 0x16
    std::shared_ptr<MemoryHidUnit> unit = SyrideHidUnit(state);
    std::unique_ptr<HidDevice> device = unit->OpenHostEnd();
    std::uint8_t payload[8];
    const int result = HidExchange(block, *device, 0x09, {}, payload);
    const bool answered = invalid >= 0 && invalid < kHidTries;
    EXPECT_EQ(result, answered ? 0 : -1);
    EXPECT_EQ(state.exchanges, answered ? invalid + 1 : kHidTries);
    if (answered) {
      EXPECT_EQ(payload[0], 3);
    }
  }
}

TEST(SyrideHid, AnEvolutionReadStaysInsideItsPagesAndRepeatsEachRequest) {
  GpsAccessBlock block(nullptr);
  SyrideUnitState state;
  state.model = 2;
  std::vector<std::uint8_t> bytes(200);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i);
  state.Write(7 * 512 + 482, bytes);
  std::vector<std::uint8_t> counts;
  state.onCommand = [&](std::uint8_t, int) {};
  std::shared_ptr<MemoryHidUnit> unit = SyrideHidUnit(state);
  unit->SetWriteHandler(
      [inner = SyrideHidUnit(state), &counts](const MemoryHidUnit::Report& r, MemoryHidUnit& self) {
        counts.push_back(r[6]);
        std::unique_ptr<HidDevice> d = inner->OpenHostEnd();
        std::array<std::uint8_t, 64> answer{};
        d->Write(r);
        d->Read(answer, 0);
        self.QueueAnswer(answer);
      });
  std::unique_ptr<HidDevice> device = unit->OpenHostEnd();
  syride::SyrideLink link(block, *device, 2);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(link.Read(7 * 512 + 482, 100, out), syride::LinkEnd::Done);
  EXPECT_EQ(counts, (std::vector<std::uint8_t>{30, 30, 61, 61, 9, 9}));
  EXPECT_EQ(out, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
}

TEST_F(SyrideTest, SysNavV3FlightsAreJoinedAndCarryTheirTask) {
  SyrideUnitState state;  // SYS-Nav V3, firmware 3.20: the new format
  const std::vector<SyrideFix> fixes = DemoSyrideFixes(200);
  AddSyrideFlight(state, kStart, 120, 3,
                  SyrideFlightRecords({fixes.begin(), fixes.begin() + 120}, true));
  AddSyrideFlight(state, kStart + 600, 80, 4,
                  SyrideFlightRecords({fixes.begin() + 120, fixes.end()}, true));
  SetSyrideTask(state, 4, "OPEN", {{460000000, 70000000}, {461000000, 70500000}});
  const SyrideRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 200) << First(r);
  const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
  ASSERT_TRUE(points);
  EXPECT_EQ(points->front().time, kStart - 631065600u);
  EXPECT_EQ((*points)[120].time, kStart + 600 - 631065600u);
  EXPECT_EQ((*points)[150].pressureAltitude, fixes[150].pressure);
  EXPECT_EQ(r.description.familyCode, family_code::kSyride);
  EXPECT_TRUE(r.description.pressureAltitude);
  EXPECT_EQ(r.product.back(), "SYS-Nav V3, SNR 4711, SW 3.20");
  ASSERT_TRUE(r.task);
  EXPECT_EQ(r.task->name, "OPEN");
  EXPECT_EQ(r.task->points.size(), 4u);
  EXPECT_TRUE(r.deviceClosed);
}

TEST_F(SyrideTest, SysNavFlightsFollowTheirSectorChainInEitherRecordFormat) {
  for (const std::uint32_t minor : {20u, 21u}) {
    SCOPED_TRACE(minor);
    SyrideUnitState state;
    state.model = 0;
    state.major = 1;
    state.minor = minor;
    const bool newFormat = minor > 20;
    const std::vector<SyrideFix> fixes = DemoSyrideFixes(4800);  // more than one sector
    AddSyrideFlight(state, kStart, 4800, 2, SyrideFlightRecords(fixes, newFormat));
    const SyrideRun r = Run(state, fn::kReadTrackLog);
    ASSERT_EQ(r.run.result, 4800) << First(r);
    const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
    EXPECT_EQ(points->back().latitude, syride::UnitToSemicircles(fixes.back().latitude));
    EXPECT_EQ(r.description.pressureAltitude, newFormat);
  }
  // A chain that ends early.
  SyrideUnitState cut;
  cut.model = 0;
  AddSyrideFlight(cut, kStart, 4800, 2, SyrideFlightRecords(DemoSyrideFixes(4800), false));
  cut.memory[2 * 65536 + 3] = 255;
  const SyrideRun r = Run(cut, fn::kReadTrackLog);
  EXPECT_EQ(First(r), "Read GPS track log: Flight memory / duration inconsistency");
}

TEST_F(SyrideTest, AnEvolutionFlightIsTheIgcTextOfItsArchive) {
  SyrideUnitState state;
  state.model = 2;
  state.major = 2;
  state.minor = 35;
  std::string igc = "AXSRSYS\r\nHFDTE010626\r\n";
  for (int i = 0; i < 300; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "B08%02d%02d4612%03dN00655%03dEA0123401250\r\n", i / 60,
                  i % 60, i, 999 - i);
    igc += line;
  }
  const std::vector<std::uint8_t> text(igc.begin(), igc.end());
  AddSyrideFlight(state, kStart, 300, 1, SixPackArchive(text, 2, 4096));
  SyrideRun r = Run(state, fn::kReadTrackLog);
  ASSERT_EQ(r.run.result, 300) << First(r);
  EXPECT_EQ(r.signedIgc, igc);

  state.memory[0x304F6000 + 0x130000 + 100] ^= 0xFF;  // a chunk's data
  r = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(First(r), "Read GPS track log: Decompress: Bad chunk checksum");

  state.minor = 34;
  r = Run(state, fn::kReadTrackLog);
  EXPECT_EQ(First(r), "Get GPS product data: Unsupported version");
}

TEST_F(SyrideTest, WaypointsAreReadUpToTheEndEntry) {
  SyrideUnitState state;
  SetSyrideWaypoints(state, Demo(60), 20);  // pages 0 to 2 of the SYS-Nav V3
  SyrideRun r = Run(state, fn::kReadWaypoints);
  ASSERT_EQ(r.run.result, 60) << First(r);
  const Waypoints* read = std::any_cast<Waypoints>(&r.run.data);
  EXPECT_EQ((*read)[59].comment, "WPOINT 59");
  EXPECT_EQ((*read)[59].identifier, "WPOINT");

  // An end entry at the start of the second page: nothing from there on.
  state.Write(0x7401 * 512 + 10, {0xFF});
  r = Run(state, fn::kReadWaypoints);
  EXPECT_EQ(r.run.result, 25);
}

TEST_F(SyrideTest, NewWaypointsAreAppendedBehindTheUnitsOwn) {
  for (const int model : {0, 1, 2}) {
    SCOPED_TRACE(model);
    SyrideUnitState state;
    state.model = model;
    if (model == 2) state.major = 2, state.minor = 40;
    if (model == 0) state.major = 1;
    const std::size_t entrySize = model == 2 ? 52 : 20;
    SetSyrideWaypoints(state, Demo(30, "OLD"), entrySize);
    const SyrideRun r = Run(state, fn::kWriteWaypoints, Demo(20, "NEW"));
    ASSERT_EQ(r.run.result, 20) << First(r);
    EXPECT_EQ(r.status.back(), "20 waypoints added");
    const Waypoints now = SyrideWaypoints(state, entrySize);
    ASSERT_EQ(now.size(), 50u);
    EXPECT_EQ(now[29].comment, model == 2 ? "OLDPOINT 29" : "OLDPOINT ");
    EXPECT_EQ(now[49].comment, model == 2 ? "NEWPOINT 19" : "NEWPOINT ");
    if (model == 2) {
      EXPECT_EQ(state.Byte(1111625 * 512 + 511), 0xFE);
    }
  }
}

TEST_F(SyrideTest, AFullWaypointMemoryTakesNoMore) {
  SyrideUnitState state;
  SetSyrideWaypoints(state, Demo(1024 * 25), 20);
  const SyrideRun r = Run(state, fn::kWriteWaypoints, Demo(1, "NEW"));
  EXPECT_EQ(r.run.result, -1);
  EXPECT_EQ(First(r), "Upload GPS waypoints: Device waypoint memory full");
}

// The SYS-Nav erases its whole waypoint area before it writes: a failure or a stop in the
// middle must leave the unit with its old waypoints, and say so.
TEST_F(SyrideTest, AFailedOrStoppedSysNavUploadPutsTheOldWaypointsBack) {
  const auto unit = [] {
    SyrideUnitState s;
    s.model = 0;
    s.major = 1;
    SetSyrideWaypoints(s, Demo(300, "OLD"), 20);
    return s;
  };
  const std::vector<std::string> old = Comments(Demo(300, "OLD"));
  {  // a glitch of the unit in the middle of the writes
    SyrideUnitState state = unit();
    int erases = 0;
    state.onCommand = [&](std::uint8_t command, int number) {
      if (command == 0x1D && ++erases == 6) state.invalidFrom = number + 20;
    };
    state.invalidCount = kHidTries;
    const SyrideRun r = Run(state, fn::kWriteWaypoints, Demo(50, "NEW"));
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(First(r), "Upload GPS waypoints: Upload failed, the unit's waypoints were restored");
    const Waypoints now = SyrideWaypoints(state, 20);
    ASSERT_EQ(now.size(), 300u);
    for (std::size_t i = 0; i < now.size(); ++i)
      EXPECT_EQ(now[i].comment, old[i].substr(0, 9));
  }
  {  // the user stops it
    SyrideUnitState state = unit();
    int writes = 0;
    state.onCommand = [&](std::uint8_t command, int) {
      if (command == 0x0D && ++writes == 3) AbortGpsAccess();
    };
    const SyrideRun r = Run(state, fn::kWriteWaypoints, Demo(50, "NEW"));
    EXPECT_EQ(r.run.result, -1);
    EXPECT_EQ(SyrideWaypoints(state, 20).size(), 300u);
    EXPECT_EQ(SyrideWaypoints(state, 20)[299].comment, "OLDPOINT ");
    EXPECT_EQ(r.status.back(), "Transfer aborted");
  }
  {  // a unit that stops answering for good: no claim that all is well
    SyrideUnitState state = unit();
    int erases = 0;
    state.onCommand = [&](std::uint8_t command, int number) {
      if (command == 0x1D && ++erases == 1) state.invalidFrom = number;
    };
    state.invalidCount = -1;
    const SyrideRun r = Run(state, fn::kWriteWaypoints, Demo(50, "NEW"));
    EXPECT_EQ(First(r),
              "Upload GPS waypoints: Upload failed, the unit's waypoint memory may be damaged");
  }
}

TEST_F(SyrideTest, EraseEmptiesTheWaypointMemoryOfEachModel) {
  for (const int model : {0, 1, 2}) {
    SCOPED_TRACE(model);
    SyrideUnitState state;
    state.model = model;
    if (model == 2) state.major = 2, state.minor = 40;
    const std::size_t entrySize = model == 2 ? 52 : 20;
    SetSyrideWaypoints(state, Demo(40), entrySize);
    const SyrideRun r = Run(state, fn::kEraseWaypoints);
    EXPECT_EQ(r.run.result, 0) << First(r);
    EXPECT_EQ(r.status.back(), "Erasing waypoints completed");
    EXPECT_TRUE(SyrideWaypoints(state, entrySize).empty());
    if (model == 2) {
      EXPECT_EQ(state.Byte(1111625 * 512 + 508), 0xFE);
    }
  }
}

TEST_F(SyrideTest, NoUnitAndEmptyListsEndWithTheirMessage) {
  // A unit the user may not open: the box says how to cure it.
  class Denied final : public HidDeviceOpener {
   public:
    std::unique_ptr<HidDevice> OpenSyride(int&, int& error) override {
      error = EACCES;
      ++tries;
      return nullptr;
    }
    int tries = 0;
  } denied;
  SetHidOpener(&denied);
  TransferRequest request;
  request.type = protocol_type::kSyride;
  EXPECT_EQ(RunTransfer(syride::SyrideTransfer, request).result, -1);
  SetHidOpener(&fOpener);
  EXPECT_EQ(denied.tries, 2);  // TIMEOUT 2
  ASSERT_EQ(fUi->Boxes().size(), 1u);
  EXPECT_EQ(fUi->Boxes()[0].text, std::string("No valid response from GPS\n") + kUsbPermissionText);

  SyrideUnitState state;
  SyrideRun r = Run(state, fn::kReadTrackLog);  // the list is empty
  EXPECT_EQ(First(r), "Read track list: No tracklogs found");
  r = Run(state, fn::kReadWaypoints);
  EXPECT_EQ(First(r), "Read GPS waypoints: No waypoints found");
}

// Every failing HID operation, at every step, ends the transfer with at most one box, -1,
// nothing handed back and the unit closed.
TEST_F(SyrideTest, AUnitThatFailsAtAnyStepEndsTheTransferCleanly) {
  const auto fill = [](SyrideUnitState& s) {
    s.model = 0;
    s.major = 1;
    AddSyrideFlight(s, kStart, 90, 2, SyrideFlightRecords(DemoSyrideFixes(90), false));
    SetSyrideWaypoints(s, Demo(5, "OLD"), 20);
  };
  for (const int function : {fn::kReadTrackLog, fn::kReadWaypoints, fn::kWriteWaypoints,
                             fn::kEraseWaypoints, fn::kReadFlightList}) {
    const std::any input = function == fn::kWriteWaypoints ? std::any(Demo(3)) : std::any();
    SyrideUnitState counted;
    fill(counted);
    const SyrideRun clean = Run(counted, function, input);
    ASSERT_GE(clean.run.result, 0) << function << First(clean);
    const int operations = counted.exchanges * 2 + 1;
    for (int failAt = 0; failAt < operations; failAt += 7) {
      SyrideUnitState state;
      fill(state);
      const SyrideRun r = Run(state, function, input, failAt);
      const std::string where = std::to_string(function) + " at " + std::to_string(failAt);
      if (r.run.result >= 0) continue;
      EXPECT_EQ(r.run.completions, 1) << where;
      EXPECT_LE(r.boxes.size(), 1u) << where;
      EXPECT_FALSE(r.run.data.has_value()) << where;
      EXPECT_TRUE(r.deviceClosed) << where;
      if (function == fn::kWriteWaypoints && r.boxes.size() == 1 &&
          r.boxes[0].find("restored") != std::string::npos) {
        EXPECT_EQ(SyrideWaypoints(state, 20).size(), 5u) << where;
      }
    }
  }
}
