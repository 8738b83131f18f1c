#include "album/measure/TrackAreas.h"

#include "album/track/GpsTrack.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::size_t kHugeTable = std::size_t(4) << 20;  // [bytes] from here on in huge pages
// Colours of the areas in the diagnostic track, by area index.
constexpr TColor kAreaShades[5] = {0x0000FF, 0x00A000, 0xFF0000, 0xC000C0, 0x00A0C0};

}  // namespace

TMeasurePos MakeMeasurePos(double latitude, double longitude) {
  return TMeasurePos{latitude, longitude, PrepareGeoPosition(latitude, longitude)};
}

double KDistanceAccurate(TMeasureTrackStats& stats, const TMeasurePos& a, const TMeasurePos& b,
                         TKCoef& k) {
  return KDistanceAccurate(stats, a, b, VincentyInverse(a.geo, b.geo), k);
}

double KDistanceAccurate(TMeasureTrackStats& stats, const TMeasurePos& a, const TMeasurePos& b,
                         const TDistAz& r, TKCoef& k) {
  ++stats.AccurateDistanceCalls;
  if (!SetAzimuthCoefficients(k, a, b, r)) ++stats.KLonLatFaults;
  return r.Distance;
}

double KDistanceAccurateOrLocal(TMeasureTrackStats& stats, const TMeasurePos& a,
                                const TMeasurePos& b, const TDistAz& r, TKCoef& k) {
  ++stats.AccurateDistanceCalls;
  if (!SetAzimuthCoefficients(k, a, b, r)) {
    ++stats.KLonLatFaults;
    SetLocalCoefficients(k, (a.latitude + b.latitude) / 2);
  }
  return r.Distance;
}

bool SetAzimuthCoefficients(TKCoef& k, const TMeasurePos& a, const TMeasurePos& b,
                            const TDistAz& r) {
  const double dLat = a.latitude - b.latitude;
  const double dLon = a.longitude - b.longitude;
  const double az = std::fabs(r.Azimuth);
  if (az <= 0.08 || std::fabs(az - kPi) <= 0.08 || std::fabs(az - kPi / 2) <= 0.08 ||
      std::fabs(dLat) <= 1e-9 || std::fabs(dLon) <= 1e-8)
    return false;
  k.kx = std::fabs(std::sin(r.Azimuth) * r.Distance / dLon);
  k.ky = std::fabs(std::cos(r.Azimuth) * r.Distance / dLat);
  return true;
}

void SetLocalCoefficients(TKCoef& k, double latitude) {
  const TDatum& datum = DefaultDatum();
  const double e2 = datum.f * (2 - datum.f);
  const double phi = latitude * kPi / 180;
  const double s = std::sin(phi);
  const double w = 1 - e2 * s * s;
  const double sw = std::sqrt(w);
  // Meridional radius a (1 - e²) / w^1.5 and the parallel's radius N cos(phi), N = a / sqrt(w).
  k.ky = datum.a * (1 - e2) / (w * sw) * kPi / 180;
  k.kx = datum.a / sw * std::cos(phi) * kPi / 180;
}

double KDistance(TMeasureTrackStats& stats, const TGpsPoint& a, const TGpsPoint& b, double& ky,
                 double& kx) {
  TKCoef k{kx, ky};
  const double d = KDistance(stats, MakeMeasurePos(a.latitude, a.longitude),
                             MakeMeasurePos(b.latitude, b.longitude), k);
  kx = k.kx;
  ky = k.ky;
  return d;
}

std::vector<double> MeasureLevelRadii(int pointCount, double avgDistanceToPrev) {
  const double a = avgDistanceToPrev;
  const double c = (pointCount * a / 2000 / 2 + a * 5 / 2) / 2;
  if (c <= 25) return {c, 75, 250, 1400};
  if (c > 100) return {75, 250, 1400};
  return {c, 250, 1400};
}

