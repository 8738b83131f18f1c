#include "album/measure/RouteCheck.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/measure/SphereBounds.h"
#include "album/track/Geodesy.h"
#include "album/track/GpsTrack.h"

#include <algorithm>
#include <cmath>

namespace {

double Dist(const TGpsPoint& a, const TGpsPoint& b) {
  return CalcDistance(a, b).Distance;
}

// Dist(a, b) > limit, measured only when the bounds cannot tell.
bool Beyond(const TGpsPoint& a, const TGpsPoint& b, double limit) {
  const double arc = TSphereBounds(a).Arc(TSphereBounds(b));
  if (TSphereBounds::Least(arc) > limit) return true;
  if (TSphereBounds::Most(arc) <= limit) return false;
  return Dist(a, b) > limit;
}

// Dist(a, b) < limit, measured only when the bounds cannot tell.
bool Within(const TGpsPoint& a, const TGpsPoint& b, double limit) {
  const double arc = TSphereBounds(a).Arc(TSphereBounds(b));
  if (TSphereBounds::Most(arc) < limit) return true;
  if (TSphereBounds::Least(arc) >= limit) return false;
  return Dist(a, b) < limit;
}

TRouteInfo CheckFai(TGpsTrack& route, const TMeasureTrackOptions& options) {
  TGpsPointList& pts = route.Points;
  TGpsPoint& s = pts[0];
  TGpsPoint& t1 = pts[1];
  TGpsPoint& t2 = pts[2];
  TGpsPoint& t3 = pts[3];
  TGpsPoint& f = pts[4];
  const double a = Dist(t1, t2), b = Dist(t2, t3), c = Dist(t1, t3), g = Dist(s, f);
  const double perimeter = a + b + c;
  // The map labels the closing side T3-T1 with T1's value and the gap with F's.
  t1.distance = float(c);
  t3.distance = float(c);
  f.distance = float(g);
  for (TGpsPoint& p : pts)
    p.dpth = 1;
  // A triangle without extent has no shares: its turn points fail the side rule.
  auto share = [&](double side) { return perimeter > 0 ? side / perimeter : 0; };
  const double p = options.FAITriangleSmalestSidePercent;
  if (perimeter < options.FAITriangleMinimumDistance) f.dpth = 0;
  if (share(a) < p) t1.dpth = 0;
  if (share(b) < p) t2.dpth = 0;
  if (share(c) < p) t3.dpth = 0;
  if (perimeter > 0 ? g / perimeter > 0.2 : g > 0) f.dpth = 0;

  double t = 0, u = 0;
  if (t1.dpth == 1 && t2.dpth == 1 && t3.dpth == 1 && f.dpth == 1) {
    t = perimeter - g;
    if (t < options.FAITriangleMinimumDistance) t = 0;
  } else {
    u = route.ProjectedDistance;
    if (u < options.PPMFlightMinimumDistance) u = 0;
  }
  TRouteInfo result = t >= u ? TRouteInfo{rtTriFAI, t} : TRouteInfo{rtPPM, u};
  if (result.Distance < 0.001) result = TRouteInfo{};
  return result;
}

}  // namespace

TRouteInfo ProcThreePoints(const TGpsTrack& track, const TGpsPoint& p1, const TGpsPoint& p2,
                           const TGpsPoint& p3, const TMeasureTrackOptions& options) {
  const double d12 = Dist(p1, p2), d23 = Dist(p2, p3), d31 = Dist(p3, p1);
  const double ppm = d12 + d23 >= options.PPMFlightMinimumDistance ? d12 + d23 : 0;
  const double radius = options.ReturnFlightFinishRadius;
  double ret = 0;
  if (d12 > radius && d31 < radius && d31 > 0.9 * radius) {
    ret = d12 + d23;
    if (ret < options.ReturnFlightMinimumDistance) ret = 0;
  }
  const double m = std::max({ret, ppm, 0.0});
  TRouteInfo result;
  if (ret == m) {
    result = TRouteInfo{rtReturn, ret};
  } else if (ppm == m) {
    result = TRouteInfo{rtPPM, ppm};
    if (p3.idx >= 0 && p3.idx <= track.FirstPreBackIdx && d31 > options.PPMLivingstoneStartRadius)
      result.RouteType = rtPPMLiv;
  }
  if (result.Distance < 0.001) result = TRouteInfo{};
  return result;
}

