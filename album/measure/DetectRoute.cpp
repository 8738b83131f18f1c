/*
 * Chooses, builds and runs the route measurers for a track. DetectRoute builds the areas and
 * distance tables once. It then runs the measurer of the type asked for or, in automatic mode,
 * each wanted type in a fixed order, keeping the route with the highest distance × bonus. The best
 * score so far becomes the next measurer's lower bound. CreateMeasurer starts the progress with
 * the type's caption and gives each measurer its minimum. CheckRoute runs after each search and
 * may change the route's type. Statistics are reset on each call and can be logged and shown.
 */
#include "album/measure/DetectRoute.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/measure/FaiTriangle.h"
#include "album/measure/OpenDistance.h"
#include "album/measure/PpmRoute.h"
#include "album/measure/ReturnFlight.h"
#include "album/measure/RouteCheck.h"
#include "album/measure/TrackAreas.h"
#include "album/track/GpsTrack.h"
#include "platform/AppFolders.h"
#include "platform/CpuState.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The types a route found by the measurer of rt may carry after CheckRoute.
std::vector<TRouteType> ReachableTypes(TRouteType rt) {
  // An open-distance route stays open distance, and a triangle may become PPM. The other measurers
  // (return, PPM, PPM Livingstone) may end with any of those three types.
  switch (rt) {
    case rtOD:
      return {rtOD};
    case rtTriFAI:
      return {rtTriFAI, rtPPM};
    default:
      return {rtReturn, rtPPM, rtPPMLiv};
  }
}

double Bonus(const TMeasureTrackOptions& options, TRouteType rt) {
  // rtNone and out-of-range types give 0, which keeps the array index valid and such routes
  // scoreless.
  return rt > rtNone && rt < RouteTypeCount ? options.RouteTypeBonus[rt] : 0;
}

void WriteDebugLog(const TMeasureTrackOptions& options, const QString& text) {
  const QString folder = options.DebugFolder.isEmpty()
                             ? platform::TempFolder() + QStringLiteral("/odyssa-measure")
                             : options.DebugFolder;
  // mkpath creates missing parents. If the folder still cannot be made, open fails and nothing is
  // written.
  QDir().mkpath(folder);
  QFile log(folder + QStringLiteral("/measure.log"));
  // Appending keeps the lines of earlier measurements.
  if (log.open(QIODevice::WriteOnly | QIODevice::Append)) log.write(text.toUtf8() + "\r\n");
}

}  // namespace

bool HasMeasurer(TRouteType rt) {
  return rt > rtNone && rt < RouteTypeCount;
}

double MeasurerMinimum(TRouteType rt, const TMeasureTrackOptions& options) {
  switch (rt) {
    case rtOD:
      return 0;
    case rtReturn:
      return options.ReturnFlightMinimumDistance;
    case rtPPM:
      return options.PPMFlightMinimumDistance;
    case rtTriFAI:
      return options.FAITriangleMinimumDistance;
    case rtPPMLiv:
      return options.PPMLivingstoneMinimumDistance;
    default:
      return 0;
  }
}

std::unique_ptr<TTrackMeasurer> CreateMeasurer(TRouteType rt, TTrackAreasAndDist& ad,
                                               TMeasureTrackOptions& options,
                                               TMeasureTrackStats& stats, TGpsTrack& track,
                                               IProgress& progress) {
  // Types without a measurer return before the progress starts.
  if (!HasMeasurer(rt)) return nullptr;
  const QString caption =
      Tr(QStringLiteral("Main"), QStringLiteral("CalcBest"), QStringLiteral("Calculating best")) +
      " \"" + Options().GetRouteTypeText(rt) + '"';
  progress.Start(caption, 100);
  progress.Position(1);
  const double minimum = MeasurerMinimum(rt, options);
  switch (rt) {
    case rtOD:
      return std::make_unique<TTrackMeasurerOD>(ad, options, stats, track, minimum, progress,
                                                caption);
    case rtTriFAI:
      return std::make_unique<TTrackMeasurerFaiTriangle>(ad, options, stats, track, minimum,
                                                         progress, caption);
    case rtReturn:
      return std::make_unique<TTrackMeasurerReturn>(ad, options, stats, track, minimum, progress,
                                                    caption);
    case rtPPM:
      return std::make_unique<TTrackMeasurerPPM>(ad, options, stats, track, minimum, progress,
                                                 caption);
    case rtPPMLiv:
      return std::make_unique<TTrackMeasurerPPMLivingstone>(ad, options, stats, track, minimum,
                                                            progress, caption);
    default:
      return nullptr;
  }
}

