/*
 * Drives the search for the best route over the area hierarchy, top level down: the top-level
 * phase fills the last list, each lower level is filled from its parent's records, and the points
 * phase turns level-0 records into one best point triple that CreateRoute makes a route. The
 * phases are virtual, and each step is timed into stats. Progress restarts for every list that
 * drives a loop. The base phases add nothing and CreateRoute returns nullptr, so FindRoute gives
 * nullptr unless a route type overrides them.
 */
#include "album/measure/TrackMeasurer.h"

#include "album/track/GpsTrack.h"
#include "platform/AppFolders.h"

#include <QDir>

TTrackMeasurer::TTrackMeasurer(TTrackAreasAndDist& ad, TMeasureTrackOptions& options,
                               TMeasureTrackStats& stats, TGpsTrack& track,
                               double minDistanceToFind, IProgress& progress,
                               const QString& caption)
    : ad(ad),
      minDistanceToFind(minDistanceToFind),
      options(options),
      stats(stats),
      track(track),
      fProgress(progress),
      fCaption(caption) {}

TTrackMeasurer::~TTrackMeasurer() = default;

void TTrackMeasurer::FindUpperLevelPhase(TResultRecList&, int) {}
void TTrackMeasurer::FindMiddleLevelsPhase(TResultRecList&, const TResultRec&, int, int) {}
void TTrackMeasurer::FindPointsPhase(TResultRecList&, const TResultRec&, int) {}
std::unique_ptr<TGpsTrack> TTrackMeasurer::CreateRoute(const TResultRecList&) {
  return nullptr;
}

// Example: count 25 gives step 2, so 13 points from first to first + 24. A count below 20 gives
// step 1, so every element. Count 0 gives none.
void TTrackMeasurer::SamplePoints(int area, std::vector<int>& out) const {
  out.clear();
  const int first = ad.FirstElement(0, area);
  const int count = ad.ElementCount(0, area);
  const int step = std::max(1, count / 10);
  for (int i = 0; i < count; i += step)
    out.push_back(first + i);
}

void TTrackMeasurer::AddAreasRecord(TResultRecList& res, int i, int j, int k, TAreasTriPossible atp,
                                    double guaranteed, double possible) const {
  // A combination whose possible distance merely equals the best guaranteed distance is still
  // kept, because the comparison is strict.
  if (atp == atpNever || possible < minDistanceToFind || possible < res.maxGuaranteededDist) return;
  TResultRec rec;
  rec.i1 = i;
  rec.i2 = j;
  rec.i3 = k;
  rec.maxGuaranteedDist = float(guaranteed);
  rec.maxPossibleDist = float(possible);
  rec.atp = atp;
  res.AddRec(rec);
}

void TTrackMeasurer::KeepBestPoints(TResultRecList& res, const TResultRec& rec, int a, int b, int c,
                                    double score) {
  // The points result holds at most one record. It is created on the first call and then
  // overwritten in place.
  if (res.IsEmpty()) {
    TResultRec best;
    best.atp = atpAlways;
    res.AddRec(best);
  }
  // The bound is raised unconditionally, so the caller must test that score beats the previous
  // best before calling.
  res.maxGuaranteededDist = score;
  TResultRec& best = res[0];
  best.i1 = a;
  best.i2 = b;
  best.i3 = c;
  // i5 and i6 keep the level-0 areas of rec's first and third positions beside the chosen points.
  best.i5 = rec.i1;
  best.i6 = rec.i3;
  best.maxPossibleDist = best.maxGuaranteedDist = float(score);
}

std::unique_ptr<TGpsTrack> TTrackMeasurer::CopyPoints(std::initializer_list<int> indices) const {
  auto route = std::make_unique<TGpsTrack>();
  for (int index : indices) {
    auto p = std::make_unique<TGpsPoint>();
    p->Assign(track.Points[index]);
    p->idx = index;
    route->Points.Add(std::move(p));
  }
  return route;
}

void TTrackMeasurer::SaveDebug(const TResultRecList& list, const QString& name) const {
  if (!options.DebugAreas) return;
  // An empty DebugFolder falls back to a subfolder of the temporary folder, created on demand.
  const QString folder = options.DebugFolder.isEmpty()
                             ? platform::TempFolder() + QStringLiteral("/odyssa-measure")
                             : options.DebugFolder;
  QDir().mkpath(folder);
  list.Save(folder + '/' + DebugName() + '-' + name);
}