bool TTrackArea::CanAddArea(const TGpsPoint& p, double sourceRadius, double radius) const {
  if (points.IsEmpty()) return true;
  const double lat = (std::min(minLat, p.latitude) + std::max(maxLat, p.latitude)) / 2;
  const double lon = (std::min(minLon, p.longitude) + std::max(maxLon, p.longitude)) / 2;
  const double d = std::sqrt(FastDistanceSqr(p.latitude, p.longitude, lat, lon)) * 1000;
  return radius - sourceRadius > d;
}

void TTrackArea::AddPoint(TGpsPoint& p) {
  if (points.IsEmpty()) {
    minLat = maxLat = p.latitude;
    minLon = maxLon = p.longitude;
    altitude = p.altitude;
  } else {
    minLat = std::min(minLat, p.latitude);
    maxLat = std::max(maxLat, p.latitude);
    minLon = std::min(minLon, p.longitude);
    maxLon = std::max(maxLon, p.longitude);
  }
  points.Add(&p);
  latitude = (minLat + maxLat) / 2;
  longitude = (minLon + maxLon) / 2;
}

TTrackAreasAndDist::TTrackAreasAndDist(TGpsPointList& points, TMeasureTrackStats& stats,
                                       int routeStartIdx, int routeEndIdx)
    : points(points), stats(stats), RouteStartIdx(routeStartIdx), RouteEndIdx(routeEndIdx) {}

TTrackAreasAndDist::~TTrackAreasAndDist() = default;

void TTrackAreasAndDist::CreateAreas(const std::vector<double>& radii, IProgress& progress) {
  TPhaseTimer timer(stats.AreaStartTime, stats.AreaEndTime, stats.AreaMs);
  fLevels.clear();
  fLevels.resize(radii.size());

  const int first = std::max(RouteStartIdx, 0);
  const int last = std::min(RouteEndIdx, points.Count() - 1);
  fPointPos.assign(std::size_t(std::max(points.Count(), 0)), TMeasurePos{});
  std::vector<TGpsPoint*> source;
  if (last >= first) source.reserve(std::size_t(last - first + 1));
  for (int i = first; i <= last; ++i) {
    TGpsPoint& p = points[i];
    p.idx = i;
    fPointPos[std::size_t(i)] = MakeMeasurePos(p.latitude, p.longitude);
    source.push_back(p.impossible ? nullptr : &p);
  }

  double sourceRadius = 0;
  for (std::size_t l = 0; l < radii.size(); ++l) {
    TLevel& level = fLevels[l];
    level.areas.areaRadius = radii[l];
    if (l > 0) {
      const TTrackAreaList& below = fLevels[l - 1].areas;
      source.clear();
      for (int i = 0; i < below.Count(); ++i)
        source.push_back(&below[i]);
    }
    BuildLevel(level, source, sourceRadius);
    // The top level's search reads every distance; the levels below only those of the areas
    // within the records of the level above.
    level.lazy = l + 1 < radii.size();
    FillTables(level, progress);
    sourceRadius = radii[l];
  }
}

void TTrackAreasAndDist::BuildLevel(TLevel& level, const std::vector<TGpsPoint*>& source,
                                    double sourceRadius) {
  TTrackAreaList& areas = level.areas;
  const double radius = areas.areaRadius;
  TTrackArea* area = new TTrackArea;
  areas.Add(area);
  // The elements' idx is their index in the level below (the track index for points). An
  // impossible fix (nullptr) belongs to no area and ends the one before it, so that the
  // elements of every area stay consecutive.
  bool gap = false;
  for (std::size_t s = 0; s < source.size(); ++s) {
    if (!source[s]) {
      gap = true;
      continue;
    }
    TGpsPoint& p = *source[s];
    if (area->points.Count() >= MaxAreaElements || (gap && !area->points.IsEmpty()) ||
        !area->CanAddArea(p, sourceRadius, radius)) {
      area = new TTrackArea;
      areas.Add(area);
    }
    gap = false;
    area->AddPoint(p);
  }
  if (area->points.IsEmpty()) areas.Delete(areas.Count() - 1);

  const int n = areas.Count();
  level.first.resize(std::size_t(n));
  level.count.resize(std::size_t(n));
  level.centres.resize(std::size_t(n));
  for (int a = 0; a < n; ++a) {
    TTrackArea& t = areas.Area(a);
    t.idx = a;
    level.first[std::size_t(a)] = t.points.First().idx;
    level.count[std::size_t(a)] = t.points.Count();
    level.centres[std::size_t(a)] = MakeMeasurePos(t.latitude, t.longitude);
  }
  level.centreLat.resize(std::size_t(n));
  level.centreLon.resize(std::size_t(n));
  for (int a = 0; a < n; ++a) {
    level.centreLat[std::size_t(a)] = level.centres[std::size_t(a)].latitude;
    level.centreLon[std::size_t(a)] = level.centres[std::size_t(a)].longitude;
  }
}

