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

TTrackAreasAndDist::TCells TTrackAreasAndDist::AllocateCells(std::size_t count) {
#ifdef __linux__
  const std::size_t bytes = count * sizeof(TCell);
  if (bytes >= kHugeTable) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without huge pages the table works alike
    return TCells(static_cast<TCell*>(memory), TCellsRelease{bytes});
  }
#endif
  return TCells(new TCell[count], TCellsRelease{0});
}

void TTrackAreasAndDist::TCellsRelease::operator()(TCell* cells) const {
#ifdef __linux__
  if (bytes > 0) {
    munmap(cells, bytes);
    return;
  }
#endif
  delete[] cells;
}

namespace {

// The distances of one level's table, row by row.
struct TTableRows {
  int n;
  const TMeasurePos* centres;
  const double* lat;
  const double* lon;

  // The distances of row i into d[i + 1 .. n - 1], from the last column back, with the
  // coefficients k as the row before left them. The coefficients are refreshed at every
  // column that is a multiple of 100 (and wherever they are not set) by an ellipsoidal
  // distance; they hold until the next refresh, so the columns up to it are planar distances. A
  // line too near north-south or east-west to give them from its azimuth takes them from the
  // local radii: no row falls back to ellipsoidal distances for every column.
  void Row(int i, float* d, TKCoef& k, TMeasureTrackStats& stats) const {
    int nextReset = ((n - 1) / 100) * 100;
    for (int e = n - 1; e > i;) {
      if (e == nextReset) {
        k.kx = -10;
        nextReset -= 100;
      }
      if (k.kx > 1e-4 && k.ky > 1e-4) {
        const int stop = std::max(i + 1, nextReset + 1);
        const double kx = k.kx, ky = k.ky, fromLat = lat[i], fromLon = lon[i];
        for (int c = stop; c <= e; ++c) {
          const double x = kx * (fromLon - lon[c]);
          const double y = ky * (fromLat - lat[c]);
          d[c] = float(std::sqrt(x * x + y * y));
        }
        stats.InacurateDistanceCalls += e - stop + 1;
        e = stop - 1;
      } else {
        d[e] = float(KDistanceAccurateOrLocal(
            stats, centres[i], centres[e], VincentyInverse(centres[i].geo, centres[e].geo), k));
        --e;
      }
    }
  }
};

// Levels of fewer areas are filled on the calling thread alone.
constexpr int kThreadedTable = 1500;

}  // namespace

void TTrackAreasAndDist::FillTables(TLevel& level, IProgress& progress) {
  const int n = level.areas.Count();
  const std::size_t un = std::size_t(n);
  level.rowStart.resize(un + 1);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < un; ++i) {
    level.rowStart[i] = offset;
    offset += un - i;
  }
  level.rowStart[un] = offset;
  // Every cell is written below: no need to clear the memory first.
  level.cells = AllocateCells(offset);
  TCell* cells = level.cells.get();
  auto rowOf = [&](int i) { return cells + level.rowStart[std::size_t(i)] - std::size_t(i); };

  progress.Start(QStringLiteral("Preparing..."), n);
  const TTableRows rows{n, level.centres.data(), level.centreLat.data(), level.centreLon.data()};

  // A large level's rows from `split` on are computed on a second thread meanwhile. A row's
  // coefficients come from the row before; row split - 1 holds a refresh (split is at most the
  // last multiple of 100), which sets them whatever it started with: replayed, it gives the
  // second thread exactly the coefficients the rows in order would.
  const int split = n >= kThreadedTable ? std::min(n / 4, (n - 1) / 100 * 100) : n;
  std::vector<float> distances(un), scratch(split < n ? un : 0);
  TMeasureTrackStats helperStats;
  std::atomic<int> helperDone{split};  // the rows below it are computed
  std::thread helper;
  if (split < n) {
    try {
      helper = std::thread([&] {
        TKCoef k;
        rows.Row(split - 1, scratch.data(), k, helperStats);
        for (int i = split; i < n; ++i) {
          rows.Row(i, scratch.data(), k, helperStats);
          // The distances wait in the d fields of the row until the closing bounds come.
          TCell* row = rowOf(i);
          for (int e = i + 1; e < n; ++e)
            row[e].d = scratch[std::size_t(e)];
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
  float* d = distances.data();
  TKCoef k;
  for (int i = 0; i < n; ++i) {
    if (i % 200 == 0) progress.Position(i);
    if (threaded && i >= split) {
      while (helperDone.load(std::memory_order_acquire) <= i)
        std::this_thread::yield();
      const TCell* computed = rowOf(i);
      for (int e = i + 1; e < n; ++e)
        d[e] = computed[e].d;
    } else {
      rows.Row(i, d, k, stats);
    }
    TCell* row = rowOf(i);
    row[i] = TCell{0, 0};
    float tail = 1e8f;
    if (i == 0) {
      for (int e = n - 1; e > i; --e) {
        tail = std::min(tail, d[e]);
        row[e] = TCell{d[e], tail};
      }
    } else {
      const TCell* previous = rowOf(i - 1);
      for (int e = n - 1; e > i; --e) {
        tail = std::min(tail, d[e]);
        row[e] = TCell{d[e], std::min(tail, previous[e].ml)};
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
