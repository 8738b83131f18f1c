/*
 * Tests for splitting a track log into parts. FindTrackParts starts a new part at a time gap over
 * the given limit or at a point flagged as a new segment. SplitTrackLog lists the parts to a
 * chooser latest first and keeps the chosen points in time order, and CopyTrackLogForSaving does
 * the same on a copy of a log. PointsAt numbers each point by its latitude so the tests can tell
 * which points survived.
 */
#include "devtool/tracklog/TrackSplit.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// 2021-07-04 09:05:03
constexpr GpsTime kBase = 994323903;

// Times are kBase plus each offset, and each point's latitude is its index in the result.
TrackPoints PointsAt(std::initializer_list<GpsTime> offsets) {
  TrackPoints points;
  for (GpsTime t : offsets) {
    TrackPointRecord p;
    p.time = kBase + t;
    p.latitude = static_cast<std::int32_t>(points.size());  // tells the points apart
    points.push_back(p);
  }
  return points;
}

std::vector<int> Starts(const std::vector<TrackPart>& parts) {
  std::vector<int> starts;
  for (const TrackPart& p : parts)
    starts.push_back(p.first);
  return starts;
}

// Counts its calls, stores the caption and lines it was shown, and returns the preset answer; the
// default empty answer plays Cancel.
class ScriptedChooser : public ISplitLogChooser {
 public:
  explicit ScriptedChooser(std::optional<std::vector<int>> answer = std::nullopt)
      : fAnswer(std::move(answer)) {}
  std::optional<std::vector<int>> ChooseParts(const std::string& caption,
                                              const std::vector<std::string>& lines) override {
    ++calls;
    this->caption = caption;
    this->lines = lines;
    return fAnswer;
  }
  int calls = 0;
  std::string caption;
  std::vector<std::string> lines;

 private:
  std::optional<std::vector<int>> fAnswer;
};

}  // namespace

TEST(FindTrackParts, GapsAndSegmentFlagsStartParts) {
  struct Case {
    const char* name;
    TrackPoints points;
    std::vector<int> flagged;  // indices with the new-segment flag
    std::vector<int> starts;
  };
  // Limit 1200: a step of 1200 s is no gap, but 1201 s is. In "gap after a step back" the jump to
  // 2000 starts part 1, and 3300 is 1300 after the highest time 2000, so it starts part 3. Flags
  // on a point no later than the highest time, or on the first point, start nothing.
  const Case cases[] = {
      {"1200 s is no gap", PointsAt({0, 1200}), {}, {0}},
      {"1201 s is a gap", PointsAt({0, 1201}), {}, {0, 1}},
      // The gap counts from the highest time seen, not from a point that went back.
      {"time going back", PointsAt({0, 100, 50, 1300}), {}, {0}},
      {"gap after a step back", PointsAt({0, 2000, 1000, 3300}), {}, {0, 1, 3}},
      {"segment flag", PointsAt({0, 10, 20}), {1}, {0, 1}},
      {"flag on a point that is not later", PointsAt({0, 100, 100, 50}), {2, 3}, {0}},
      {"flag on the first point", PointsAt({0, 10}), {0}, {0}},
  };
  // Case is taken by value, so the flag loop changes a copy of the const table.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    for (int i : c.flagged)
      c.points[i].flags |= kPointNewSegment;
    EXPECT_EQ(Starts(FindTrackParts(c.points, 1200)), c.starts);
  }
  EXPECT_TRUE(FindTrackParts({}, 1200).empty());
}

TEST(FindTrackParts, AtMostOneHundredPartsTheLastHoldingTheRest) {
  TrackPoints points;
  // 150 flights of three points each, 5000 s apart. The cap of 100 parts leaves the last part with
  // flights 99 to 149: 51 × 3 = 153 points.
  for (GpsTime flight = 0; flight < 150; ++flight)
    for (GpsTime t : {0u, 10u, 20u})
      points.push_back(PointsAt({flight * 5000 + t})[0]);
  const std::vector<TrackPart> parts = FindTrackParts(points, 1200);
  ASSERT_EQ(parts.size(), 100u);
  EXPECT_EQ(parts[98].first, 98 * 3);
  EXPECT_EQ(parts[98].count, 3);
  EXPECT_EQ(parts[99].first, 99 * 3);
  EXPECT_EQ(parts[99].count, 51 * 3);
}