TTrackAreasAndDist::TTable TTrackAreasAndDist::AllocateTable(std::size_t count) {
#ifdef __linux__
  const std::size_t bytes = count * sizeof(float);
  if (bytes >= kHugeTable) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the table works alike
    return TTable(static_cast<float*>(memory), TTableRelease{bytes});
  }
#endif
  return TTable(new float[count], TTableRelease{0});
}

void TTrackAreasAndDist::TTableRelease::operator()(float* cells) const {
#ifdef __linux__
  if (bytes > 0) {
    munmap(cells, bytes);
    return;
  }
#endif
  delete[] cells;
}

namespace {

constexpr int kSegment = 100;  // columns of a segment, TTrackAreasAndDist::kSegmentColumns
int SegmentOf(int column) {
  return (column + kSegment - 1) / kSegment;
}

// The distances of one level's table.
struct TTableRows {
  int n;
  const TMeasurePos* centres;
  const double* lat;
  const double* lon;

  // The distances of segment s of row i into d[lo .. hi] (the segment's columns above i), from
  // hi back. A segment whose last column 100 s is in the table starts with an ellipsoidal
  // distance to it, which sets the coefficients k; the segment above the last multiple of 100
  // keeps the coefficients it is given (those the row before left). The coefficients hold for
  // the rest of the segment, so those columns are planar distances. A line too near north-south
  // or east-west to give them from its azimuth takes them from the local radii: no row falls
  // back to ellipsoidal distances for every column.
  // The cells are out[c - base] for column c.
  void Segment(int i, int s, float* out, int base, TKCoef& k, TMeasureTrackStats& stats) const {
    const int top = s * kSegment;
    const int lo = std::max(i + 1, top - kSegment + 1);
    int e = std::min(top, n - 1);
    if (e < lo) return;
    if (top <= n - 1) k.kx = -10;
    while (e >= lo) {
      if (k.kx > 1e-4 && k.ky > 1e-4) {
        const double kx = k.kx, ky = k.ky, fromLat = lat[i], fromLon = lon[i];
        float* d = out + (lo - base);
        for (int c = lo; c <= e; ++c) {
          const double x = kx * (fromLon - lon[c]);
          const double y = ky * (fromLat - lat[c]);
          d[c - lo] = float(std::sqrt(x * x + y * y));
        }
        stats.InacurateDistanceCalls += e - lo + 1;
        return;
      }
      out[e - base] = float(KDistanceAccurateOrLocal(
          stats, centres[i], centres[e], VincentyInverse(centres[i].geo, centres[e].geo), k));
      --e;
    }
  }

  // The distances of row i into out[c - i] for the columns c = i + 1 .. n - 1, segment by
  // segment from the last, with the coefficients k as the row before left them.
  void Row(int i, float* out, TKCoef& k, TMeasureTrackStats& stats) const {
    for (int s = SegmentOf(n - 1); s >= SegmentOf(i + 1); --s)
      Segment(i, s, out, i, k, stats);
  }
};

TTableRows RowsOf(int n, const std::vector<TMeasurePos>& centres, const std::vector<double>& lat,
                  const std::vector<double>& lon) {
  return TTableRows{n, centres.data(), lat.data(), lon.data()};
}

// Levels of fewer areas are filled on the calling thread alone.
constexpr int kThreadedTable = 1500;

}  // namespace

