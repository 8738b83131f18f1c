// The transcripts of tests/sim/transcripts played to the program byte for byte: what it sends
// must be exactly what the instrument expects, and what it keeps is the expected file beside
// the transcript.

#include "tests/devtool/brauniger/BraunigerTestSupport.h"

#include "devtool/airspace/OpenAirFile.h"
#include "tests/sim/ScriptedDevice.h"

#include <fstream>
#include <sstream>

namespace {

std::string Transcript(const std::string& name) {
  std::ifstream in(std::string(ODYSSA_TRANSCRIPTS) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST_F(BraunigerTest, TheCurrentFlightOfACompeoWithoutTrackListIsTheExpectedIgcFile) {
  FastClock clock(25);
  std::vector<TranscriptStep> steps;
  ASSERT_TRUE(ParseTranscript(Transcript("brauniger-compeo-flight.txt"), steps));
  ScriptedDevice device(steps);
  const BraunigerRun r = Run(device, access_function::kReadTrackLog);
  ASSERT_EQ(r.run.result, 1) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
  const TrackLog* log = Records<TrackLog>(r);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->signedIgc, Transcript("brauniger-compeo-flight.igc"));
  EXPECT_EQ(log->points.size(), 12u);
  EXPECT_EQ(r.description.displayName, "Compeo: 77001");
}

TEST_F(BraunigerTest, AnAirspaceOfAPointACircleAndAnArcGoesOutAsTheTranscriptHasIt) {
  FastClock clock(25);
  std::vector<TranscriptStep> steps;
  ASSERT_TRUE(ParseTranscript(Transcript("brauniger-compeo-ctr.txt"), steps));
  ScriptedDevice device(steps);
  Airspaces list;
  std::string error;
  ASSERT_EQ(ParseOpenAirText("AC C\nAN Lake CTR\nAL GND\nDP 46:30 N 7:30 E\nV X=46:30 N 7:30 E\n"
                             "DC 3\nV X=46:30 N 7:30 E\nDB 46:33 N 7:30 E, 46:30 N 7:34 E\n",
                             list, error),
            1)
      << error;
  const BraunigerRun r = Run(device, access_function::kUploadAirspaces, list);
  EXPECT_EQ(r.run.result, 1) << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_TRUE(device.Finished());
  EXPECT_EQ(device.Unexpected(), 0u);
}
