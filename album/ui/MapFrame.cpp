#include "album/ui/MapFrame.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/maps/PictureMarker.h"
#include "album/maps/RouteEdit.h"
#include "album/maps/TileStore.h"
#include "album/maps/TilesMgr.h"
#include "album/project/Preferences.h"
#include "album/track/Geodesy.h"
#include "album/track/MapProjection.h"
#include "album/track/WayPoints.h"
#include "album/ui/LegendFrame.h"
#include "album/ui/MapServerEditDialog.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

QColor ToQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Margins inside which markers are drawn.
bool NearPanel(QPoint p, QSize size) {
  return p.x() >= -19 && p.x() < size.width() + 10 && p.y() >= -19 && p.y() < size.height() + 10;
}

QString DistanceText(double metres) {
  return Options().FormatDistanceWithText(metres, QStringLiteral("0.00"));
}

}  // namespace

// ---------------------------------------------------------------------------------- panel

TMapPanel::TMapPanel(TMapFrame& frame, QWidget* parent) : QWidget(parent), fFrame(frame) {
  setObjectName(QStringLiteral("MapPanel"));
  setMouseTracking(true);
  setMinimumSize(200, 150);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMapPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  fFrame.PaintMap(p, size());
}

void TMapPanel::showEvent(QShowEvent*) {
  if (!fFrame.fTilesMgr && fFrame.SelectedServer()) fFrame.RefreshTilesMgr();
}

void TMapPanel::resizeEvent(QResizeEvent*) {
  fFrame.fView.W = width();
  fFrame.fView.H = height();
  fFrame.RequestNewMap();
}

void TMapPanel::mousePressEvent(QMouseEvent* e) {
  TMapFrame& f = fFrame;
  f.fPressPoint = e->position().toPoint();
  f.fPressLon = f.fView.BaseLon();
  f.fPressLat = f.fView.BaseLat();
  f.fPressZoom = f.fView.Zoom;
  f.fPressButton = e->button();
  f.fMoved = false;
  double lon, lat;
  if (f.fView.ScrXY2LonLat(f.fPressPoint.x(), f.fPressPoint.y(), lon, lat)) {
    f.fHasLastClick = true;
    f.fLastClickLon = lon;
    f.fLastClickLat = lat;
  }
  if (e->button() == Qt::LeftButton) f.BeginDrag(f.fPressPoint);
  update();
}

void TMapPanel::mouseMoveEvent(QMouseEvent* e) {
  TMapFrame& f = fFrame;
  const QPoint pos = e->position().toPoint();
  if (e->buttons() == Qt::NoButton) {
    const QString picture = f.PictureAt(pos);
    setCursor(picture.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setToolTip(picture);
    return;
  }
  if ((pos - f.fPressPoint).manhattanLength() > 2) f.fMoved = true;
  if (!f.fMoved) return;
  if (e->buttons() & Qt::LeftButton) {
    if (f.fDragPoint >= 0) {
      f.DragTo(pos);
    } else {
      f.fView.Pan(f.fPressLon, f.fPressLat, f.fPressZoom, f.fPressPoint.x(), f.fPressPoint.y(),
                  pos.x(), pos.y());
      f.UpdateScale();
      f.RequestNewMap();
    }
  } else if (e->buttons() & Qt::RightButton) {
    f.fView.DragZoom(f.fPressZoom, pos.y() - f.fPressPoint.y());
    f.UpdateScale();
    f.RequestNewMap();
  }
  update();
}

void TMapPanel::mouseReleaseEvent(QMouseEvent* e) {
  TMapFrame& f = fFrame;
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    const bool dragged = f.fDragPoint >= 0 && f.fMoved;
    f.EndDrag();
    if (!f.fMoved && !dragged) {
      const QString picture = f.PictureAt(pos);
      if (!picture.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(picture));
      } else {
        const int point = f.TrackPointAt(pos);
        if (point >= 0) {
          f.HighlightPoint(point);
          Q_EMIT f.PointClicked(point);
        }
      }
    }
  }
  f.fPressButton = Qt::NoButton;
  update();
}

void TMapPanel::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  if (steps > 0)
    fFrame.ZoomIn();
  else if (steps < 0)
    fFrame.ZoomOut();
}

