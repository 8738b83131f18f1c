#pragma once
// Splitting a track log into flights before it is saved: a pause longer than the track gap time,
// or a point that starts a new segment, begins a new part, and the user picks the parts to keep.

#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/TrackLog.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One part of a log: its points are [first, first + count).
struct TrackPart {
  int first = 0;
  int count = 0;
};

constexpr int kMaxTrackParts = 100;

// The parts of a log, in the log's order. Walking from the second point with a reference time t
// (the first point's time): a point later than t starts a part when it is more than gapSeconds
// after t or has the new-segment flag; every point later than t becomes the new t, points not
// later than t change nothing. At most kMaxTrackParts parts, the last one holding the rest.
// An empty log gives no part.
std::vector<TrackPart> FindTrackParts(std::span<const TrackPointRecord> points,
                                      std::uint32_t gapSeconds);

// The "Split Log" dialog: offers one line per part and gives the lines chosen.
class ISplitLogChooser {
 public:
  virtual ~ISplitLogChooser() = default;
  // lines: one per part, the latest part first, the first line preselected. Gives the indices of
  // the chosen lines, or nothing when the user cancelled.
  virtual std::optional<std::vector<int>> ChooseParts(const std::string& caption,
                                                      const std::vector<std::string>& lines) = 0;
};

struct SplitOptions {
  std::uint32_t gapSeconds = 1200;  // the track gap time [s]
  bool noSplit = false;             // the command line asked never to split (NOSPLIT)
  bool unattended = false;          // a run without a window (WIN 0): nobody can choose
  std::string portName;             // for the dialog's caption
  std::string makerName;            // for the dialog's caption; may be empty
};

// The dialog's caption: "Split track (<port>, <maker>)", or "Split track (<port>)" without a maker.
std::string SplitLogCaption(const SplitOptions& options);
// A part's line: "DD-MM-YYYY   hh:mm:ss   h:mm:ss" with the date and time of its first point and
// its duration (last point's time minus first point's, 0 when the times run backwards).
std::string SplitLogLine(std::span<const TrackPointRecord> points, const TrackPart& part);

// Splits points in place and gives the number of points kept:
// - fewer than 2 points, noSplit, or a single part: everything is kept;
// - several parts in an unattended run: everything is kept and *note (when given) tells why;
// - otherwise the chooser decides; the chosen parts are moved together in time order. Cancel (or
//   a choice of no valid line) gives 0 and leaves points unchanged.
int SplitTrackLog(TrackPoints& points, const SplitOptions& options, ISplitLogChooser& chooser,
                  std::string* note = nullptr);

// A working copy of log for a writer, split as above. Gives the number of points in copy (0 when
// the split was cancelled) or -1 when memory ran out. log is never changed.
int CopyTrackLogForSaving(const TrackLog& log, const SplitOptions& options,
                          ISplitLogChooser& chooser, TrackPoints& copy,
                          std::string* note = nullptr);
