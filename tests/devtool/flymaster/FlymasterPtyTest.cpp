// Ten-hour flights (36,000 fixes) of each generation over a pseudo-terminal and the real serial
// port code.

#include "tests/devtool/flymaster/FlymasterTestSupport.h"

#include "devtool/core/Semicircles.h"
#include "devtool/protocols/flymaster/FlymasterPoint.h"
#include "devtool/tracklog/IgcFile.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

using namespace flymaster;
namespace fn = access_function;

namespace {

constexpr int kTenHours = 36000;

class FlymasterPty : public FlymasterTest {
 protected:
  void SetUp() override {
    FlymasterTest::SetUp();
    CommandLineTracks({0});
  }
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// GPSBabel's igc reader reads the instrument's file with the same fixes. A missing GPSBabel
// fails (scripts/bootstrap installs it).
void ExpectGpsBabelReadsTheSameFixes(const std::string& file, const TrackPoints& points) {
  ASSERT_EQ(std::system("gpsbabel -V > /dev/null 2>&1"), 0)
      << "gpsbabel is not installed (scripts/bootstrap installs it)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string igc = dir.filePath("flight.igc").toStdString();
  const std::string csv = dir.filePath("flight.csv").toStdString();
  {
    std::ofstream out(igc, std::ios::binary);
    out << file;
  }
  const std::string command =
      "gpsbabel -t -i igc -f " + igc + " -x track,merge -o unicsv,utc=0 -F " + csv + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream rows(ReadText(csv));
  std::string row;
  std::getline(rows, row);  // the column names
  const std::regex numbers(R"(^[0-9]+,(-?[0-9.]+),(-?[0-9.]+),)");
  std::vector<std::pair<double, double>> read;
  while (std::getline(rows, row)) {
    std::smatch m;
    if (std::regex_search(row, m, numbers)) read.emplace_back(std::stod(m[1]), std::stod(m[2]));
  }
  ASSERT_EQ(read.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_NEAR(read[i].first, SemicirclesToDegrees(points[i].latitude), 1e-5) << i;
    ASSERT_NEAR(read[i].second, SemicirclesToDegrees(points[i].longitude), 1e-5) << i;
  }
}

}  // namespace

// Each generation's flight over the pseudo-terminal; the signed file of generation 2 read back
// by GPSBabel's igc reader.
TEST_F(FlymasterPty, ATenHourFlightOfEachGenerationComesDownWhole) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  for (int generation = 0; generation <= 2; ++generation) {
    SCOPED_TRACE(generation);
    const FlymasterUnitSetup setup = DemoFlymasterSetup(generation, {kTenHours});
    FlymasterDevice device(setup);
    const auto start = std::chrono::steady_clock::now();
    const FlymasterRun r = RunPty(pty, device, fn::kReadTrackLog, generation ? 1 : 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("generation %d: %d fixes in %.2f s\n", generation, r.run.result, seconds);
    ASSERT_EQ(r.run.result, kTenHours) << FirstBox(r);
    const TrackPoints& points = *Records<TrackPoints>(r);
    const std::vector<FlymasterFix>& fixes = setup.flights[0].fixes;
    for (std::size_t i = 0; i < fixes.size(); i += 97) {
      EXPECT_EQ(points[i].time, kInstrumentEpoch + fixes[i].time) << i;
      EXPECT_EQ(points[i].latitude, ToSemicircles(fixes[i].latitude)) << i;
      EXPECT_EQ(points[i].longitude, ToSemicircles(-fixes[i].longitude)) << i;
    }
    // Written as our own IGC file, the log passes our security check.
    IgcWriteInput in;
    in.points = points;
    in.origin = r.description.origin;
    in.sign = true;
    in.productDescription = r.description.productDescription;
    std::string ours;
    ASSERT_GT(WriteIgcText(in, ours), 0);
    EXPECT_EQ(CheckIgcSecurity(ours), IgcSecurityResult::Passed);
    if (generation == 2) {
      ASSERT_FALSE(r.signedIgc.empty());
      IgcParseResult parsed;
      ASSERT_EQ(ParseIgcText(r.signedIgc, parsed), kTenHours) << parsed.error;
      EXPECT_EQ(parsed.manufacturer, "XFI");
      ExpectGpsBabelReadsTheSameFixes(r.signedIgc, points);
    }
  }
}

// At the simulator's paced 57600 baud: the download time against the line's byte time. Run by
// hand (about a minute a generation): build/test/tests/devtool/flymaster/devtool_flymaster_tests
// --gtest_also_run_disabled_tests --gtest_filter='*Paced*'
TEST_F(FlymasterPty, DISABLED_PacedTenHourDownloadKeepsUpWithTheLine) {
  PseudoTerminal pty;
  if (!pty.Valid()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  for (int generation = 0; generation <= 2; ++generation) {
    const FlymasterUnitSetup setup = DemoFlymasterSetup(generation, {kTenHours});
    FlymasterDevice device(setup);
    SimFaults line;
    line.pacingBaud = 57600;
    const auto start = std::chrono::steady_clock::now();
    const FlymasterRun r =
        RunPty(pty, device, fn::kReadTrackLog, generation ? 1 : 0, {}, line, 600000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.run.result, kTenHours) << FirstBox(r);
    // The bytes the instrument sent for the flight, at 10 bits a byte.
    std::size_t bytes = 0;
    if (generation == 0) {
      for (const auto& b : FlymasterBlocks(setup.flights[0], 4711))
        bytes += b.size();
    } else if (generation == 1) {
      bytes = FlymasterPagedMemory(setup.flights[0]).size() + 8;
    } else {
      bytes = FlymasterSignedMemory(setup.flights[0], setup).size();
    }
    const double lineSeconds = bytes * 10.0 / 57600;
    std::printf("generation %d: %zu bytes, line %.2f s, download %.2f s, ratio %.3f\n", generation,
                bytes, lineSeconds, seconds, seconds / lineSeconds);
  }
}
