// A recorded track log download of an MLR unit played back byte for byte: what the program
// sends must be what the unit expects, and the track log it keeps the file committed beside the
// transcript (tests/sim/transcripts).

#include "devtool/access/AccessTypes.h"
#include "devtool/files/PltFile.h"
#include "devtool/protocols/mlr/MlrRoutines.h"
#include "tests/devtool/SerialTransferTest.h"
#include "tests/sim/MlrSim.h"
#include "tests/sim/ScriptedDevice.h"
#include "tests/support/FileTestSupport.h"

#include <fstream>

namespace {

std::string TranscriptPath(const char* extension) {
  return std::string(ODYSSA_SIM_DIR) + "/transcripts/mlr-sp24-track" + extension;
}

class MlrTranscript : public SerialTransferTest {
 protected:
  MlrTranscript() : SerialTransferTest(mlr::MlrTransfer, protocol_type::kMlr) {}

  // The track log as an OziExplorer file written at a fixed moment.
  static std::string PltOf(const SerialRun& r) {
    const TrackPoints* points = std::any_cast<TrackPoints>(&r.run.data);
    if (!points) return {};
    CalendarTime fixed;
    fixed.year = 2026;
    fixed.month = 6;
    fixed.day = 1;
    return BuildPltTrackText(*points, fixed);
  }
};

}  // namespace

TEST_F(MlrTranscript, TheRecordedDownloadGivesTheFileBesideIt) {
  std::vector<TranscriptStep> steps;
  ASSERT_TRUE(ParseTranscript(ReadBytes(TranscriptPath(".txt")), steps));
  ScriptedDevice device(steps);
  SimFaults line;
  line.answerDelayMs = 30;  // a unit starts its frames after the host has switched its speed
  const SerialRun r = Run(device, access_function::kReadTrackLog, {}, line);
  ASSERT_EQ(r.run.result, 40) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  EXPECT_EQ(PltOf(r), ReadBytes(TranscriptPath(".plt")));
}

// Records the transcript and its track file anew from the simulator (run by hand after a
// deliberate change of the conversation).
TEST_F(MlrTranscript, DISABLED_Record) {
  MlrUnitState state;
  FillDemoMlrUnit(state, 40, 0);
  state.startDelayMs = 30;
  MlrUnitDevice device(state);
  RecordingDevice recording(device);
  const SerialRun r = Run(recording, access_function::kReadTrackLog);
  ASSERT_EQ(r.run.result, 40);
  std::ofstream(TranscriptPath(".txt"), std::ios::binary)
      << "# MLR unit SP24, software 2.72: a track log of 40 points in two frames at 38400 baud,\n"
         "# recorded from tests/sim/MlrSim by MlrTranscript.DISABLED_Record\n"
      << recording.Text();
  std::ofstream(TranscriptPath(".plt"), std::ios::binary) << PltOf(r);
}