void DetectRoute(TGpsTrack& track, TRouteType rt, TMeasureTrackOptions& options,
                 IProgress& progress, TMeasureTrackStats* statsOut) {
  // The existing route is kept, and the progress is neither started nor finished.
  if (track.Points.Count() < 2) return;
  // The old route is cleared first, so a search that finds nothing leaves none.
  track.Route.reset();
  platform::ClearUpperVectorState();

  TMeasureTrackStats localStats;
  TMeasureTrackStats& stats = statsOut ? *statsOut : localStats;
  // Statistics are reset whether they are the caller's or local.
  stats = TMeasureTrackStats{};
  try {
    TPhaseTimer timer(stats.StartTime, stats.EndTime, stats.TotalMs);
    TTrackAreasAndDist ad(track.Points, stats, track.RouteStartIdx, track.RouteEndIdx);
    progress.Start(QStringLiteral("Preparing..."), 100);
    progress.Position(1);
    ad.CreateAreas(MeasureLevelRadii(track.Points.Count(), track.AvgDistanceToPrev), progress);
    stats.Info.append(ad.GetStats());

    auto measure = [&](TRouteType type, double minimum) {
      std::unique_ptr<TTrackMeasurer> measurer =
          CreateMeasurer(type, ad, options, stats, track, progress);
      if (!measurer) return;
      // The bound can only raise the measurer's own minimum.
      measurer->minDistanceToFind = std::max(measurer->minDistanceToFind, minimum);
      track.Route = measurer->FindRoute();
      CheckRoute(track, options);
    };

    if (rt != rtNone) {
      measure(rt, 0);
    } else {
      // best starts at 0, so the first type searches with just its own minimum.
      double best = 0;
      std::unique_ptr<TGpsTrack> winner;
      for (TRouteType type : {rtOD, rtPPM, rtPPMLiv, rtReturn, rtTriFAI}) {
        // A bonus of 0 or less would divide by zero below and can never win: not wanted.
        if (!options.UseInAutoMeasurement[type] || !(Bonus(options, type) > 0) ||
            !HasMeasurer(type))
          continue;
        // CheckRoute may re-type the route; it must not be cut off by the bound of its own
        // type when the type it may end up with scores higher.
        double bonus = 0;
        for (TRouteType reachable : ReachableTypes(type))
          bonus = std::max(bonus, Bonus(options, reachable));
        // A route scores at most distance × bonus, so it can only win above best / bonus. With
        // best = 60000 m × 2.0 = 120000 and a bonus of 1.5, only routes over 80000 m are wanted.
        measure(type, best / bonus);
        // The route is moved out so the next type starts with none; the winner keeps its own.
        std::unique_ptr<TGpsTrack> route = std::move(track.Route);
        if (!route) continue;
        const double score = route->RouteInfo.Distance * Bonus(options, route->RouteInfo.RouteType);
        // On a tie, the earlier type in the order wins.
        if (score > best) {
          best = score;
          winner = std::move(route);
        }
      }
      // The track has no route when no type found one.
      track.Route = std::move(winner);
    }
    if (options.DebugAreas && track.Route) track.Route->Route = ad.CreateAreasTrk();
  } catch (const std::bad_alloc&) {
    // The distance tables grow with the square of the areas: a track of tens of thousands of
    // far-apart points may not fit. It is left without a route rather than ending the program.
    track.Route.reset();
    stats.Info.append(QStringLiteral("not enough memory for the areas"));
  }
  // The log and message are also given after running out of memory.
  if (options.DebugAreas) {
    const QString text = stats.ToString();
    WriteDebugLog(options, text);
    platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Information, platform::mbOK);
  }
  // Reached on every path that passed the point-count check.
  progress.Finish();
}
