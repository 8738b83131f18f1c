#pragma once
// Measuring a flight: the best route of one type, or in automatic mode the best-scoring route
// over every wanted type, left in the track's Route.

#include "album/common/Progress.h"
#include "album/common/RouteType.h"
#include "album/measure/MeasureOptions.h"
#include "album/measure/MeasureStats.h"

#include <memory>

class TGpsTrack;
class TTrackAreasAndDist;
class TTrackMeasurer;

// Whether a measurer searches routes of this type (every type but rtNone).
bool HasMeasurer(TRouteType rt);
// Routes shorter than this [m] are not wanted by the measurer of rt: 0 for open distance, the
// type's minimum distance for the others.
double MeasurerMinimum(TRouteType rt, const TMeasureTrackOptions& options);
// The measurer of rt with its own minimum, or nullptr when rt has none. caption: shown with its
// progress.
std::unique_ptr<TTrackMeasurer> CreateMeasurer(TRouteType rt, TTrackAreasAndDist& ad,
                                               TMeasureTrackOptions& options,
                                               TMeasureTrackStats& stats, TGpsTrack& track,
                                               IProgress& progress);

// Measures the track and leaves the result in its Route (none when nothing was found). rt =
// rtNone is the automatic mode: every type wanted for it (UseInAutoMeasurement, a bonus above
// 0, a measurer) is tried, and the route with the highest distance x bonus of the type it
// finally carries wins. The track needs its values and flight phases (RouteStartIdx,
// RouteEndIdx): only the flown part takes part. A track of fewer than two points is left
// unchanged; one whose distance tables do not fit in memory is left without a route. stats,
// when given, receives the statistics of the measurement.
void DetectRoute(TGpsTrack& track, TRouteType rt, TMeasureTrackOptions& options,
                 IProgress& progress = NoProgress(), TMeasureTrackStats* stats = nullptr);
