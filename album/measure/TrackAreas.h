#pragma once
// The area hierarchy of a measurement: the flown points grouped into small areas of
// consecutive points, those into larger areas, up to areas of some 1400 m radius; and, per
// level, the distances between the centres of all areas with the least closing distances.

#include "album/common/Progress.h"
#include "album/measure/MeasureStats.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsPoint.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class TGpsTrack;

// Whether a combination of areas can hold a valid route.
enum TAreasTriPossible : int { atpNever, atpMaybe, atpAlways };

// Most elements an area holds.
constexpr int MaxAreaElements = 100;

// A cluster of consecutive elements of the level below (track points for level 0). Its
// position is the centre of the bounding box of its elements.
class TTrackArea : public TGpsPoint {
 public:
  // Whether p may join: an empty area takes anything; otherwise p must lie closer than
  // radius - sourceRadius [m] to the centre of the box widened by p (approximate distance).
  bool CanAddArea(const TGpsPoint& p, double sourceRadius, double radius) const;
  // Adds p (not owned), widens the box and moves the centre to its middle.
  void AddPoint(TGpsPoint& p);

  TGpsPointList points{false};                            // the elements, in order; not owned
  double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;  // [deg] box; 0 while empty
};

// The areas of one level (owned).
class TTrackAreaList : public TGpsPointList {
 public:
  TTrackArea& Area(int index) const { return static_cast<TTrackArea&>((*this)[index]); }
  double areaRadius = 0;  // [m]
};

// A position prepared for the distances of the search.
struct TMeasurePos {
  double latitude = 0;   // [deg]
  double longitude = 0;  // [deg]
  TGeoPosition geo;      // for the ellipsoidal distance
};
TMeasurePos MakeMeasurePos(double latitude, double longitude);

// The scale [m/deg] of longitude (kx) and latitude (ky) differences near a place, refreshed by
// KDistance from an ellipsoidal distance whenever either is not above 1e-4. kx = -10 forces a
// refresh.
struct TKCoef {
  double kx = -10;
  double ky = -10;
};
// Sets k from the ellipsoidal distance and azimuth r of a to b, unless the line runs within
// 0.08 rad of north-south or east-west or the two positions share a latitude or longitude
// (then false, k unchanged: such a line cannot give both scales).
bool SetAzimuthCoefficients(TKCoef& k, const TMeasurePos& a, const TMeasurePos& b,
                            const TDistAz& r);
// Sets k from the radii of curvature of DefaultDatum at latitude [deg]: ky from the meridian's,
// kx from the parallel's.
void SetLocalCoefficients(TKCoef& k, double latitude);

// Distance [m] from a to b: planar from the coefficients when both are set, otherwise
// ellipsoidal (counted in AccurateDistanceCalls), which also refreshes the coefficients by
// SetAzimuthCoefficients (a line that cannot is counted in KLonLatFaults; the coefficients
// stay).
double KDistanceAccurate(TMeasureTrackStats& stats, const TMeasurePos& a, const TMeasurePos& b,
                         TKCoef& k);
// The same with the ellipsoidal distance and azimuth of a to b already at hand (as
// VincentyInverse gives them): counts and refreshes exactly as KDistanceAccurate.
double KDistanceAccurate(TMeasureTrackStats& stats, const TMeasurePos& a, const TMeasurePos& b,
                         const TDistAz& exact, TKCoef& k);
// As KDistanceAccurate, but a line that cannot refresh the coefficients from its azimuth takes
// them from the local radii at the middle latitude of a and b (SetLocalCoefficients): the
// distances after it are planar instead of ellipsoidal one by one. The tables and the
// triangle's points measure so.
double KDistanceAccurateOrLocal(TMeasureTrackStats& stats, const TMeasurePos& a,
                                const TMeasurePos& b, const TDistAz& exact, TKCoef& k);