int TTrackAreasAndDist::ComputeSegment(const TLevel& level, int i, int s) const {
  const int n = level.areas.Count();
  TKCoef k;
  if (s * kSegment > n - 1) k = RowEnd(level, i - 1);
  const std::size_t at = level.pool.size() / kSegment;
  level.pool.resize(level.pool.size() + kSegment);
  RowsOf(n, level.centres, level.centreLat, level.centreLon)
      .Segment(i, s, level.pool.data() + at * kSegment, FirstOfSegment(s), k, stats);
  level.segmentAt[std::size_t(i) * std::size_t(level.segments) + std::size_t(s)] = int(at);
  if (s == SegmentOf(i + 1)) {
    level.rowEnd[std::size_t(i)] = k;
    level.rowEndKnown[std::size_t(i)] = 1;
  }
  return int(at);
}

TKCoef TTrackAreasAndDist::RowEnd(const TLevel& level, int r) const {
  if (r < 0) return TKCoef{};
  if (level.rowEndKnown[std::size_t(r)]) return level.rowEnd[std::size_t(r)];
  const int s = SegmentOf(r + 1);
  if (s * kSegment > level.areas.Count() - 1) {
    // The row ends in the segment above the last multiple of 100, which starts with the
    // coefficients of the row before: set ones, its planar distances leave as they are.
    const TKCoef k = RowEnd(level, r - 1);
    if (k.kx > 1e-4 && k.ky > 1e-4) {
      level.rowEnd[std::size_t(r)] = k;
      level.rowEndKnown[std::size_t(r)] = 1;
      return k;
    }
  }
  ComputeSegment(level, r, s);
  return level.rowEnd[std::size_t(r)];
}

namespace {

// Lower bounds of the table's distances from an area to the areas of a segment, from their
// latitudes and longitudes. The planar distances scale the differences by coefficients from
// the ellipsoidal distance of a pair of the level; on a line slanting by little from east-west
// or north-south they stray from the local scales by up to about d tan(latitude) / 0.08 times
// (d: the line's angle at the earth's centre). The bound takes the least local scales of the
// level and allows twice that stray and at least half: what is below it in no case is a
// distance of the table.
struct TSegmentBounds {
  std::vector<double> minLat, maxLat, minLon, maxLon;
  double kx = 0, ky = 0;

  TSegmentBounds(int n, const std::vector<double>& lat, const std::vector<double>& lon) {
    const int segments = SegmentOf(n - 1) + 1;
    minLat.assign(std::size_t(segments), 1e9);
    maxLat.assign(std::size_t(segments), -1e9);
    minLon.assign(std::size_t(segments), 1e9);
    maxLon.assign(std::size_t(segments), -1e9);
    double south = 1e9, north = -1e9, west = 1e9, east = -1e9;
    for (int c = 0; c < n; ++c) {
      const std::size_t s = std::size_t(SegmentOf(c));
      const double la = lat[std::size_t(c)], lo = lon[std::size_t(c)];
      minLat[s] = std::min(minLat[s], la);
      maxLat[s] = std::max(maxLat[s], la);
      minLon[s] = std::min(minLon[s], lo);
      maxLon[s] = std::max(maxLon[s], lo);
      south = std::min(south, la);
      north = std::max(north, la);
      west = std::min(west, lo);
      east = std::max(east, lo);
    }
    if (n == 0 || !(north >= south) || !(east >= west)) return;  // no bounds: kx = ky = 0
    const double polar = std::max(std::fabs(south), std::fabs(north));
    if (polar > 80) return;
    TKCoef local;
    SetLocalCoefficients(local, polar);
    const double kxLeast = local.kx;
    SetLocalCoefficients(local, 0);
    const double kyLeast = local.ky;
    // The longest line of the level, as an angle, from its box.
    const double dLat = (north - south) * kPi / 180;
    const double dLon = (east - west) * kPi / 180 *
                        std::cos(std::min(std::fabs(south), std::fabs(north)) * kPi / 180);
    const double angle = std::sqrt(dLat * dLat + dLon * dLon);
    const double stray = 2 * angle * std::tan(polar * kPi / 180) / 0.08;
    const double share = std::min(0.5, 1 / (1 + stray));
    if (share < 0.1) return;
    // Longitudes across the antimeridian: their differences bound nothing.
    if (east - west <= 180) kx = share * kxLeast;
    ky = share * kyLeast;
  }

