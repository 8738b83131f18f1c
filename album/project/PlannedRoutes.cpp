#include "album/project/PlannedRoutes.h"

#include "album/logbook/LogBookDef.h"
#include "album/measure/RouteCheck.h"
#include "album/track/GpsTrackList.h"
#include "album/track/WayPoints.h"

namespace routes {

namespace {

bool ValidIndex(const TLogBookDef& book, const TGpsTrackList& loaded, int index) {
  return index >= 0 && index < loaded.Count() && index < book.Routes.Count();
}

}  // namespace

std::unique_ptr<TGpsTrack> RouteFromEntry(const TTrackFilesData& entry,
                                          const TMeasureTrackOptions& options) {
  auto route = std::make_unique<TGpsTrack>();
  route->Name = entry.TrackLabel;
  route->visible = entry.visible;
  route->Route = std::make_unique<TGpsTrack>();
  route->Route->RouteInfo = {entry.RouteType, double(entry.Length)};
  if (entry.routePoints)
    for (const TGpsPoint& p : *entry.routePoints) {
      auto copy = std::make_unique<TGpsPoint>();
      copy->Assign(p);
      route->Route->Points.Add(std::move(copy));
    }
  RecheckRoute(*route, options);
  return route;
}

void RefreshRoutes(const TLogBookDef& book, TGpsTrackList& loaded,
                   const TMeasureTrackOptions& options) {
  loaded.Clear();
  for (const TTrackFilesData& entry : book.Routes)
    loaded.Add(RouteFromEntry(entry, options));
}

int NewRoute(TLogBookDef& book, TGpsTrackList& loaded, const QString& name, double lon, double lat,
             const TMeasureTrackOptions& options) {
  auto route = std::make_unique<TGpsTrack>();
  route->Name = name;
  route->visible = true;
  route->Route = std::make_unique<TGpsTrack>();
  auto point = std::make_unique<TGpsPoint>();
  point->longitude = lon;
  point->latitude = lat;
  point->idx = -1;
  route->Route->Points.Add(std::move(point));
  RecheckRoute(*route, options);
  TTrackFilesData& entry = book.Routes.AddNew();
  entry.TrackLabel = name;
  entry.visible = true;
  entry.SetRoute(route->Route->RouteInfo, &route->Route->Points);
  loaded.Add(std::move(route));
  book.SetModified(true);
  return loaded.Count() - 1;
}

bool RenameRoute(TLogBookDef& book, TGpsTrackList& loaded, int index, const QString& name) {
  if (!ValidIndex(book, loaded, index)) return false;
  loaded[index].Name = name;
  book.Routes[index].TrackLabel = name;
  book.SetModified(true);
  return true;
}

bool DeleteRoute(TLogBookDef& book, TGpsTrackList& loaded, int index) {
  if (!ValidIndex(book, loaded, index)) return false;
  loaded.Delete(index);
  book.Routes.Delete(index);
  book.SetModified(true);
  return true;
}

int UpdateRoutesRouteData(TLogBookDef& book, const TGpsTrackList& loaded, const TGpsTrack& route) {
  int index = -1;
  for (int i = 0; i < loaded.Count() && i < book.Routes.Count(); ++i)
    if (&loaded[i] == &route) index = i;
  if (index < 0) return -1;
  TTrackFilesData& entry = book.Routes[index];
  if (route.Route)
    entry.SetRoute(route.Route->RouteInfo, &route.Route->Points);
  else
    entry.SetRoute(TRouteInfo{rtNone, 0}, nullptr);
  entry.visible = route.visible;
  book.SetModified(true);
  return index;
}

TPrefixCheck CheckWaypointPrefix(const QString& prefix) {
  if (prefix.isEmpty()) return TPrefixCheck::Empty;
  for (QChar c : prefix) {
    const char16_t u = c.unicode();
    const bool ok =
        (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
    if (!ok) return TPrefixCheck::Invalid;
  }
  return TPrefixCheck::Ok;
}

void RoutePointsAsWaypoints(const TGpsTrack& route, const QString& prefix,
                            TGPSWayPointList& waypoints) {
  if (!route.Route) return;
  int n = 0;
  for (const TGpsPoint& p : route.Route->Points) {
    TGpsWayPoint& wp = waypoints.AddNew();
    wp.longitude = p.longitude;
    wp.latitude = p.latitude;
    wp.altitude = p.altitude;
    wp.name = prefix + QString::number(++n);
  }
}

}  // namespace routes
