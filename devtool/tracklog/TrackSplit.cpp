/*
 * Finds the flights of a log, formats one dialog line per flight, asks an ISplitLogChooser which
 * flights to keep, and compacts the chosen points in place. CopyTrackLogForSaving runs the split
 * on a copy, so the current log stays whole. Both report a memory failure, a cancel and the kept
 * count through one int.
 */
#include "devtool/tracklog/TrackSplit.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

std::vector<TrackPart> FindTrackParts(std::span<const TrackPointRecord> points,
                                      std::uint32_t gapSeconds) {
  std::vector<TrackPart> parts;
  const int n = static_cast<int>(points.size());
  if (n == 0) return parts;
  std::vector<int> starts{0};
  GpsTime t = points[0].time;
  // The loop stops once kMaxTrackParts starts are found, so the last part runs to the end of the
  // log even across later gaps.
  for (int i = 1; i < n && static_cast<int>(starts.size()) < kMaxTrackParts; ++i) {
    const TrackPointRecord& p = points[i];
    if (p.time <= t) continue;  // a time going back neither splits nor moves the reference
    // With a gap of 1200, the times 0, 600, 2000 start a part at 2000 because 1400 > 1200. The
    // times 0, 600, 1700 do not, because 1100 is not over the gap.
    if (p.time - t > gapSeconds || (p.flags & kPointNewSegment)) starts.push_back(i);
    t = p.time;
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // Each part ends where the next one starts, and the last part ends at n.
    const int end = k + 1 < starts.size() ? starts[k + 1] : n;
    parts.push_back({starts[k], end - starts[k]});
  }
  return parts;
}

std::string SplitLogCaption(const SplitOptions& options) {
  if (options.makerName.empty()) return "Split track (" + options.portName + ")";
  return "Split track (" + options.portName + ", " + options.makerName + ")";
}

std::string SplitLogLine(std::span<const TrackPointRecord> points, const TrackPart& part) {
  const TrackPointRecord& first = points[part.first];
  const TrackPointRecord& last = points[part.first + part.count - 1];
  const CalendarTime c = GpsTimeToCalendar(first.time);
  // Widened to 64 bits before subtracting, so a backwards pair gives a negative difference that is
  // clamped to 0. For example, 3725 s prints as "1:02:05".
  const std::int64_t duration =
      std::max<std::int64_t>(0, std::int64_t{last.time} - std::int64_t{first.time});
  char line[80];
  std::snprintf(line, sizeof line, "%02d-%02d-%02d   %02d:%02d:%02d   %d:%02d:%02d", c.day, c.month,
                c.year, c.hour, c.minute, c.second, static_cast<int>(duration / 3600),
                static_cast<int>(duration / 60 % 60), static_cast<int>(duration % 60));
  return line;
}

int SplitTrackLog(TrackPoints& points, const SplitOptions& options, ISplitLogChooser& chooser,
                  std::string* note) {
  const int n = static_cast<int>(points.size());
  // Returning n means every point is kept and points is untouched.
  if (n < 2 || options.noSplit) return n;
  const std::vector<TrackPart> parts = FindTrackParts(points, options.gapSeconds);
  if (parts.size() <= 1) return n;
  if (options.unattended) {
    if (note) {
      char text[100];
      std::snprintf(text, sizeof text, "Track log has %d parts, all kept (no window to choose)",
                    static_cast<int>(parts.size()));
      *note = text;
    }
    return n;
  }

  // Lines run from the latest part to the earliest.
  const int partCount = static_cast<int>(parts.size());
  std::vector<std::string> lines;
  lines.reserve(parts.size());
  for (int k = partCount - 1; k >= 0; --k)
    lines.push_back(SplitLogLine(points, parts[k]));
  const std::optional<std::vector<int>> chosen =
      chooser.ChooseParts(SplitLogCaption(options), lines);
  if (!chosen) return 0;

  std::vector<bool> keep(parts.size(), false);
  // Out-of-range indices are ignored, and duplicates only set the same flag again.
  for (int line : *chosen)
    if (line >= 0 && line < partCount) keep[partCount - 1 - line] = true;
  // Move the chosen parts together, earliest first.
  int kept = 0;
  for (int k = 0; k < partCount; ++k) {
    if (!keep[k]) continue;
    // kept never exceeds parts[k].first, because each earlier kept part fills at most its own
    // room, so the destination never lies past the source.
    if (parts[k].first != kept)  // moving towards the front: a forward copy is safe
      std::copy(points.begin() + parts[k].first, points.begin() + parts[k].first + parts[k].count,
                points.begin() + kept);
    kept += parts[k].count;
  }
  // With no valid choice nothing was moved, so points stays as it was and 0 is returned, as for a
  // cancel.
  if (kept == 0) return 0;
  // Shrinking drops the tail left behind by the moves.
  points.resize(kept);
  return kept;
}

int CopyTrackLogForSaving(const TrackLog& log, const SplitOptions& options,
                          ISplitLogChooser& chooser, TrackPoints& copy, std::string* note) {
  try {
    copy = log.points;
  } catch (const std::bad_alloc&) {
    // On -1, copy is cleared so that it is empty.
    copy.clear();
    return -1;
  } catch (const std::length_error&) {
    copy.clear();
    return -1;
  }
  const int kept = SplitTrackLog(copy, options, chooser, note);
  // A cancel leaves copy holding the whole log; clearing it makes 0 always mean an empty copy.
  if (kept == 0) copy.clear();
  return kept;
}
