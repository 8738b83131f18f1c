// Recorded conversations with a Flymaster instrument of each download generation, played back
// byte for byte: each must still give the IGC file committed beside it (tests/sim/transcripts).

#include "tests/devtool/flymaster/FlymasterTestSupport.h"

#include "devtool/tracklog/IgcFile.h"
#include "tests/sim/ScriptedDevice.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fn = access_function;

namespace {

std::string TranscriptPath(int generation, const char* extension) {
  return std::string(ODYSSA_SIM_DIR) + "/transcripts/flymaster-generation" +
         std::to_string(generation) + extension;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FlymasterTranscript : public FlymasterTest {
 protected:
  void SetUp() override {
    FlymasterTest::SetUp();
    CommandLineTracks({0});
  }

  // The IGC file a run gives: the instrument's own (generation 2) or ours, written at a fixed
  // moment so that it can be compared.
  static std::string IgcOf(const FlymasterRun& r) {
    if (!r.signedIgc.empty()) return r.signedIgc;
    const TrackPoints* points = Records<TrackPoints>(r);
    if (!points) return {};
    IgcWriteInput in;
    in.points = *points;
    in.origin = r.description.origin;
    in.sign = true;
    in.productDescription = r.description.productDescription;
    in.downloadTime = MakeCalendarTime(2024, 1, 2, 3, 4, 5);
    in.version = 100;
    std::string text;
    WriteIgcText(in, text);
    return text;
  }

  FastClock fClock{5};
};

}  // namespace

TEST_F(FlymasterTranscript, EachGenerationsRecordedConversationGivesItsIgcFile) {
  for (int generation = 0; generation <= 2; ++generation) {
    SCOPED_TRACE(generation);
    std::vector<TranscriptStep> steps;
    int line = 0;
    ASSERT_TRUE(ParseTranscript(ReadFile(TranscriptPath(generation, ".txt")), steps, &line))
        << "line " << line;
    ScriptedDevice device(std::move(steps));
    const FlymasterRun r = RunOn(device, fn::kReadTrackLog, generation ? 1 : 0);
    ASSERT_EQ(r.run.result, 30) << FirstBox(r);
    EXPECT_TRUE(device.Finished());
    EXPECT_EQ(device.Unexpected(), 0u);
    EXPECT_EQ(IgcOf(r), ReadFile(TranscriptPath(generation, ".igc")));
  }
}

// Records the transcripts and their IGC files anew from the simulator (run by hand after a
// deliberate change of the conversation).
TEST_F(FlymasterTranscript, DISABLED_Record) {
  for (int generation = 0; generation <= 2; ++generation) {
    FlymasterDevice device(DemoFlymasterSetup(generation, {30}, 0));
    RecordingDevice recording(device);
    const FlymasterRun r = RunOn(recording, fn::kReadTrackLog, generation ? 1 : 0);
    ASSERT_EQ(r.run.result, 30) << FirstBox(r);
    std::ofstream(TranscriptPath(generation, ".txt"), std::ios::binary)
        << "# Flymaster download generation " << generation << " ("
        << DemoFlymasterSetup(generation, {}).model << ", firmware "
        << DemoFlymasterSetup(generation, {}).firmware
        << "), recorded from tests/sim/FlymasterSim by FlymasterTranscript.DISABLED_Record\n"
        << recording.Text();
    std::ofstream(TranscriptPath(generation, ".igc"), std::ios::binary) << IgcOf(r);
  }
}