  // The bound for area i at (la, lo) and the columns of segment s.
  double Least(double la, double lo, int s) const {
    const std::size_t k = std::size_t(s);
    const double gLat = std::max(0.0, std::max(minLat[k] - la, la - maxLat[k]));
    const double gLon = std::max(0.0, std::max(minLon[k] - lo, lo - maxLon[k]));
    const double x = kx * gLon, y = ky * gLat;
    return std::sqrt(x * x + y * y);
  }
};

}  // namespace

void TTrackAreasAndDist::FillTables(TLevel& level, IProgress& progress) {
  const int n = level.areas.Count();
  const std::size_t un = std::size_t(n);
  if (level.lazy) {
    level.segments = SegmentOf(n - 1) + 1;
    level.segmentAt.assign(un * std::size_t(level.segments), -1);
    level.pool.clear();
    level.rowEnd.assign(un, TKCoef{});
    level.rowEndKnown.assign(un, 0);
    level.mlRows = 0;
    level.mlFirst = n;
    level.ml.clear();
    return;
  }
  level.rowStart.resize(un + 1);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < un; ++i) {
    level.rowStart[i] = offset;
    offset += un - i;
  }
  level.rowStart[un] = offset;
  // Every cell is written below: no need to clear the memory first.
  level.dist = AllocateTable(offset);
  level.minLine = AllocateTable(offset);
  float* dist = level.dist.get();
  float* minLine = level.minLine.get();
  // Row i of a table: its column c at [c - i].
  auto rowOf = [&](float* table, int i) { return table + level.rowStart[std::size_t(i)]; };

  progress.Start(QStringLiteral("Preparing..."), n);
  const TTableRows rows = RowsOf(n, level.centres, level.centreLat, level.centreLon);

  // A large level's rows from `split` on are computed on a second thread meanwhile. A row's
  // coefficients come from the row before; row split - 1 holds a refresh (split is at most the
  // last multiple of 100), which sets them whatever it started with: replayed, it gives the
  // second thread exactly the coefficients the rows in order would.
  const int split = n >= kThreadedTable ? std::min(n / 4, (n - 1) / 100 * 100) : n;
  std::vector<float> scratch(split < n ? un : 0);
  TMeasureTrackStats helperStats;
  std::atomic<int> helperDone{split};  // the rows below it are computed
  std::thread helper;
  if (split < n) {
    try {
      helper = std::thread([&] {
        TKCoef k;
        rows.Row(split - 1, scratch.data(), k, helperStats);
        for (int i = split; i < n; ++i) {
          rows.Row(i, rowOf(dist, i), k, helperStats);
          helperDone.store(i + 1, std::memory_order_release);
        }
      });
    } catch (const std::system_error&) {
      // No thread: the rows come in order below.
    }
  }
  const bool threaded = helper.joinable();
  // Whatever ends the loop below, the helper is waited for before its rows go away.
  struct TJoin {
    std::thread& thread;
    ~TJoin() {
      if (thread.joinable()) thread.join();
    }
  } join{helper};

  // The closing bound: the least distance between an area up to i and one from e on, the
  // smaller of the row above's and the least from area i to the columns from e on. In single
  // precision, which is what the cells keep: rounding to it commutes with taking the least.
  TKCoef k;
  for (int i = 0; i < n; ++i) {
    if (i % 200 == 0) progress.Position(i);
    float* d = rowOf(dist, i);
    if (threaded && i >= split) {
      while (helperDone.load(std::memory_order_acquire) <= i)
        std::this_thread::yield();
    } else {
      rows.Row(i, d, k, stats);
    }
    float* m = rowOf(minLine, i);
    d[0] = 0;
    m[0] = 0;
    float tail = 1e8f;
    if (i == 0) {
      for (int e = n - 1; e > i; --e) {
        tail = std::min(tail, d[e]);
        m[e] = tail;
      }
    } else {
      // The row above at column e: previous[e - i].
      const float* previous = rowOf(minLine, i - 1) + 1;
      for (int e = n - 1 - i; e > 0; --e) {
        tail = std::min(tail, d[e]);
        m[e] = std::min(tail, previous[e]);
      }
    }
  }
  if (threaded) {
    helper.join();
    stats.AccurateDistanceCalls += helperStats.AccurateDistanceCalls;
    stats.InacurateDistanceCalls += helperStats.InacurateDistanceCalls;
    stats.KLonLatFaults += helperStats.KLonLatFaults;
  }
  progress.Position(n);
}