inline double KDistance(TMeasureTrackStats& stats, const TMeasurePos& a, const TMeasurePos& b,
                        TKCoef& k) {
  if (k.kx > 1e-4 && k.ky > 1e-4) {
    ++stats.InacurateDistanceCalls;
    const double x = k.kx * (a.longitude - b.longitude);
    const double y = k.ky * (a.latitude - b.latitude);
    return std::sqrt(x * x + y * y);
  }
  return KDistanceAccurate(stats, a, b, k);
}
// The same for two points; ky and kx belong to the caller.
double KDistance(TMeasureTrackStats& stats, const TGpsPoint& a, const TGpsPoint& b, double& ky,
                 double& kx);

// Level radii [m], finest first, for a track of pointCount points spaced avgDistanceToPrev
// [m] apart: c = (N a / 4000 + 5 a / 2) / 2; c <= 25 gives c, 75, 250, 1400; c > 100 gives 75,
// 250, 1400; otherwise c, 250, 1400.
std::vector<double> MeasureLevelRadii(int pointCount, double avgDistanceToPrev);

class TTrackAreasAndDist {
 public:
  // points: the track's points (not owned; their idx is set to their index); routeStartIdx,
  // routeEndIdx: the flown part, the only points that take part.
  TTrackAreasAndDist(TGpsPointList& points, TMeasureTrackStats& stats, int routeStartIdx,
                     int routeEndIdx);
  ~TTrackAreasAndDist();
  TTrackAreasAndDist(const TTrackAreasAndDist&) = delete;
  TTrackAreasAndDist& operator=(const TTrackAreasAndDist&) = delete;

  // Builds one level per radius (finest first) and their distance tables. Impossible fixes
  // (TGpsPoint::impossible) belong to no area. A flown part without points gives levels without
  // areas.
  void CreateAreas(const std::vector<double>& radii, IProgress& progress = NoProgress());

  int LevelCount() const { return int(fLevels.size()); }
  const TTrackAreaList& Areas(int level) const { return fLevels[std::size_t(level)].areas; }
  int AreaCount(int level) const { return fLevels[std::size_t(level)].areas.Count(); }
  double AreaRadius(int level) const { return fLevels[std::size_t(level)].areas.areaRadius; }
  // The elements of an area: indices into the level below (track indices for level 0),
  // consecutive from FirstElement.
  int FirstElement(int level, int area) const {
    return fLevels[std::size_t(level)].first[std::size_t(area)];
  }
  int ElementCount(int level, int area) const {
    return fLevels[std::size_t(level)].count[std::size_t(area)];
  }
  const TMeasurePos& Centre(int level, int area) const {
    return fLevels[std::size_t(level)].centres[std::size_t(area)];
  }
  // A track point of the flown part, prepared.
  const TMeasurePos& PointPos(int trackIndex) const { return fPointPos[std::size_t(trackIndex)]; }

  // Distance [m] between the centres of areas i and j of a level (not counted). The top level's
  // are computed with the areas; those of a level below when first used, by segments of a row
  // (see SegmentOf), with exactly the values a full table would hold.
  float Distance(int level, int i, int j) const {
    if (i > j) std::swap(i, j);
    const TLevel& l = fLevels[std::size_t(level)];
    if (!l.lazy) return l.dist[l.rowStart[std::size_t(i)] + std::size_t(j - i)];
    if (i == j) return 0;
    const int s = SegmentOf(j);
    int at = l.segmentAt[std::size_t(i) * std::size_t(l.segments) + std::size_t(s)];
    if (at < 0) at = ComputeSegment(l, i, s);
    return l.pool[std::size_t(at) * kSegmentColumns + std::size_t(j - FirstOfSegment(s))];
  }
  // The closing-distance bound of a start up to area i and a finish from area j on (i < j):
  // the least distance between the centres of an area up to i and an area from j on; 0 for
  // i = j. A level below the top computes them for the first rows and the last columns its
  // uses need, and more when a use lies beyond.
  float MinLine(int level, int i, int j) const {
    if (i > j) std::swap(i, j);
    const TLevel& l = fLevels[std::size_t(level)];
    if (!l.lazy) return l.minLine[l.rowStart[std::size_t(i)] + std::size_t(j - i)];
    if (i == j) return 0;
    if (i >= l.mlRows || j < l.mlFirst) GrowMinLines(l, i, j);
    const int width = l.areas.Count() - l.mlFirst;
    return l.ml[std::size_t(i) * std::size_t(width) + std::size_t(j - l.mlFirst)];
  }
  // MinLine, counted in FaiUndershotDistanceCacheCalls.
  float GetMinUndershotAreas(int level, int ai1, int ai3) {
    ++stats.FaiUndershotDistanceCacheCalls;
    return MinLine(level, ai1, ai3);
  }

