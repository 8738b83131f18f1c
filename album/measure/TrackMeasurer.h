#pragma once
// The search for the best route of one type over the area hierarchy: combinations of the
// largest areas first, then level by level into the children of the combinations that can
// still win, finally sampled points. Each route type overrides the phases.

#include "album/common/Progress.h"
#include "album/measure/MeasureOptions.h"
#include "album/measure/MeasureStats.h"
#include "album/measure/ResultRec.h"
#include "album/measure/TrackAreas.h"

#include <QString>

#include <memory>
#include <vector>

class TGpsTrack;

class TTrackMeasurer {
 public:
  // minDistanceToFind [m]: routes shorter than this are not wanted. caption: shown with the
  // progress of the search.
  TTrackMeasurer(TTrackAreasAndDist& ad, TMeasureTrackOptions& options, TMeasureTrackStats& stats,
                 TGpsTrack& track, double minDistanceToFind, IProgress& progress,
                 const QString& caption);
  virtual ~TTrackMeasurer();
  TTrackMeasurer(const TTrackMeasurer&) = delete;
  TTrackMeasurer& operator=(const TTrackMeasurer&) = delete;

  // A new route (copies of track points, with map coordinates and leg distances), or nullptr
  // when nothing was found.
  virtual std::unique_ptr<TGpsTrack> FindRoute();
  // Fills res with combinations of the areas of the top level areasIdx.
  virtual void FindUpperLevelPhase(TResultRecList& res, int areasIdx);
  // Adds to res the combinations of the children (level areasIdx) of the areas of rec (level
  // parentAreasIdx = areasIdx + 1).
  virtual void FindMiddleLevelsPhase(TResultRecList& res, const TResultRec& rec, int areasIdx,
                                     int parentAreasIdx);
  // Tests sampled points of the level-0 areas of rec and keeps the best combination as the
  // single record of res.
  virtual void FindPointsPhase(TResultRecList& res, const TResultRec& rec, int parentAreasIdx);
  // The route from the points result, or nullptr.
  virtual std::unique_ptr<TGpsTrack> CreateRoute(const TResultRecList& resPoints);

  TTrackAreasAndDist& ad;
  double minDistanceToFind;  // [m] only grows during the search
  TMeasureTrackOptions& options;
  TMeasureTrackStats& stats;
  TGpsTrack& track;

 protected:
  // Track indices of the points of a level-0 area the points phase tries: the first one and
  // then every k-th, k = max(1, count div 10).
  void SamplePoints(int area, std::vector<int>& out) const;
  // Adds the combination (i, j, k) of areas classified atp with its distance bounds [m] to res
  // when it can still win: not atpNever, possible reaching minDistanceToFind and the best
  // guaranteed distance of res.
  void AddAreasRecord(TResultRecList& res, int i, int j, int k, TAreasTriPossible atp,
                      double guaranteed, double possible) const;
  // Makes the points (a, b, c) of the level-0 record rec, scoring score [m], the single record
  // of the points result res and raises its best guaranteed distance to score.
  static void KeepBestPoints(TResultRecList& res, const TResultRec& rec, int a, int b, int c,
                             double score);
  // A route of copies of the given track points (idx = their track index).
  std::unique_ptr<TGpsTrack> CopyPoints(std::initializer_list<int> indices) const;
  // Short name used in the names of diagnostic files ("od", "fai").
  virtual QString DebugName() const { return QStringLiteral("route"); }

 private:
  void SaveDebug(const TResultRecList& list, const QString& name) const;

  IProgress& fProgress;
  QString fCaption;
};