std::unique_ptr<TGpsTrack> TTrackMeasurer::FindRoute() {
  const int levels = ad.LevelCount();
  if (levels == 0) return nullptr;
  std::vector<TResultRecList> lists;
  lists.reserve(std::size_t(levels));
  for (int l = 0; l < levels; ++l)
    lists.emplace_back();
  TResultRecList resPoints;

  int counter = 0;
  int total = 0;
  // The progress position is reported only on every 200th step.
  auto advance = [&] {
    if (++counter % 200 == 0) fProgress.Position(counter);
  };
  auto restart = [&](const TResultRecList& list) {
    int a, m, n;
    list.GetStats(a, m, n);
    // The progress total is the sum of the first two counts GetStats gives for the list that
    // drives the following loops.
    total = a + m;
    counter = 0;
    fProgress.Start(fCaption, total);
  };

  {
    TPhaseTimer timer(stats.P1StartTime, stats.P1EndTime, stats.P1Ms);
    FindUpperLevelPhase(lists[std::size_t(levels - 1)], levels - 1);
    lists[std::size_t(levels - 1)].ClearNotNeeded();
    SaveDebug(lists[std::size_t(levels - 1)], QStringLiteral("results[%1].csv").arg(levels - 1));
  }
  {
    TPhaseTimer timer(stats.P2StartTime, stats.P2EndTime, stats.P2Ms);
    // Each level's list is built only from the records of the level above, so levels must be
    // handled from the top down.
    for (int l = levels - 2; l >= 0; --l) {
      const TResultRecList& parent = lists[std::size_t(l + 1)];
      TResultRecList& list = lists[std::size_t(l)];
      restart(parent);
      {
        TPhaseTimer p3(stats.P3StartTime, stats.P3EndTime, stats.P3Ms);
        // Records classified atpAlways are expanded before the atpMaybe ones. Any bound the first
        // pass raises in list therefore already filters the second pass through AddAreasRecord.
        for (int r = 0; r < parent.Count(); ++r)
          if (parent[r].atp == atpAlways) {
            advance();
            FindMiddleLevelsPhase(list, parent[r], l, l + 1);
          }
        list.ClearNotNeeded();
      }
      {
        TPhaseTimer p4(stats.P4StartTime, stats.P4EndTime, stats.P4Ms);
        for (int r = 0; r < parent.Count(); ++r)
          if (parent[r].atp == atpMaybe) {
            advance();
            FindMiddleLevelsPhase(list, parent[r], l, l + 1);
          }
        list.ClearNotNeeded();
        list.Sort();
      }
      SaveDebug(list, QStringLiteral("results[%1].csv").arg(l));
    }
  }

  TResultRecList& level0 = lists[0];
  // level0 is sorted again here because, with a single level, the middle loop never ran its sort.
  level0.Sort();
  stats.maxErr1 = 0;
  restart(level0);
  {
    TPhaseTimer timer(stats.PPStartTime, stats.PPEndTime, stats.PPMs);
    for (int r = 0; r < level0.Count(); ++r)
      if (level0[r].atp == atpAlways) {
        advance();
        FindPointsPhase(resPoints, level0[r], 0);
      }
  }
  {
    TPhaseTimer timer(stats.PP1StartTime, stats.PP1EndTime, stats.PP1Ms);
    for (int r = 0; r < level0.Count(); ++r)
      if (level0[r].atp == atpMaybe) {
        advance();
        FindPointsPhase(resPoints, level0[r], 0);
      }
  }
  SaveDebug(resPoints, QStringLiteral("resPt.csv"));
  // The bar is set to the total, since advance reports only every 200th step.
  fProgress.Position(total);

  std::unique_ptr<TGpsTrack> route = CreateRoute(resPoints);
  // Map coordinates are computed first, then the distances between consecutive points.
  if (route) {
    route->CalculatePointsXY();
    route->CalculateDistToPrev();
  }
  // One summary line is added per level, from the top level down.
  for (int l = levels - 1; l >= 0; --l)
    stats.Info.append("cTri:res:" + QString::number(l) + "  " + lists[std::size_t(l)].GetStats());
  return route;
}
