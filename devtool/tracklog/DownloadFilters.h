#pragma once
// The filters applied to a freshly downloaded track log: time order, climb rate and (plugged in
// by the track analysis) speed. Each works in place: kept points move to the front in their order
// and the new count is returned; the caller shortens the array.

#include "devtool/core/TrackPoint.h"
#include "devtool/tracklog/TrackLog.h"

#include <span>

// How many points have a time lower than the highest time before them; *firstIndex (when given)
// gets the index of the first such point, -1 when there is none.
int CountTimeReversals(std::span<const TrackPointRecord> points, int* firstIndex = nullptr);

// Keeps the first point and then every point whose time is not lower than that of the last point
// kept (equal times are kept). Gives the new count.
int RemoveTimeReversals(std::span<TrackPointRecord> points);

// Keeps the first point as the reference; each following point is kept when its time differs
// from the reference's and the absolute climb rate to it (GPS altitude difference [m] over the
// time difference [s]) is below limit [m/s], and then becomes the reference. Dropped points leave
// the reference where it was. Gives the new count; a limit of 0 or less keeps everything.
int RemoveClimbOutliers(std::span<TrackPointRecord> points, int limit);

// A filter of the same form (the speed analysis filter): works in place, gives the new count.
using TrackPointFilter = int (*)(std::span<TrackPointRecord> points);

struct DownloadFilterResult {
  int removed = 0;              // points removed by all filters together
  bool keptUnfiltered = false;  // the filters would have removed every point: nothing was removed
};

// The download filters in their order, each only when its setting is on, and all of them only
// when settings.downloadFilter is on: the timestamp filter (when any time goes backwards), the
// vario filter (settings.varioFilter > 0) and speedFilter (settings.speedFilter, when given).
// When together they would remove every point, points is left as it was and keptUnfiltered is
// set: an empty log never replaces a downloaded one.
DownloadFilterResult ApplyDownloadFilters(TrackPoints& points, const TrackLogSettings& settings,
                                          TrackPointFilter speedFilter);
