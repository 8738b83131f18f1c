// Phases of a trip or flight: standing, towing, start, climbing, gliding, landing.

#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// t(later) - t(earlier) [s]; a time that runs backwards counts as no time passed.
qint64 TimeSpan(quint32 later, quint32 earlier) {
  return later > earlier ? static_cast<qint64>(later - earlier) : 0;
}

}  // namespace

void TGpsTrack::DetectPointTypes(bool airProject) {
  const int count = Points.Count();
  const double limit = airProject ? AirStandingSpeed : GroundStandingSpeed;
  auto standingAtStart = [&](const TGpsPoint& p) {
    return p.calcVertSpeed < 0.5 && p.calcHorizSpeed <= limit;
  };
  auto standingAtEnd = [&](const TGpsPoint& p) {
    return std::fabs(p.calcVertSpeed) < 0.5 && p.calcHorizSpeed <= limit;
  };
  auto t = [&](int i) -> qint64 { return Points[i].time; };

  // Start: the first moving point after which the movement lasts more than 30 s.
  int n = -1;
  for (int i = 0; i < count; ++i) {
    if (standingAtStart(Points[i])) {
      n = -1;
    } else if (n < 0) {
      n = i;
    } else if (t(n) + 30 < t(i)) {
      break;
    }
  }
  if (n < 0) n = count;
  for (int i = 0; i < n; ++i)
    Points[i].ptType = ptStopped;
  if (n < count) Points[n].ptType = ptStart;

  // Landing: the same walking back from the end, movement of 30 s or more.
  int m = -1;
  for (int i = count - 1; i > n; --i) {
    if (standingAtEnd(Points[i])) {
      m = -1;
    } else if (m < 0) {
      m = i;
    } else if (t(m) - 30 >= t(i)) {
      break;
    }
  }
  if (m < 0) m = count;
  for (int i = m + 1; i < count; ++i)
    Points[i].ptType = ptStopped;
  if (m < count) Points[m].ptType = ptLanding;

  if (RouteStartTime >= 1) {
    // A start the user chose: everything moving before it was towing.
    const int last = std::min(m, count - 1);
    for (int i = 0; i <= last; ++i) {
      if (t(i) >= RouteStartTime) {
        Points[i].ptType = ptStart;
        n = i;
        break;
      }
      if (Points[i].ptType != ptStopped) Points[i].ptType = ptTowing;
    }
  } else if (n < count) {
    // End c of a tow: a sinking run of 10 s, or a turn of more than 90 degrees within 15 s.
    // Where the times never decrease, a turn test can stop as soon as it looks back 15 s: the
    // points before lie further back still.
    int firstDrop = INT_MAX;  // first index from n + 2 whose time is below its predecessor's
    for (int i = n + 2; i < m && i < count; ++i)
      if (Points[i].time < Points[i - 1].time) {
        firstDrop = i;
        break;
      }
    int c = -1;
    int run = -1;  // first point of the open sinking run
    for (int i = n; i < m && c < 0; ++i) {
      if (Points[i].calcVertSpeed < 0) {
        if (run < 0)
          run = i;
        else if (t(i) >= t(run) + 10)
          c = run;
        continue;
      }
      run = -1;
      if (i == n || i == n + 1) continue;
      double turn = 0;
      for (int e = i; e >= n + 2; --e) {
        turn += HeadingDiff(Points[e].heading, Points[e - 1].heading);
        const qint64 span = TimeSpan(Points[i].time, Points[e - 1].time);
        if (std::fabs(turn) > std::numbers::pi / 2 && span < 15) {
          c = e;
          break;
        }
        if (span >= 15 && e - 1 < firstDrop) break;
      }
    }
    if (c >= 0 && TimeSpan(Points[c].time, Points[n].time) > 60 &&
        static_cast<double>(Points[c].altitude) - Points[n].altitude > 50) {
      for (int i = n; i < c; ++i)
        Points[i].ptType = ptTowing;
      Points[c].ptType = ptStart;
      n = c;
    }
  }

  for (int i = n + 1; i < m && i < count; ++i)
    Points[i].ptType = Points[i].calcVertSpeed >= 0 ? ptThermal : ptTransition;

  RouteStartIdx = 0;
  RouteEndIdx = count - 1;
  for (int i = count - 1; i >= 0; --i)
    if (Points[i].ptType == ptStart) {
      RouteStartIdx = i;
      break;
    }
  for (int i = count - 1; i >= 0; --i)
    if (Points[i].ptType == ptLanding) {
      RouteEndIdx = i;
      break;
    }
}
