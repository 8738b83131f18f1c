#include "devtool/commands/TrackLogSteps.h"
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"
#include "devtool/core/TransferContext.h"

#include <gtest/gtest.h>

namespace {

constexpr GpsTime kBase = 994323903;

TrackPoints TwoFlights() {
  TrackPoints points(4);
  const GpsTime times[] = {0, 10, 5000, 5010};
  for (int i = 0; i < 4; ++i)
    points[i].time = kBase + times[i];
  return points;
}

class LatestPart : public ISplitLogChooser {
 public:
  std::optional<std::vector<int>> ChooseParts(const std::string& caption,
                                              const std::vector<std::string>&) override {
    captions.push_back(caption);
    return std::vector<int>{0};
  }
  std::vector<std::string> captions;
};

class TrackLogStepsTest : public testing::Test {
 protected:
  void Install(WindowState state, bool noSplit = false) {
    auto command = std::make_unique<BatchCommand>();
    command->windowState = state;
    command->noSplit = noSplit;
    SetBatchCommand(std::move(command));
  }
  void TearDown() override {
    SetBatchCommand(nullptr);
    ReplaceCurrentTrackLog(TrackLog{});
  }
  ScopedDriverUi ui;
  TransferRecorder status;
  LatestPart chooser;
  TrackLogSettings settings;
};

}  // namespace

TEST_F(TrackLogStepsTest, TheSplitDialogNeverOpensInARunWithoutAWindow) {
  struct Case {
    const char* name;
    std::optional<WindowState> state;
    bool noSplit;
    int kept;
    bool asked;
    const char* note;
  };
  const Case cases[] = {
      {"interactive", std::nullopt, false, 2, true, nullptr},
      {"WIN 2", WindowState::Normal, false, 2, true, nullptr},
      {"WIN 0", WindowState::Hidden, false, 4, false,
       "Track log has 2 parts, all kept (no window to choose)"},
      {"WIN 0 NOSPLIT", WindowState::Hidden, true, 4, false, nullptr},
      {"WIN 2 NOSPLIT", WindowState::Normal, true, 4, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.state)
      Install(*c.state, c.noSplit);
    else
      SetBatchCommand(nullptr);
    chooser.captions.clear();
    TransferRecorder lines;
    TrackPoints points = TwoFlights();
    EXPECT_EQ(SplitTrackLogForRun(points, settings, "COM3", "", chooser, &lines), c.kept);
    EXPECT_EQ(chooser.captions.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(lines.Texts(TransferRecorder::Kind::Status),
              c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
}

TEST_F(TrackLogStepsTest, WorkingCopyForSavingUsesTheGapTimeAndTheLogsMaker) {
  TrackLog log;
  log.points = TwoFlights();
  log.description.makerName = "Flytec";
  ReplaceCurrentTrackLog(std::move(log));
  TrackPoints copy;
  EXPECT_EQ(CopyCurrentTrackLogForSaving(copy, settings, "COM3", chooser, &status), 2);
  EXPECT_EQ(chooser.captions, std::vector<std::string>{"Split track (COM3, Flytec)"});
  EXPECT_EQ(CurrentTrackLog().points.size(), 4u);

  settings.trackGapTime = 5000;  // the pause of 4990 s is no gap any more
  EXPECT_EQ(CopyCurrentTrackLogForSaving(copy, settings, "COM3", chooser, &status), 4);
}

namespace {
int DropAll(std::span<TrackPointRecord>) {
  return 0;
}
int DropFirst(std::span<TrackPointRecord> points) {
  for (std::size_t i = 1; i < points.size(); ++i)
    points[i - 1] = points[i];
  return static_cast<int>(points.size()) - 1;
}
}  // namespace

TEST_F(TrackLogStepsTest, FilterResultsAreReportedAndAnEmptiedLogIsKept) {
  settings.downloadFilter = true;
  TrackPoints points = TwoFlights();
  EXPECT_EQ(FilterDownloadedTrackLog(points, settings, DropFirst, &status), 1);
  EXPECT_EQ(points.size(), 3u);

  points = TwoFlights();
  EXPECT_EQ(FilterDownloadedTrackLog(points, settings, DropAll, &status), 0);
  EXPECT_EQ(points.size(), 4u);
  const std::string kept = "Filter(s) would remove all 4 points, log kept unfiltered";
  EXPECT_EQ(status.Texts(TransferRecorder::Kind::Status), std::vector<std::string>{kept});

  const std::vector<RecordingDriverUi::Box> boxes = ui->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, BoxKind::Information);
  EXPECT_EQ(boxes[0].caption, "Analyze track");
  EXPECT_EQ(boxes[0].text, "1 points removed by filter(s)");
  EXPECT_EQ(boxes[1].text, kept);

  // Without a window the boxes stay away; the status line still tells.
  Install(WindowState::Hidden);
  ui->Clear();
  points = TwoFlights();
  FilterDownloadedTrackLog(points, settings, DropAll, &status);
  EXPECT_TRUE(ui->Boxes().empty());
  EXPECT_EQ(status.Texts(TransferRecorder::Kind::Status).size(), 2u);
}