  // "area:<level> count:<areas>" lines from the top level down, each ended by CR LF.
  QString GetStats() const;
  // A diagnostic track of the areas of all levels: each a copy of the area with the first
  // element's altitude, dpth = its index, distance = the level's radius and one of five colours.
  std::unique_ptr<TGpsTrack> CreateAreasTrk() const;

  TGpsPointList& points;
  TMeasureTrackStats& stats;
  int RouteStartIdx, RouteEndIdx;

 private:
  // Frees a table from AllocateTable.
  struct TTableRelease {
    std::size_t bytes;  // 0: from new[]
    void operator()(float* cells) const;
  };
  using TTable = std::unique_ptr<float[], TTableRelease>;
  // Room for count cells, not cleared. Large tables come in huge pages where the system has
  // them: a table of a hundred megabytes would otherwise cost tens of thousands of page faults;
  // and only the pages written to take memory.
  // Throws std::bad_alloc when there is no room.
  static TTable AllocateTable(std::size_t count);

  struct TLevel {
    TTrackAreaList areas;
    std::vector<int> first, count;
    std::vector<TMeasurePos> centres;
    std::vector<double> centreLat, centreLon;  // the same, side by side for the table loops
    // The top level's tables: upper triangles, row by row; row i holds columns i..n-1 from
    // rowStart[i].
    TTable dist;     // distances between the centres [m]
    TTable minLine;  // closing-distance bounds [m]
    std::vector<std::size_t> rowStart;
    // A level below the top (lazy): its distances by segments of a row, computed on first use
    // into pool (kSegmentColumns cells each; segmentAt: row * segments + s gives the segment's
    // place, -1 before); rowEnd keeps the coefficients a row leaves to the next once known.
    // Its closing bounds for rows 0..mlRows-1 and columns mlFirst..n-1 in ml, row by row.
    bool lazy = false;
    int segments = 0;
    mutable std::vector<int> segmentAt;
    mutable std::vector<float> pool;
    mutable std::vector<TKCoef> rowEnd;
    mutable std::vector<unsigned char> rowEndKnown;
    mutable int mlRows = 0, mlFirst = 0;
    mutable std::vector<float> ml;
  };
  // Columns that share a pair of coefficients: segment s of a row holds the columns
  // 100 s - 99 .. 100 s; its coefficients come from the ellipsoidal distance to column 100 s,
  // or, for the columns above the last multiple of 100, from the row before.
  static constexpr int kSegmentColumns = 100;
  static int SegmentOf(int column) { return (column + kSegmentColumns - 1) / kSegmentColumns; }
  static int FirstOfSegment(int s) { return s * kSegmentColumns - kSegmentColumns + 1; }
  // Computes segment s of row i of a lazy level; returns its place in the pool.
  int ComputeSegment(const TLevel& level, int i, int s) const;
  // The coefficients row r leaves to row r + 1 (for r < 0 those of a first row: none).
  TKCoef RowEnd(const TLevel& level, int r) const;
  // Widens the closing bounds of a lazy level to hold row i and column j.
  void GrowMinLines(const TLevel& level, int i, int j) const;
  void BuildLevel(TLevel& level, const std::vector<TGpsPoint*>& source, double sourceRadius);
  void FillTables(TLevel& level, IProgress& progress);

  std::vector<TLevel> fLevels;
  std::vector<TMeasurePos> fPointPos;
};
