#pragma once
// The routes side of the main window: the selected track's properties with its measured task,
// the route image in the track list, and the measurement commands (measure, calculate the best
// route of one kind).

#include "album/common/RouteType.h"

#include <QObject>

class IPageHost;
class QAction;
class QMenu;
class TGpsTrack;
class TTracksPage;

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

  QAction* MeasureTrackAction;
  QAction* OpenDistanceAction;
  QAction* ReturnFlightAction;
  QAction* TurnpointFlightAction;
  QAction* FAITriangleAction;
  QAction* PPMLivingstoneAction;

 private:
  // The task rows, the track list item and the linked record line after the route changed.
  void ShowRoute(TGpsTrack& track);

  IPageHost& fHost;
  TTracksPage& fTracks;
};