void TMapPanel::contextMenuEvent(QContextMenuEvent* e) {
  TMapFrame& f = fFrame;
  if (f.fMoved) return;  // the right button zoomed
  f.fContextPoint = e->pos();
  f.fContextRoutePoint = -1;
  if (TGpsTrack* owner = f.SelectedRouteOwner(); owner && owner->Route)
    f.fContextRoutePoint = maps::RoutePointAt(*owner->Route, f.fView, e->pos().x(), e->pos().y());
  f.SetActionsEnabled();
  QMenu menu(this);
  menu.addAction(f.AddTurnpointAction);
  menu.addAction(f.RemovePointAction);
  menu.addAction(f.ToggleSnapAction);
  if (!f.ContextActions.isEmpty()) {
    menu.addSeparator();
    menu.addActions(f.ContextActions);
  }
  menu.addSeparator();
  menu.addMenu(f.MapMenu);
  menu.exec(e->globalPos());
  f.fContextRoutePoint = -1;
  f.fContextPoint = QPoint();
  f.SetActionsEnabled();
}

// ---------------------------------------------------------------------------------- frame

TMapFrame::TMapFrame(QWidget* parent) : TMapFrame(parent, true) {}

TMapFrame::TMapFrame(TThumbnail, QSize size) : TMapFrame(nullptr, false) {
  fDisableScaleSign = true;
  fToolBar->hide();
  LegendFrame->hide();
  Panel->setMinimumSize(size);
  Panel->resize(size);
  resize(size);
  fView.W = size.width();
  fView.H = size.height();
}

