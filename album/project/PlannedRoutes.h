#pragma once
// Planned routes: they live only in the logbook's route registry. The window keeps one route
// object per registry entry, in the same order (LoadedRoutes), so that a route's index in the
// loaded list, its registry entry and its route-list item are the same number. A route object
// is a track that holds the entry's points and type as its Route.

#include "album/measure/MeasureOptions.h"

#include <QString>

#include <memory>

class TGPSWayPointList;
class TGpsTrack;
class TGpsTrackList;
class TLogBookDef;
class TTrackFilesData;

namespace routes {

// The route object of a registry entry: named by its label, visible as the entry says, its
// points (with their map coordinates and legs) checked for type and distance.
std::unique_ptr<TGpsTrack> RouteFromEntry(const TTrackFilesData& entry,
                                          const TMeasureTrackOptions& options);
// Rebuilds loaded from the registry, one object per entry in order.
void RefreshRoutes(const TLogBookDef& book, TGpsTrackList& loaded,
                   const TMeasureTrackOptions& options);

// A new visible route of one point at (lon, lat): appended to loaded and to the registry
// (label = name, the point stored as its route); the logbook is marked modified. Gives its
// index.
int NewRoute(TLogBookDef& book, TGpsTrackList& loaded, const QString& name, double lon, double lat,
             const TMeasureTrackOptions& options);
// Renames route index in loaded and in the registry; false for an index of no route.
bool RenameRoute(TLogBookDef& book, TGpsTrackList& loaded, int index, const QString& name);
// Removes route index from loaded and from the registry (the later ones move down by one) and
// marks the logbook modified; false for an index of no route.
bool DeleteRoute(TLogBookDef& book, TGpsTrackList& loaded, int index);
// After route (an object of loaded) changed: its registry entry gets the route's type,
// distance and points, or type rtNone, distance 0 and no points when it has none; the logbook
// is marked modified. Gives the index, -1 when route is not in loaded.
int UpdateRoutesRouteData(TLogBookDef& book, const TGpsTrackList& loaded, const TGpsTrack& route);

// The waypoint prefix of "Send Points to GPS": not empty, only ASCII letters and digits.
enum class TPrefixCheck { Ok, Empty, Invalid };
TPrefixCheck CheckWaypointPrefix(const QString& prefix);
// The route's points as waypoints prefix + "1", prefix + "2", ... (position and altitude).
void RoutePointsAsWaypoints(const TGpsTrack& route, const QString& prefix,
                            TGPSWayPointList& waypoints);

}  // namespace routes