TRouteInfo CheckRoute(TGpsTrack& track, const TMeasureTrackOptions& options) {
  TRouteInfo result;
  if (!track.Route) return result;
  TGpsTrack& route = *track.Route;
  TGpsPointList& pts = route.Points;
  const int n = pts.Count();
  if (n == 1) pts[0].name = QStringLiteral("S");
  if (n >= 2) {
    pts[0].name = QStringLiteral("S");
    pts[n - 1].name = QStringLiteral("F");
    for (int i = 1; i < n - 1; ++i)
      pts[i].name = QString::number(i + 1);
  }
  if (n <= 1) return result;

  if (n == 2) {
    const double d = Dist(pts[0], pts[1]);
    if (d >= options.MinimumOpenDistance) result = TRouteInfo{rtOD, d};
  } else if (n == 3) {
    CalcFirstPreBackIdx(track, options.PPMLivingstoneStartRadius);
    result = ProcThreePoints(track, pts[0], pts[1], pts[2], options);
  } else if (n == 5) {
    result = CheckFai(route, options);
  } else {
    if (!(route.ProjectedDistance >= options.PPMFlightMinimumDistance)) return result;
    result = TRouteInfo{rtPPM, route.ProjectedDistance};
  }
  route.RouteInfo = result;
  return result;
}

void RecheckRoute(TGpsTrack& track, const TMeasureTrackOptions& options) {
  if (!track.Route) return;
  track.Route->CalculatePointsXY();
  track.Route->CalculateDistToPrev();
  CheckRoute(track, options);
}

int CalcFirstPreBackIdx(TGpsTrack& track, double radius, bool airProject) {
  if (track.FirstPreBackIdx != -1 && std::fabs(track.FirstPreBackRadius - radius) < 1e-4)
    return track.FirstPreBackIdx;
  if (track.Points.IsEmpty()) return -1;
  if (track.RouteStartIdx == -1 || track.RouteEndIdx == -1) track.DetectPointTypes(airProject);
  const TGpsPointList& pts = track.Points;
  const int last = std::min(track.RouteEndIdx, pts.Count() - 1);
  const int startIdx = std::clamp(track.RouteStartIdx, 0, pts.Count() - 1);
  track.FirstPreBackRadius = radius;
  track.FirstPreBackIdx = track.RouteEndIdx;
  const TGpsPoint& origin = pts[startIdx];

  int s = track.RouteEndIdx;  // the first point outside the circle
  // Impossible fixes neither leave nor re-enter the circle.
  for (int i = startIdx; i <= last; ++i)
    if (!pts[i].impossible && Beyond(origin, pts[i], radius)) {
      s = i;
      break;
    }
  int w = s;  // the first point clearly away from there
  if (s >= 0 && s <= last)
    for (int i = s + 1; i <= last; ++i) {
      const qint64 dt = qint64(pts[i].time) - qint64(pts[s].time);
      if (pts[i].impossible) continue;
      if (std::llabs(dt) >= 240 || Beyond(pts[s], pts[i], 1000)) {
        w = i;
        break;
      }
    }
  w = std::max(w, 0);
  for (int x = w; x <= last; ++x)
    if (!pts[x].impossible && Within(origin, pts[x], radius)) {
      track.FirstPreBackIdx = x - 1;
      break;
    }
  return track.FirstPreBackIdx;
}

QString RouteDescr(const TGpsTrack& track, TOptions& options, TLocalizationItems& translations) {
  if (!track.Route) return QStringLiteral("No XC-Task");
  const QString crlf = QStringLiteral("\r\n");
  const TGpsTrack& route = *track.Route;
  const TRouteType rt = route.RouteInfo.RouteType;
  auto distance = [&](double metres) {
    return options.FormatDistanceWithText(metres, QStringLiteral("0.000"));
  };
  QString text = options.GetRouteTypeText(rt) + " / " + distance(route.RouteInfo.Distance) + crlf;
  text += translations.TranslateItem(QStringLiteral("Main"), QStringLiteral("Points"),
                                     QStringLiteral("Points")) +
          ':' + crlf;
  for (const TGpsPoint& p : route.Points)
    text += " N: " + QString(QString::number(p.idx + 1) + "     ").left(6) + " - " + p.name +
            "   lat:" + options.FormatLatitude(p.latitude) +
            "  lon:" + options.FormatLongitude(p.longitude) + crlf;
  if (rt == rtOD) return text;
  text += translations.TranslateItem(QStringLiteral("Main"), QStringLiteral("Legs"),
                                     QStringLiteral("Legs")) +
          ':' + crlf;
  auto leg = [&](const TGpsPoint& a, const TGpsPoint& b) {
    text += ' ' + a.name + " <-> " + b.name + " = " + distance(Dist(a, b)) + crlf;
  };
  const TGpsPointList& pts = route.Points;
  if (rt == rtTriFAI && pts.Count() == 5) {
    leg(pts[1], pts[2]);
    leg(pts[2], pts[3]);
    leg(pts[3], pts[1]);
    leg(pts[0], pts[4]);
  } else {
    for (int i = 1; i < pts.Count(); ++i)
      leg(pts[i - 1], pts[i]);
  }
  return text;
}

QString RouteDescr(const TGpsTrack& track) {
  return RouteDescr(track, Options(), LocalizationItems());
}