TMapFrame::TMapFrame(QWidget* parent, bool tileServers) : QWidget(parent) {
  setObjectName(QStringLiteral("MapFrame"));
  auto newAction = [this](const char* name, const char* caption) {
    auto* a = new QAction(QLatin1String(caption), this);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  ZoomInAction = newAction("ZoomInAction", "Zoom In");
  ZoomOutAction = newAction("ZoomOutAction", "Zoom Out");
  ZoomToTracksAction = newAction("ZoomToTracksAction", "Fit");
  AddTurnpointAction = newAction("AddTurnpointAction", "Add Turning Point");
  RemovePointAction = newAction("RemovePointAction", "Remove Turning Point");
  ToggleSnapAction = newAction("ToggleSnapAction", "Snap to track");
  ToggleSnapAction->setCheckable(true);
  NoMapAction = newAction("NoMapAction", "No Map");
  NoMapAction->setCheckable(true);
  ManageMapServersAction = newAction("ManageMapServersAction", "Manage Map Servers");
  AddMapServerAction = newAction("AddMapServerAction", "Add Map Server");
  connect(ZoomInAction, &QAction::triggered, this, &TMapFrame::ZoomIn);
  connect(ZoomOutAction, &QAction::triggered, this, &TMapFrame::ZoomOut);
  connect(ZoomToTracksAction, &QAction::triggered, this, &TMapFrame::ZoomToTracks);
  connect(AddTurnpointAction, &QAction::triggered, this, [this] {
    if (!fContextPoint.isNull()) {
      AddTurnpointAt(fContextPoint);
      return;
    }
    // Without a pressed position: beside the last route point.
    TGpsTrack* track = SelectedRouteOwner();
    if (!track) return;
    QPoint at(Panel->width() / 2, Panel->height() / 2);
    if (track->Route && track->Route->Points.Count() > 0) {
      const TGpsPoint& last = track->Route->Points.Last();
      at = fView.LonLat2ScrXY(last.longitude, last.latitude) + QPoint(10, 10);
    }
    AddTurnpointAt(at);
  });
  connect(RemovePointAction, &QAction::triggered, this,
          [this] { RemovePointAt(fContextRoutePoint); });
  connect(ToggleSnapAction, &QAction::toggled, this, [this](bool on) { fSnap = on; });
  connect(NoMapAction, &QAction::triggered, this, [this] { SelectMapServer(-1); });
  connect(ManageMapServersAction, &QAction::triggered, this, [this] {
    if (fSelectedServer >= 0) EditMapServer(fSelectedServer);
  });
  connect(AddMapServerAction, &QAction::triggered, this, [this] { EditMapServer(-1); });

  MapMenu = new QMenu(QStringLiteral("Map"), this);
  MapMenu->menuAction()->setObjectName(QStringLiteral("MapMenuAction"));

  fToolBar = new QToolBar(this);
  fToolBar->setIconSize(QSize(16, 16));
  fToolBar->addAction(ZoomInAction);
  fToolBar->addAction(ZoomOutAction);
  fToolBar->addAction(ZoomToTracksAction);
  fToolBar->addAction(ToggleSnapAction);
  auto* mapButton = new QToolButton(fToolBar);
  mapButton->setMenu(MapMenu);
  mapButton->setPopupMode(QToolButton::InstantPopup);
  mapButton->setDefaultAction(MapMenu->menuAction());
  fToolBar->addWidget(mapButton);
  ColorBy = new QComboBox(fToolBar);
  ColorBy->setObjectName(QStringLiteral("ColorBy"));
  ColorBy->addItems({QStringLiteral("Track"), QStringLiteral("Altitude"), QStringLiteral("Vario"),
                     QStringLiteral("Speed")});
  ColorBy->setCurrentIndex(1);
  fToolBar->addWidget(ColorBy);

  Panel = new TMapPanel(*this, this);
  LegendFrame = new TLegendFrame(this);
  LegendFrame->SetLegendType(ltGpsAlt);
  connect(LegendFrame, &TLegendFrame::Changed, this, [this] {
    LegendFrame->Legend().CalculateColors(fTracks);
    Panel->update();
  });
  connect(ColorBy, &QComboBox::currentIndexChanged, this, [this](int index) {
    const TLegendType types[] = {ltTrackNum, ltGpsAlt, ltVario, ltTrackSpeed};
    LegendFrame->SetLegendType(types[std::clamp(index, 0, 3)]);
    UpdateColors();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fToolBar);
  layout->addWidget(Panel, 1);
  layout->addWidget(LegendFrame);

  fView.W = Panel->width();
  fView.H = Panel->height();
  fView.SetBase(10, 47);
  fView.Zoom = 4096;

  if (tileServers) {
    LoadTileServers(fServers);
    fSelectedServer = LoadCurrentTileServer();
    if (fSelectedServer >= fServers.Count()) fSelectedServer = -1;
  }
  ReloadMapMenu();
  RefreshTilesMgr();
  SetActionsEnabled();
}

TMapFrame::~TMapFrame() = default;

void TMapFrame::Translate() {
  ZoomInAction->setText(T("ZoomIn", "Zoom In"));
  ZoomOutAction->setText(T("ZoomOut", "Zoom Out"));
  ZoomToTracksAction->setText(T("ZoomToTracks", "Fit"));
  AddTurnpointAction->setText(T("AddTurnpoint", "Add Turning Point"));
  RemovePointAction->setText(T("RemovePoint", "Remove Turning Point"));
  ToggleSnapAction->setText(T("ToggleSnap", "Snap to track"));
  NoMapAction->setText(T("NoMap", "No Map"));
  ManageMapServersAction->setText(T("ManageMapServers", "Manage Map Servers"));
  AddMapServerAction->setText(T("AddMapServer", "Add Map Server"));
  MapMenu->setTitle(T("MapMenu", "Map"));
  const char* const colorBy[][2] = {{"TrackMap.ColorBy.TrackNumber", "Track Number"},
                                    {"TrackMap.ColorBy.GPSAltitude", "GPS Altitude"},
                                    {"TrackMap.ColorBy.Vario", "Vario"},
                                    {"TrackMap.ColorBy.TrackSpeed", "Track Speed"}};
  for (int i = 0; i < 4; ++i)
    ColorBy->setItemText(i, T(colorBy[i][0], colorBy[i][1]));
}

// ------------------------------------------------------------------------- what is shown

void TMapFrame::ShowTracks(const QList<TGpsTrack*>& tracks) {
  fTracks.Clear();
  for (TGpsTrack* t : tracks)
    if (t) fTracks.Add(t);
  fTracks.CalculateProperties();
  fSelectedTrackIdx = fTracks.Count() > 0 ? 0 : -1;
  // A track shown takes the selection from a planned route.
  if (fTracks.Count() > 0 && fSelectedRouteIdx >= 0) {
    fSelectedRouteIdx = -1;
    Q_EMIT RouteSelected(-1);
  }
  fHighlightPoint = -1;
  fStretchFirst = fStretchLast = -1;
  UpdateColors();
  if (fTracks.Count() > 0) ZoomToTracks();
  SetActionsEnabled();
  Panel->update();
}

void TMapFrame::ShowTrack(TGpsTrack* track) {
  ShowTracks(track ? QList<TGpsTrack*>{track} : QList<TGpsTrack*>{});
}

void TMapFrame::SetRoutes(TGpsTrackList* routes) {
  fRoutes = routes;
  fSelectedRouteIdx = -1;
  SetActionsEnabled();
  Panel->update();
}

void TMapFrame::SelectRoute(int index) {
  const int selected = fRoutes && index >= 0 && index < fRoutes->Count() ? index : -1;
  const bool changed = selected != fSelectedRouteIdx;
  fSelectedRouteIdx = selected;
  SetActionsEnabled();
  Panel->update();
  if (changed) Q_EMIT RouteSelected(selected);
}

void TMapFrame::NewRoutePosition(double& lon, double& lat) const {
  if (fHasLastClick) {
    lon = fLastClickLon;
    lat = fLastClickLat;
  } else {
    lon = fView.BaseLon();
    lat = fView.BaseLat();
  }
}

TGpsTrack* TMapFrame::SelectedRouteOwner() const {
  if (fRoutes && fSelectedRouteIdx >= 0 && fSelectedRouteIdx < fRoutes->Count())
    return &(*fRoutes)[fSelectedRouteIdx];
  return SelectedTrack();
}

void TMapFrame::SetWaypointFiles(TGpsWayPointFiles* files) {
  fWaypointFiles = files;
  Panel->update();
}

void TMapFrame::SetShowImages(bool show) {
  fShowImages = show;
  Panel->update();
}

void TMapFrame::UpdateColors() {
  if (fTracks.Count() > 0) LegendFrame->Refresh(fTracks);
}

void TMapFrame::Repaint() { Panel->update(); }

void TMapFrame::HighlightPoint(int index) {
  fHighlightPoint = index;
  Panel->update();
}

void TMapFrame::HighlightStretch(int first, int last) {
  fStretchFirst = std::min(first, last);
  fStretchLast = std::max(first, last);
  Panel->update();
}

TGpsTrack* TMapFrame::SelectedTrack() const {
  if (fSelectedRouteIdx >= 0) return nullptr;
  return fSelectedTrackIdx >= 0 && fSelectedTrackIdx < fTracks.Count() ? &fTracks[fSelectedTrackIdx]
                                                                       : nullptr;
}

void TMapFrame::SetSnapRoutePointsToTrack(bool snap) { ToggleSnapAction->setChecked(snap); }

void TMapFrame::SetActionsEnabled() {
  const bool track = SelectedTrack() != nullptr;
  const bool owner = SelectedRouteOwner() != nullptr;
  AddTurnpointAction->setEnabled(owner);
  RemovePointAction->setEnabled(owner && fContextRoutePoint >= 0);
  ToggleSnapAction->setEnabled(track);
  ToggleSnapAction->setVisible(track);
}

// ------------------------------------------------------------------------------ zooming

void TMapFrame::UpdateScale() { fView.ZoomXY = 1.0; }

void TMapFrame::ZoomIn() {
  fView.Zoom = maps::ZoomInStep(fView.Zoom);
  UpdateScale();
  RequestNewMap();
  Panel->update();
}

void TMapFrame::ZoomOut() {
  fView.Zoom = maps::ZoomOutStep(fView.Zoom);
  UpdateScale();
  RequestNewMap();
  Panel->update();
}

void TMapFrame::ZoomToTracks() {
  if (fTracks.Count() == 0) return;
  fTracks.CalculateProperties();
  fView.W = Panel->width();
  fView.H = Panel->height();
  fView.Fit(fTracks.MinLon, fTracks.MinLat, fTracks.MaxLon, fTracks.MaxLat);
  UpdateScale();
  RequestNewMap();
  Panel->update();
}

void TMapFrame::ZoomToRoute(const TGpsTrack& owner) {
  if (!owner.Route || owner.Route->Points.Count() == 0) return;
  double minLon = 180, maxLon = -180, minLat = 90, maxLat = -90;
  for (const TGpsPoint& p : owner.Route->Points) {
    minLon = std::min(minLon, p.longitude);
    maxLon = std::max(maxLon, p.longitude);
    minLat = std::min(minLat, p.latitude);
    maxLat = std::max(maxLat, p.latitude);
  }
  fView.Fit(minLon, minLat, maxLon, maxLat);
  UpdateScale();
  RequestNewMap();
  Panel->update();
}

void TMapFrame::ZoomToRoutes() {
  if (!fRoutes) return;
  double minLon = 180, maxLon = -180, minLat = 90, maxLat = -90;
  for (const TGpsTrack& r : *fRoutes)
    if (r.Route)
      for (const TGpsPoint& p : r.Route->Points) {
        minLon = std::min(minLon, p.longitude);
        maxLon = std::max(maxLon, p.longitude);
        minLat = std::min(minLat, p.latitude);
        maxLat = std::max(maxLat, p.latitude);
      }
  if (minLon > maxLon) return;
  fView.Fit(minLon, minLat, maxLon, maxLat);
  UpdateScale();
  RequestNewMap();
  Panel->update();
}

// ------------------------------------------------------------------------- tile servers

TTileServer* TMapFrame::SelectedServer() const {
  return fSelectedServer >= 0 && fSelectedServer < fServers.Count()
             ? const_cast<TTileServer*>(&fServers[fSelectedServer])
             : nullptr;
}

void TMapFrame::SelectMapServer(int index) {
  fSelectedServer = index >= 0 && index < fServers.Count() ? index : -1;
  SaveCurrentTileServer(fSelectedServer);
  RefreshTilesMgr();
  ReloadMapMenu();
  Panel->update();
}

void TMapFrame::RefreshTilesMgr() {
  fTilesMgr.reset();
  fMap.reset();
  TTileServer* server = SelectedServer();
  if (!server) {
    fWaypointsColor = 0x808080;
    return;
  }
  fWaypointsColor = server->WaypointsColor;
  // Tiles are fetched only for a map on screen (the panel's first showing starts them).
  if (!Panel->isVisible()) return;
  fTilesMgr = std::make_unique<maps::TTilesMgr>(*server, maps::TileCacheRoot());
  connect(fTilesMgr.get(), &maps::TTilesMgr::MapReady, this, &TMapFrame::MapReadyCallback,
          Qt::QueuedConnection);
  fTilesMgr->Start();
  RequestNewMap();
}

void TMapFrame::RequestNewMap() {
  if (!fTilesMgr) return;
  const maps::TMapRequestRect r = fView.MapRequest();
  if (!r.valid) return;
  fTilesMgr->RequestMap(r.lon0, r.lat0, r.lon1, r.lat1, r.width, r.height);
}

void TMapFrame::MapReadyCallback() {
  if (!fTilesMgr) return;
  if (std::unique_ptr<maps::TMapDescr> map = fTilesMgr->GetMap()) {
    fMap = std::move(map);
    Panel->update();
    Q_EMIT MapChanged();
  }
}

void TMapFrame::ReloadMapMenu() {
  MapMenu->clear();
  MapMenu->addAction(NoMapAction);
  NoMapAction->setChecked(fSelectedServer < 0);
  MapMenu->addSeparator();
  for (int i = 0; i < fServers.Count(); ++i) {
    if (!fServers[i].Active) continue;
    QAction* a = MapMenu->addAction(fServers[i].Name);
    a->setCheckable(true);
    a->setChecked(i == fSelectedServer);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { SelectMapServer(i); });
  }
  MapMenu->addSeparator();
  MapMenu->addAction(ManageMapServersAction);
  MapMenu->addAction(AddMapServerAction);
  ManageMapServersAction->setEnabled(fSelectedServer >= 0);
}

void TMapFrame::TileServersChanged() {
  SaveTileServers(fServers);
  if (fSelectedServer >= fServers.Count()) fSelectedServer = -1;
  ReloadMapMenu();
  RefreshTilesMgr();
  Panel->update();
}

bool TMapFrame::EditMapServer(int index) {
  TTileServer edited = index >= 0 && index < fServers.Count() ? fServers[index]
                                                                    : TTileServer{};
  if (index < 0) edited.WaypointsColor = 0x808080;
  TMapServerEditDlg dialog(edited, index < 0, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(edited);
  if (index >= 0 && index < fServers.Count()) {
    fServers[index] = edited;
  } else {
    fServers.Add(std::make_unique<TTileServer>(edited));
  }
  TileServersChanged();
  return true;
}

// ------------------------------------------------------------------------ route editing

bool TMapFrame::BeginDrag(QPoint position) {
  fDragOwner = nullptr;
  fDragPoint = -1;
  for (int i = 0; i < fTracks.Count(); ++i) {
    TGpsTrack& t = fTracks[i];
    if (!t.Route) continue;
    const int hit = maps::RoutePointAt(*t.Route, fView, position.x(), position.y());
    if (hit >= 0) {
      fDragOwner = &t;
      fDragOwnerIsTrack = true;
      fDragPoint = hit;
      fSelectedTrackIdx = i;
      if (fSelectedRouteIdx >= 0) {
        fSelectedRouteIdx = -1;
        Q_EMIT RouteSelected(-1);
      }
      SetActionsEnabled();
      return true;
    }
  }
  if (fRoutes)
    for (int i = 0; i < fRoutes->Count(); ++i) {
      TGpsTrack& r = (*fRoutes)[i];
      if (!r.Route || !r.visible) continue;
      const int hit = maps::RoutePointAt(*r.Route, fView, position.x(), position.y());
      if (hit >= 0) {
        fDragOwner = &r;
        fDragOwnerIsTrack = false;
        fDragPoint = hit;
        if (fSelectedRouteIdx != i) {
          fSelectedRouteIdx = i;
          Q_EMIT RouteSelected(i);
        }
        SetActionsEnabled();
        return true;
      }
    }
  return false;
}

void TMapFrame::DragTo(QPoint position) {
  if (!fDragOwner || fDragPoint < 0) return;
  double lon, lat;
  if (!fView.ScrXY2LonLat(position.x(), position.y(), lon, lat)) return;  // off the map
  if (maps::MoveRoutePoint(*fDragOwner, fDragPoint, lon, lat, fDragOwnerIsTrack && fSnap,
                           Preferences().MeasureOptions)) {
    if (fDragOwnerIsTrack)
      Q_EMIT TrackRouteChanged(fDragOwner);
    else
      Q_EMIT PlannedRouteChanged(fDragOwner);
  }
  Panel->update();
}

void TMapFrame::EndDrag() {
  fDragOwner = nullptr;
  fDragPoint = -1;
}

void TMapFrame::AddTurnpointAt(QPoint position) {
  TGpsTrack* owner = SelectedRouteOwner();
  double lon, lat;
  if (!owner || !fView.ScrXY2LonLat(position.x(), position.y(), lon, lat)) return;
  const bool isTrack = owner == SelectedTrack();
  const int at = maps::AddTurnpoint(*owner, lon, lat, Preferences().MeasureOptions);
  // With snapping the new point lands on the track like a dragged one.
  if (isTrack && fSnap)
    maps::MoveRoutePoint(*owner, at, lon, lat, true, Preferences().MeasureOptions);
  if (isTrack)
    Q_EMIT TrackRouteChanged(owner);
  else
    Q_EMIT PlannedRouteChanged(owner);
  Panel->update();
}

void TMapFrame::RemovePointAt(int index) {
  TGpsTrack* owner = SelectedRouteOwner();
  if (!owner) return;
  const bool isTrack = owner == SelectedTrack();
  // A planned route keeps its last points: it is deleted only as a whole.
  if (!isTrack && owner->Route && owner->Route->Points.Count() <= 1) return;
  if (maps::RemoveRoutePoint(*owner, index, isTrack, Preferences().MeasureOptions)) {
    if (isTrack)
      Q_EMIT TrackRouteChanged(owner);
    else
      Q_EMIT PlannedRouteChanged(owner);
  }
  Panel->update();
}

int TMapFrame::TrackPointAt(QPoint position) const {
  if (fTracks.Count() != 1) return -1;
  const TGpsTrack& t = fTracks[0];
  int best = -1;
  int bestD = 6 * 6 * 2;
  for (int i = 0; i < t.Points.Count(); ++i) {
    const TGpsPoint& p = t.Points[i];
    const int dx = fView.x2scrX(p.calcX) - position.x(), dy = fView.y2scrY(p.calcY) - position.y();
    if (std::abs(dx) > 5 || std::abs(dy) > 5) continue;
    if (dx * dx + dy * dy < bestD) {
      bestD = dx * dx + dy * dy;
      best = i;
    }
  }
  return best;
}

QString TMapFrame::PictureAt(QPoint position) const {
  if (!fShowImages) return {};
  for (const TGpsTrack& t : fTracks) {
    if (!t.PicPoints) continue;
    for (const TGpsWayPoint& pic : *t.PicPoints) {
      const QPoint at = fView.LonLat2ScrXY(pic.longitude, pic.latitude);
      if (std::abs(at.x() - position.x()) <= 5 && std::abs(at.y() - position.y()) <= 5)
        return maps::PictureToOpen(pic.name, fProjectFolder);
    }
  }
  return {};
}

// ------------------------------------------------------------------------------ painting

void TMapFrame::PaintMap(QPainter& p, QSize size) {
  fView.W = size.width();
  fView.H = size.height();
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  // 1. The composed map, unless it would be absurdly large on screen.
  if (fMap && !fMap->map.isNull()) {
    const QPoint a = fView.LonLat2ScrXY(fMap->lon0, fMap->lat0);
    const QPoint b = fView.LonLat2ScrXY(fMap->lon1, fMap->lat1);
    if (b.x() - a.x() < 7000 && b.x() > a.x() && b.y() > a.y())
      p.drawImage(QRect(a, b - QPoint(1, 1)), fMap->map);
  }
  // 2. Waypoints.
  const QColor wpColor = ToQColor(fWaypointsColor);
  if (fWaypointFiles) {
    p.setPen(wpColor);
    for (const TGPSWayPointList& list : *fWaypointFiles)
      for (const TGpsWayPoint& wp : list) {
        const QPoint at = fView.LonLat2ScrXY(wp.longitude, wp.latitude);
        if (!NearPanel(at, size)) continue;
        p.drawEllipse(QRect(at - QPoint(1, 1), at + QPoint(2, 2)));
        p.drawText(at + QPoint(3, -3), wp.name);
      }
  }
  // 3. Planned routes.
  if (fRoutes)
    for (int i = 0; i < fRoutes->Count(); ++i) {
      const TGpsTrack& r = (*fRoutes)[i];
      if (r.visible && r.Route)
        DrawRoute(p, *r.Route, QColor(250, 100, 0), QColor(200, 80, 0), i == fSelectedRouteIdx);
    }
  // 4. Tracks, their pictures and their measured routes.
  for (int i = 0; i < fTracks.Count(); ++i) {
    const TGpsTrack& t = fTracks[i];
    DrawTrack(p, t, size);
    if (t.Route) DrawRoute(p, *t.Route, QColor(255, 50, 50), QColor(180, 0, 0), i == fSelectedTrackIdx);
  }
  // 5. Scale sign.
  if (fTracks.Count() > 0 && !fDisableScaleSign) {
    const maps::TScaleSign s = fView.ScaleSign();
    if (s.visible) {
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(QColor(128, 128, 128), 2));
      p.drawPolyline(QPolygon({QPoint(s.left, s.y), QPoint(s.left, s.y + 10),
                               QPoint(s.left + s.pixels, s.y + 10), QPoint(s.left + s.pixels, s.y)}));
      p.drawText(QRect(s.left, s.y - 16, s.pixels, 14), Qt::AlignCenter, DistanceText(s.value));
    }
  }
  // 6. The highlighted point of the one track.
  if (fTracks.Count() == 1 && fHighlightPoint >= 0 && fHighlightPoint < fTracks[0].Points.Count()) {
    const TGpsPoint& hp = fTracks[0].Points[fHighlightPoint];
    const QPoint at(fView.x2scrX(hp.calcX), fView.y2scrY(hp.calcY));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 5, 5);
  }
  // The attribution the server's usage policy asks for.
  if (const TTileServer* server = SelectedServer(); server && !server->Attribution.isEmpty()) {
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    const QRect text = p.fontMetrics().boundingRect(server->Attribution).adjusted(-3, -1, 3, 1);
    const QRect box(size.width() - text.width() - 2, size.height() - text.height() - 2,
                    text.width(), text.height());
    p.fillRect(box, QColor(255, 255, 255, 200));
    p.setPen(QColor(40, 40, 40));
    p.drawText(box, Qt::AlignCenter, server->Attribution);
  }
}

