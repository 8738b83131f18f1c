#pragma once
// The routes side of the main window: the selected track's properties with its measured task,
// the route image in the track list, and the measurement commands (measure, calculate the best
// route of one kind); and the planned routes: the route list (one item per registry entry, its
// index as the item's tag), new, rename, delete and "Send Points to GPS".

#include "album/common/RouteType.h"
#include "album/track/GpsTrackList.h"

#include <QObject>

class IPageHost;
class QAction;
class QMenu;
class TGpsTrack;
class TTracksPage;
class QTreeWidgetItem;

class TRoutesPage : public QObject {
  Q_OBJECT
 public:
  // Creates the measurement actions: "Measure Track" into menu, the kinds into a "Calculate
  // Best" submenu of it.
  TRoutesPage(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent);

  // Measures the track selected on the map for rt (rtNone: the best of every kind wanted).
  void MeasureTrackCommand(TRouteType rt);
  // Shows the properties of track (none: clears them).
  void ShowTrack(TGpsTrack* track);
  // The track's route was edited on the map: its registry entry and the linked record's length
  // follow, the logbook is marked modified (saved later), the views show the new route.
  void RouteEdited(TGpsTrack& track);

  // Planned routes. A project opened: the routes are built from its registry and listed.
  void RefreshRouteList();
  void Clear();
  // "Start Route": a route named by the user at the map position last clicked, selected on the
  // map and shown on the routes page; saved.
  void NewRouteCommand();
  // Rename, delete, send the points of the route selected on the map.
  void RenameRouteCommand();
  void DeleteRouteCommand();
  void SendRoutePointsCommand();
  // The route's points changed on the map: its registry entry, its item and task follow.
  void PlannedRouteChanged(TGpsTrack& route);
  // The route selected on the map (-1: none): its list item is selected, its task shown.
  void RouteSelected(int index);
  // The loaded route objects, index = registry entry = list item tag.
  TGpsTrackList& LoadedRoutes() { return fLoadedRoutes; }
  int SelectedRoute() const;
  void SetRouteActionsEnabled(bool projectOpen);

  QAction* NewRouteHereAction;
  QAction* RenameRouteAction;
  QAction* DeleteRouteAction;
  QAction* SendRoutePointsToGPSAction;

  QAction* MeasureTrackAction;
  QAction* OpenDistanceAction;
  QAction* ReturnFlightAction;
  QAction* TurnpointFlightAction;
  QAction* FAITriangleAction;
  QAction* PPMLivingstoneAction;

 private:
  // The task rows, the track list item and the linked record line after the route changed.
  void ShowRoute(TGpsTrack& track);

  // The list item of route index, and its columns from the route.
  QTreeWidgetItem* RouteItem(int index) const;
  void SetRouteItem(QTreeWidgetItem* item, const TGpsTrack& route);
  void ShowRouteTask(int index);

  IPageHost& fHost;
  TTracksPage& fTracks;
  TGpsTrackList fLoadedRoutes;
  QString fLastPrefix = QStringLiteral("A");  // for this session
};