TEST(SplitTrackLog, OffersThePartsLatestFirstAndKeepsTheChosenInTimeOrder) {
  // Three flights: 0..3723 s (1:02:03), then 10000..10010 s, then one point at 20000 s.
  TrackPoints points = PointsAt({0, 1200, 2400, 3600, 3723, 10000, 10010, 20000});
  ScriptedChooser chooser(std::vector<int>{2, 0});  // the earliest and the latest
  SplitOptions options;
  options.portName = "COM1";
  options.makerName = "Garmin";
  EXPECT_EQ(SplitTrackLog(points, options, chooser), 6);
  EXPECT_EQ(chooser.calls, 1);
  EXPECT_EQ(chooser.caption, "Split track (COM1, Garmin)");
  // The parts are listed latest first, so chooser answer 2 is the earliest part and 0 the latest.
  // Start times: 09:05:03 + 10000 s = 11:51:43, and + 20000 s = 14:38:23. The durations run from
  // the first to the last point: 3723 s is 1:02:03.
  EXPECT_EQ(chooser.lines, (std::vector<std::string>{"04-07-2021   14:38:23   0:00:00",
                                                     "04-07-2021   11:51:43   0:00:10",
                                                     "04-07-2021   09:05:03   1:02:03"}));
  ASSERT_EQ(points.size(), 6u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(points[i].latitude, i);
  // 5 points from the first flight and the single latest point, latitude 7, are kept in time
  // order.
  EXPECT_EQ(points[5].latitude, 7);
}

TEST(SplitTrackLog, CancelKeepsNothingAndLeavesThePointsAlone) {
  TrackPoints points = PointsAt({0, 5000});
  ScriptedChooser cancel;
  SplitOptions options;
  options.portName = "USB";
  EXPECT_EQ(SplitTrackLog(points, options, cancel), 0);
  // With no maker name, the caption holds the port name alone.
  EXPECT_EQ(cancel.caption, "Split track (USB)");
  EXPECT_EQ(points.size(), 2u);
}

TEST(SplitTrackLog, WholeLogWithoutAskingWhenThereIsNothingToChooseOrNobodyToAsk) {
  struct Case {
    const char* name;
    TrackPoints points;
    bool noSplit, unattended;
    bool note;
  };
  const Case cases[] = {
      {"one point", PointsAt({0}), false, false, false},
      {"one part", PointsAt({0, 1200, 2400}), false, false, false},
      {"NOSPLIT", PointsAt({0, 5000}), true, false, false},
      {"NOSPLIT unattended", PointsAt({0, 5000}), true, true, false},
      {"unattended", PointsAt({0, 5000, 10000}), false, true, true},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedChooser chooser(std::vector<int>{0});
    SplitOptions options;
    options.noSplit = c.noSplit;
    options.unattended = c.unattended;
    std::string note;
    const std::size_t n = c.points.size();
    EXPECT_EQ(SplitTrackLog(c.points, options, chooser, &note), static_cast<int>(n));
    EXPECT_EQ(c.points.size(), n);
    EXPECT_EQ(chooser.calls, 0);
    // Only the unattended case without NOSPLIT writes the note; its points 5000 s apart make 3
    // parts.
    EXPECT_EQ(note, c.note ? "Track log has 3 parts, all kept (no window to choose)" : "");
  }
}

TEST(SplitTrackLog, DurationOfAPartWhoseTimesRunBackIsZero) {
  const TrackPoints points = PointsAt({100, 300, 50});
  // The start time is the first point's, 09:05:03 + 100 s. The last point (50) is earlier than the
  // first (100), so the duration shows as zero.
  EXPECT_EQ(SplitLogLine(points, {0, 3}), "04-07-2021   09:06:43   0:00:00");
}

TEST(CopyTrackLogForSaving, SplitsACopyAndNeverTheLog) {
  TrackLog log;
  log.points = PointsAt({0, 5000, 5010});
  ScriptedChooser latest(std::vector<int>{0});
  TrackPoints copy;
  // Parts are [0] and [1, 2]. Answer 0 picks the latest part, so the copy holds points 1 and 2
  // while the log keeps all 3.
  EXPECT_EQ(CopyTrackLogForSaving(log, SplitOptions{}, latest, copy), 2);
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0].latitude, 1);
  EXPECT_EQ(log.points.size(), 3u);

  ScriptedChooser cancel;
  // Cancel returns 0 and empties the copy, which held two points before.
  EXPECT_EQ(CopyTrackLogForSaving(log, SplitOptions{}, cancel, copy), 0);
  EXPECT_TRUE(copy.empty());
}