void TMapFrame::DrawTrack(QPainter& p, const TGpsTrack& t, QSize size) {
  const int n = t.Points.Count();
  if (n == 0) return;
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect visible(-2, -2, size.width() + 4, size.height() + 4);
  const QColor marked = Options().ElevationHighlightColor;
  // Runs of one colour (within a few steps of the gradient, which the eye does not tell apart)
  // go out as one polyline; segments wholly outside the panel and points within a pixel of the
  // last drawn one are skipped.
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
  };
  QPolygon run;
  QColor runColor;
  auto flush = [&] {
    if (run.size() >= 2) {
      p.setPen(QPen(runColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
      p.drawPolyline(run);
    }
    run.clear();
  };
  // The stretch the chart or the points dialog marks: a dark band the coloured line runs on.
  if (fTracks.Count() == 1 && &t == &fTracks[0] && fStretchFirst >= 0 && fStretchLast < n &&
      fStretchFirst < fStretchLast) {
    QPolygon stretch;
    for (int i = fStretchFirst; i <= fStretchLast; ++i)
      stretch << QPoint(fView.x2scrX(t.Points[i].calcX), fView.y2scrY(t.Points[i].calcY));
    p.setPen(QPen(QColor(20, 20, 20), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(stretch);
  }
  QPoint last(fView.x2scrX(t.Points[0].calcX), fView.y2scrY(t.Points[0].calcY));
  for (int i = 1; i < n; ++i) {
    const TGpsPoint& pt = t.Points[i];
    const QPoint at(fView.x2scrX(pt.calcX), fView.y2scrY(pt.calcY));
    if (std::abs(at.x() - last.x()) <= 1 && std::abs(at.y() - last.y()) <= 1 && i != n - 1) continue;
    if (!visible.contains(at) && !visible.contains(last) &&
        !QRect(last, at).normalized().intersects(visible)) {
      flush();
      last = at;
      continue;
    }
    const QColor color = pt.ElevationMarked ? marked : ToQColor(pt.color);
    if (run.isEmpty() || !near(color, runColor)) {
      flush();
      runColor = color;
      run << last;
    }
    run << at;
    last = at;
  }
  flush();
  // Picture markers.
  if (fShowImages && t.PicPoints) {
    for (const TGpsWayPoint& pic : *t.PicPoints) {
      const QPoint at = fView.LonLat2ScrXY(pic.longitude, pic.latitude);
      if (!NearPanel(at, size)) continue;
      p.setPen(QPen(QColor(30, 30, 30), 1));
      p.setBrush(QColor(255, 255, 255));
      p.drawRect(QRect(at - QPoint(6, 4), QSize(12, 9)));
      p.setBrush(QColor(30, 30, 30));
      p.drawEllipse(at, 2, 2);
      p.setBrush(Qt::NoBrush);
    }
  }
}

void TMapFrame::DrawRoute(QPainter& p, const TGpsTrack& route, const QColor& line,
                          const QColor& warning, bool selected) {
  const TGpsPointList& pts = route.Points;
  const int n = pts.Count();
  if (n == 0) return;
  const TRouteType type = route.RouteInfo.RouteType;
  const bool fai = type == rtTriFAI;
  const TMeasureTrackOptions& options = Preferences().MeasureOptions;
  p.setRenderHint(QPainter::Antialiasing, true);
  auto screen = [&](const TGpsPoint& pt) { return QPoint(fView.x2scrX(pt.calcX), fView.y2scrY(pt.calcY)); };
  const int width = selected ? 3 : 2;
  // Legs with the running distance at their ends.
  double sum = 0;
  for (int i = 1; i < n; ++i) {
    const bool faiLink = fai && (i == 1 || i == n - 1);
    if (!(fai && i == 1)) sum += pts[i].distanceToPrev;
    QColor color = line;
    if ((type == rtPPM || type == rtPPMLiv) && i == 1 &&
        pts[1].distanceToPrev < 0.2 * route.ProjectedDistance)
      color = warning;
    p.setPen(QPen(color, width, faiLink ? Qt::DotLine : Qt::SolidLine));
    p.drawLine(screen(pts[i - 1]), screen(pts[i]));
    if (!fai) {
      p.setPen(color.darker(150));
      p.drawText(screen(pts[i]) + QPoint(6, 14), DistanceText(sum));
    }
  }
  // By type: circles and the triangle's closing side and gap.
  auto circle = [&](const TGpsPoint& centre, double radius) {
    const TDistAz d = CalcDistanceLL(DefaultDatum(), centre.latitude + 0.1, centre.longitude + 0.1,
                                     centre.latitude, centre.longitude);
    const double lonDist01 = std::sin(d.Azimuth) * d.Distance, latDist01 = std::cos(d.Azimuth) * d.Distance;
    if (!(lonDist01 > 0) || !(latDist01 > 0)) return;
    const QPoint c = screen(centre);
    const QPoint east = fView.LonLat2ScrXY(centre.longitude + 0.1 * radius / lonDist01, centre.latitude);
    const QPoint north = fView.LonLat2ScrXY(centre.longitude, centre.latitude + 0.1 * radius / latDist01);
    p.setPen(QPen(line, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, std::abs(east.x() - c.x()), std::abs(north.y() - c.y()));
  };
  if (type == rtReturn) circle(pts[0], options.ReturnFlightFinishRadius);
  if (type == rtPPM || type == rtPPMLiv) circle(pts[0], options.PPMLivingstoneStartRadius);
  if (fai && n == 5) {
    p.setPen(QPen(line, width));
    p.drawLine(screen(pts[3]), screen(pts[1]));
    p.setPen(line.darker(150));
    const QPoint mid = (screen(pts[3]) + screen(pts[1])) / 2;
    p.drawText(mid + QPoint(6, 14), DistanceText(pts[1].distance));
    p.setPen(QPen(line, 1, Qt::DashLine));
    p.drawLine(screen(pts[0]), screen(pts[4]));
    p.drawText((screen(pts[0]) + screen(pts[4])) / 2 + QPoint(6, -4),
               QStringLiteral("-") + DistanceText(pts[4].distance));
  }
  // Name boxes.
  QFont font = p.font();
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  for (int i = 0; i < n; ++i) {
    QString text = pts[i].name;
    if (fai && (i == 0 || i == n - 1)) text += QStringLiteral(" ") + DistanceText(route.RouteInfo.Distance);
    bool turned = fai;
    if (i > 0 && i < n - 1 && !fai) {
      const double in = CalcDistance(pts[i - 1], pts[i]).Azimuth;
      const double out = CalcDistance(pts[i], pts[i + 1]).Azimuth;
      turned = std::fabs(AngleDiff(out, in)) >= M_PI / 2;
    }
    const QPoint at = screen(pts[i]);
    QRect box = p.fontMetrics().boundingRect(text).adjusted(-3, -1, 3, 1);
    box.moveTopLeft(at + QPoint(4, -box.height() - 4));
    const bool middle = i > 0 && i < n - 1;
    p.setPen(QPen(line.darker(160), 1));
    p.setBrush(middle && turned ? QColor(255, 255, 255) : line);
    p.drawRect(box);
    p.setPen(middle && turned ? line.darker(160) : QColor(255, 255, 255));
    p.drawText(box, Qt::AlignCenter, text);
    p.setPen(QPen(line.darker(160), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(at, 3, 3);
  }
  p.setBrush(Qt::NoBrush);
}
