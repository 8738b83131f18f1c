#pragma once
// The map of the tracks page: the selected tile server's map, the project's waypoints, the
// planned routes, the shown tracks in their legend colours with their measured routes and
// picture markers, the scale sign and a highlighted point or stretch. The user pans (left
// drag), zooms (buttons, wheel, right drag up and down), drags route points (snapped to the
// track when asked), adds and removes turnpoints, picks and edits tile servers and opens a
// picture by clicking its marker.
//
// For the elevation chart and the track points dialog: HighlightPoint(i) marks point i of the
// shown track (-1 removes the mark), HighlightStretch(first, last) draws that stretch of it
// over the track (-1, -1 removes it), and PointClicked(i) reports a click on a track point.

#include "album/earth/Legend.h"
#include "album/maps/MapView.h"
#include "album/maps/TileServer.h"
#include "album/track/GpsTrackList.h"

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class TGpsWayPointFiles;
class TLegendFrame;

namespace maps {
class TTilesMgr;
struct TMapDescr;
}  // namespace maps

enum TSelectedMode { smTracks, smWaypoints, smRoutes };

class TMapFrame;

// The drawing surface of the map frame.
class TMapPanel : public QWidget {
 public:
  explicit TMapPanel(TMapFrame& frame, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  TMapFrame& fFrame;
};

class TMapFrame : public QWidget {
  Q_OBJECT
  friend class TMapPanel;

 public:
  explicit TMapFrame(QWidget* parent = nullptr);
  // A map for drawing offscreen (the record view's track thumbnail): no tool bar, no legend,
  // no scale sign and no tile server, so nothing is downloaded.
  struct TThumbnail {};
  TMapFrame(TThumbnail, QSize size);
  ~TMapFrame() override;

  // What is shown. Tracks are not owned; ShowTracks fits the view to them and colours them.
  void ShowTracks(const QList<TGpsTrack*>& tracks);
  void ShowTrack(TGpsTrack* track);
  const TGpsTrackList& Tracks() const { return fTracks; }
  // Planned routes (tracks whose Route is drawn) and waypoint folders; not owned, may be null.
  void SetRoutes(TGpsTrackList* routes);
  void SetWaypointFiles(TGpsWayPointFiles* files);
  // The project folder whose pictures the markers may open.
  void SetProjectFolder(const QString& folder) { fProjectFolder = folder; }
  void SetShowImages(bool show);

  // Captions in the current language.
  void Translate();
  // Draws the panel again (a route changed elsewhere).
  void Repaint();
  void HighlightPoint(int index);
  void HighlightStretch(int first, int last);
  int HighlightedPoint() const { return fHighlightPoint; }

  void ZoomIn();
  void ZoomOut();
  void ZoomToTracks();
  void ZoomToRoute(const TGpsTrack& owner);
  void ZoomToRoutes();
  maps::TMapView& View() { return fView; }
  void SetSnapRoutePointsToTrack(bool snap);

  // Route editing at a screen position of the panel (the mouse's and the menu's work).
  void AddTurnpointAt(QPoint position);
  void RemovePointAt(int index);
  // Starts dragging the route point under position; false when there is none.
  bool BeginDrag(QPoint position);
  void DragTo(QPoint position);
  void EndDrag();
  // The track whose route is selected (first shown track by default), or null; null while a
  // planned route is selected.
  TGpsTrack* SelectedTrack() const;
  // The planned route selected on the map (index in the routes), -1 when none. Selecting one
  // (-1: none) redraws the map.
  int SelectedRouteIndex() const { return fSelectedRouteIdx; }
  void SelectRoute(int index);
  // Where a new route starts: the map position last clicked, or the centre of the map.
  void NewRoutePosition(double& lon, double& lat) const;
  // Further commands of the map's context menu (the main window's route commands).
  QList<QAction*> ContextActions;

  // Tile servers: the list (loaded from the settings), the selected index (-1 no map).
  TTileServer* SelectedServer() const;
  int SelectedMapServerIndex() const { return fSelectedServer; }
  void SelectMapServer(int index);
  TTileServerList& TileServers() { return fServers; }
  // After the list changed: saved, menu rebuilt, the selected server's manager renewed.
  void TileServersChanged();
  void ReloadMapMenu();
  // Opens the server editor on server index (-1: a new server); true when accepted.
  bool EditMapServer(int index);

  // Draws everything but the widget's frame into p over a panel of size.
  void PaintMap(QPainter& p, QSize size);
  // The map picture of the tile manager is in (for tests and screenshots).
  bool HasMap() const { return fMap != nullptr; }

  QAction* ZoomInAction;
  QAction* ZoomOutAction;
  QAction* ZoomToTracksAction;
  QAction* AddTurnpointAction;
  QAction* RemovePointAction;
  QAction* ToggleSnapAction;
  QAction* NoMapAction;
  QAction* ManageMapServersAction;
  QAction* AddMapServerAction;
  QMenu* MapMenu;
  TMapPanel* Panel;
  TLegendFrame* LegendFrame;
  QComboBox* ColorBy;

 Q_SIGNALS:
  // A click on point index of the shown track.
  void PointClicked(int index);
  // The route of a shown track changed by editing (the owner's registry entry, the record's
  // length, the property view and the chart follow).
  void TrackRouteChanged(TGpsTrack* owner);
  // A planned route changed by editing.
  void PlannedRouteChanged(TGpsTrack* route);
  // The planned route selected on the map changed (-1: none).
  void RouteSelected(int index);
  // The map picture changed (a map arrived from the tile manager).
  void MapChanged();

 private:
  TMapFrame(QWidget* parent, bool tileServers);
  void UpdateScale();
  void RequestNewMap();
  void RefreshTilesMgr();
  void MapReadyCallback();
  void UpdateColors();
  void SetActionsEnabled();
  void DrawRoute(QPainter& p, const TGpsTrack& route, const QColor& line, const QColor& warning,
                 bool selected);
  void DrawTrack(QPainter& p, const TGpsTrack& track, QSize size);
  int TrackPointAt(QPoint position) const;
  // The owner of the selected route: the selected planned route, else the selected track.
  TGpsTrack* SelectedRouteOwner() const;
  QString PictureAt(QPoint position) const;

  maps::TMapView fView;
  TGpsTrackList fTracks{false};
  TGpsTrackList* fRoutes = nullptr;
  TGpsWayPointFiles* fWaypointFiles = nullptr;
  QString fProjectFolder;
  bool fShowImages = true;
  bool fDisableScaleSign = false;
  bool fSnap = false;
  int fHighlightPoint = -1;
  int fStretchFirst = -1, fStretchLast = -1;
  int fSelectedTrackIdx = -1, fSelectedRouteIdx = -1;
  TColor fWaypointsColor = 0x808080;
  TTileServerList fServers;
  int fSelectedServer = -1;
  std::unique_ptr<maps::TTilesMgr> fTilesMgr;
  std::unique_ptr<maps::TMapDescr> fMap;
  // Mouse state of the last press.
  QPoint fPressPoint;
  double fPressLon = 0, fPressLat = 0, fPressZoom = 0;
  Qt::MouseButton fPressButton = Qt::NoButton;
  bool fMoved = false;
  TGpsTrack* fDragOwner = nullptr;
  bool fDragOwnerIsTrack = false;
  int fDragPoint = -1;
  QPoint fContextPoint;
  int fContextRoutePoint = -1;
  bool fHasLastClick = false;
  double fLastClickLon = 0, fLastClickLat = 0;
  QToolBar* fToolBar;
};