void TTrackAreasAndDist::GrowMinLines(const TLevel& level, int i, int j) const {
  const int n = level.areas.Count();
  // At least twice the rows and the columns held before: few regrowths.
  const int rows = std::max(i + 1, std::min(n, 2 * level.mlRows));
  const int first = std::min(j, std::max(0, n - 2 * (n - level.mlFirst)));
  const int width = n - first;
  std::vector<float> ml(std::size_t(rows) * std::size_t(width));
  const TSegmentBounds bounds(n, level.centreLat, level.centreLon);

  // The closing bounds row by row, as FillTables takes them (the columns from `first` on need
  // no others), but a segment of distances is used only where it can lower them: a distance
  // from area r to column e at least the row above's bound at e leaves the bounds of the row at
  // e and before as they are (the row above's bounds only grow along it). A segment whose lower
  // bound reaches the row above's bound at its last column is passed over.
  for (int r = 0; r < rows; ++r) {
    // Row r at column e: m[e - first]; the row above: previous[e - first].
    float* m = ml.data() + std::size_t(r) * std::size_t(width);
    const float* previous = r > 0 ? m - width : nullptr;
    const double la = level.centreLat[std::size_t(r)], lo = level.centreLon[std::size_t(r)];
    const int from = std::max(r + 1, first);
    float tail = 1e8f;
    for (int s = SegmentOf(n - 1); s >= SegmentOf(from) && from < n; --s) {
      const int hi = std::min(s * kSegment, n - 1);
      const int low = std::max(from, FirstOfSegment(s));
      if (previous && bounds.Least(la, lo, s) >= double(previous[hi - first])) {
        for (int e = hi; e >= low; --e)
          m[e - first] = std::min(tail, previous[e - first]);
        continue;
      }
      const std::size_t slot = std::size_t(r) * std::size_t(level.segments) + std::size_t(s);
      int at = level.segmentAt[slot];
      if (at < 0) at = ComputeSegment(level, r, s);
      // Column e of the segment at d[e - base].
      const float* d = level.pool.data() + std::size_t(at) * kSegment;
      const int base = FirstOfSegment(s);
      if (previous) {
        for (int e = hi; e >= low; --e) {
          tail = std::min(tail, d[e - base]);
          m[e - first] = std::min(tail, previous[e - first]);
        }
      } else {
        for (int e = hi; e >= low; --e) {
          tail = std::min(tail, d[e - base]);
          m[e - first] = tail;
        }
      }
    }
  }
  level.ml = std::move(ml);
  level.mlRows = rows;
  level.mlFirst = first;
}

QString TTrackAreasAndDist::GetStats() const {
  QString text;
  for (int l = LevelCount() - 1; l >= 0; --l)
    text += "area:" + QString::number(l) + " count:" + QString::number(AreaCount(l)) + "\r\n";
  return text;
}

std::unique_ptr<TGpsTrack> TTrackAreasAndDist::CreateAreasTrk() const {
  auto track = std::make_unique<TGpsTrack>();
  for (const TLevel& level : fLevels)
    for (int a = 0; a < level.areas.Count(); ++a) {
      const TTrackArea& area = level.areas.Area(a);
      auto p = std::make_unique<TGpsPoint>();
      p->Assign(area);
      p->altitude = area.points.First().altitude;
      p->dpth = float(a);
      p->distance = float(level.areas.areaRadius);
      p->color = kAreaShades[a % 5];
      track->Points.Add(std::move(p));
    }
  return track;
}
