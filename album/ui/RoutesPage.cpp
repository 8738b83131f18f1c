#include "album/ui/RoutesPage.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/PlannedRoutes.h"
#include "album/project/Preferences.h"
#include "album/project/TrackCommands.h"
#include "album/project/TrackList.h"
#include "album/project/TrackProps.h"
#include "album/track/GpsTrack.h"
#include "album/track/WayPoints.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/MapFrame.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TracksPage.h"
#include "album/ui/UploadWaypointsDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

TRoutesPage::TRoutesPage(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks) {
  struct TMeasureAction {
    QAction** action;
    const char* name;
    const char* caption;
    TRouteType rt;
  };
  const TMeasureAction measures[] = {
      {&MeasureTrackAction, "MeasureTrackAction", "Measure Track", rtNone},
      {&OpenDistanceAction, "OpenDistanceAction", "Open Distance", rtOD},
      {&ReturnFlightAction, "ReturnFlightAction", "Return Flight", rtReturn},
      {&TurnpointFlightAction, "TurnpointFlightAction", "Turnpoint Flight", rtPPM},
      {&FAITriangleAction, "FAITriangleAction", "FAI Triangle", rtTriFAI},
      {&PPMLivingstoneAction, "PPMLivingstoneAction", "Turn Points Livingstone", rtPPMLiv},
  };
  for (const TMeasureAction& m : measures) {
    *m.action = NewMainAction(parent, m.name, m.caption);
    (*m.action)->setIcon(icons::RouteImage(RouteTypeImageIndex(m.rt)));
    const TRouteType rt = m.rt;
    connect(*m.action, &QAction::triggered, this, [this, rt] { MeasureTrackCommand(rt); });
  }
  menu->addAction(MeasureTrackAction);
  QMenu* calcBest = menu->addMenu(QStringLiteral("Calculate Best"));
  calcBest->menuAction()->setObjectName(QStringLiteral("CalcBestMenuAction"));
  calcBest->addActions({OpenDistanceAction, ReturnFlightAction, TurnpointFlightAction,
                        FAITriangleAction, PPMLivingstoneAction});

  // Planned routes: on the map's context menu, the route list's and a submenu here.
  NewRouteHereAction = NewMainAction(parent, "NewRouteHereAction", "Start Route");
  RenameRouteAction = NewMainAction(parent, "RenameRouteAction", "Rename");
  DeleteRouteAction = NewMainAction(parent, "DeleteRouteAction", "Delete");
  SendRoutePointsToGPSAction =
      NewMainAction(parent, "SendRoutePointsToGPSAction", "Send Points to GPS");
  connect(NewRouteHereAction, &QAction::triggered, this, &TRoutesPage::NewRouteCommand);
  connect(RenameRouteAction, &QAction::triggered, this, &TRoutesPage::RenameRouteCommand);
  connect(DeleteRouteAction, &QAction::triggered, this, &TRoutesPage::DeleteRouteCommand);
  connect(SendRoutePointsToGPSAction, &QAction::triggered, this,
          &TRoutesPage::SendRoutePointsCommand);
  const QList<QAction*> routeActions{NewRouteHereAction, RenameRouteAction, DeleteRouteAction,
                                     SendRoutePointsToGPSAction};
  QMenu* planned = menu->addMenu(QStringLiteral("Planned Routes"));
  planned->menuAction()->setObjectName(QStringLiteral("PlannedRoutesMenuAction"));
  planned->addActions(routeActions);
  TProjectPages& pages = fHost.ProjectPages();
  pages.MapFrame->ContextActions = routeActions;
  pages.MapFrame->SetRoutes(&fLoadedRoutes);
  pages.RouteList->setContextMenuPolicy(Qt::ActionsContextMenu);
  pages.RouteList->addActions(routeActions);
  connect(pages.MapFrame, &TMapFrame::PlannedRouteChanged, this,
          [this](TGpsTrack* route) { PlannedRouteChanged(*route); });
  connect(pages.MapFrame, &TMapFrame::RouteSelected, this, &TRoutesPage::RouteSelected);
  connect(pages.RouteList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index != fHost.ProjectPages().MapFrame->SelectedRouteIndex())
      fHost.ProjectPages().MapFrame->SelectRoute(index);
  });
  // The check box shows and hides the route on the map.
  connect(pages.RouteList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    TLogBookDef* book = fHost.LogBook();
    const int index = item->data(0, Qt::UserRole).toInt();
    if (!book || index < 0 || index >= fLoadedRoutes.Count() ||
        !item->data(0, Qt::CheckStateRole).isValid())
      return;  // an item being made
    const bool visible = item->checkState(0) == Qt::Checked;
    if (fLoadedRoutes[index].visible == visible) return;
    fLoadedRoutes[index].visible = visible;
    routes::UpdateRoutesRouteData(*book, fLoadedRoutes, fLoadedRoutes[index]);
    fHost.ProjectPages().MapFrame->Repaint();
  });
}

// ------------------------------------------------------------------------- planned routes

QTreeWidgetItem* TRoutesPage::RouteItem(int index) const {
  QTreeWidget* list = fHost.ProjectPages().RouteList;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == index) return list->topLevelItem(i);
  return nullptr;
}

void TRoutesPage::SetRouteItem(QTreeWidgetItem* item, const TGpsTrack& route) {
  const QSignalBlocker block(item->treeWidget());
  const TRouteInfo info = route.Route ? route.Route->RouteInfo : TRouteInfo{};
  item->setText(0, route.Name);
  item->setText(1, Options().FormatDistanceWithText(info.Distance, QStringLiteral("0.00")));
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  item->setIcon(2, icons::RouteImage(RouteTypeImageIndex(info.RouteType)));
  item->setData(2, Qt::UserRole, RouteTypeImageIndex(info.RouteType));
  item->setData(1, Qt::UserRole, int(std::lround(info.Distance)));  // [m]
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, route.visible ? Qt::Checked : Qt::Unchecked);
}

void TRoutesPage::Clear() {
  fHost.ProjectPages().MapFrame->SelectRoute(-1);
  fHost.ProjectPages().RouteList->clear();
  fHost.ProjectPages().RouteProps->clear();
  fLoadedRoutes.Clear();
  fHost.ProjectPages().MapFrame->SetRoutes(&fLoadedRoutes);
}

void TRoutesPage::RefreshRouteList() {
  Clear();
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  routes::RefreshRoutes(*book, fLoadedRoutes, Preferences().MeasureOptions);
  QTreeWidget* list = fHost.ProjectPages().RouteList;
  for (int i = 0; i < fLoadedRoutes.Count(); ++i) {
    auto* item = new QTreeWidgetItem(list);
    item->setData(0, Qt::UserRole, i);
    SetRouteItem(item, fLoadedRoutes[i]);
  }
  fHost.ProjectPages().MapFrame->Repaint();
}

int TRoutesPage::SelectedRoute() const {
  const int index = fHost.ProjectPages().MapFrame->SelectedRouteIndex();
  return index >= 0 && index < fLoadedRoutes.Count() ? index : -1;
}

void TRoutesPage::SetRouteActionsEnabled(bool projectOpen) {
  const bool selected = projectOpen && SelectedRoute() >= 0;
  NewRouteHereAction->setEnabled(projectOpen);
  RenameRouteAction->setEnabled(selected);
  DeleteRouteAction->setEnabled(selected);
  SendRoutePointsToGPSAction->setEnabled(selected);
}

void TRoutesPage::ShowRouteTask(int index) {
  TProjectPages& pages = fHost.ProjectPages();
  if (index < 0 || index >= fLoadedRoutes.Count()) {
    pages.RouteProps->clear();
    return;
  }
  const TGpsTrack& route = fLoadedRoutes[index];
  pages.ShowRouteProps(
      BuildRouteProps(route, Options(), Preferences().MeasureOptions, fHost.AirProject()));
}

void TRoutesPage::RouteSelected(int index) {
  QTreeWidget* list = fHost.ProjectPages().RouteList;
  {
    const QSignalBlocker block(list);
    QTreeWidgetItem* item = RouteItem(index);
    list->setCurrentItem(item);
    if (!item) list->clearSelection();
  }
  ShowRouteTask(index);
  fHost.UpdateActions();
}

void TRoutesPage::NewRouteCommand() {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  const std::optional<QString> name =
      platform::AppMessageBox().Prompt(MainText("NewRoute", "New Route"),
                                       MainText("EnterRouteName", "Enter route name:"), QString());
  if (!name || name->trimmed().isEmpty()) return;
  TProjectPages& pages = fHost.ProjectPages();
  double lon, lat;
  pages.MapFrame->NewRoutePosition(lon, lat);
  const int index =
      routes::NewRoute(*book, fLoadedRoutes, *name, lon, lat, Preferences().MeasureOptions);
  auto* item = new QTreeWidgetItem(pages.RouteList);
  item->setData(0, Qt::UserRole, index);
  SetRouteItem(item, fLoadedRoutes[index]);
  pages.MapFrame->SelectRoute(index);
  pages.PagesWaypoints->setCurrentIndex(2);
  PlannedRouteChanged(fLoadedRoutes[index]);
  fHost.SaveLogBook();
}

void TRoutesPage::PlannedRouteChanged(TGpsTrack& route) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  const int index = routes::UpdateRoutesRouteData(*book, fLoadedRoutes, route);
  if (index < 0) return;
  if (QTreeWidgetItem* item = RouteItem(index)) SetRouteItem(item, route);
  if (index == SelectedRoute()) ShowRouteTask(index);
  fHost.ProjectPages().MapFrame->Repaint();
}

void TRoutesPage::RenameRouteCommand() {
  TLogBookDef* book = fHost.LogBook();
  const int index = SelectedRoute();
  if (!book || index < 0) return;
  const std::optional<QString> name = platform::AppMessageBox().Prompt(
      MainText("RenameRoute", "Rename Route"), MainText("RenameRouteNewName", "New name:"),
      fLoadedRoutes[index].Name);
  if (!name || name->trimmed().isEmpty()) return;
  routes::RenameRoute(*book, fLoadedRoutes, index, *name);
  if (QTreeWidgetItem* item = RouteItem(index)) SetRouteItem(item, fLoadedRoutes[index]);
  fHost.SaveLogBook();
}

void TRoutesPage::DeleteRouteCommand() {
  TLogBookDef* book = fHost.LogBook();
  const int index = SelectedRoute();
  if (!book || index < 0) return;
  if (platform::AppMessageBox().ShowMessage(
          MainText("DeleteRouteQuery", "Are you sure you want to delete this route?"),
          platform::MsgIcon::Confirmation, platform::mbOK | platform::mbCancel) != platform::mbOK)
    return;
  TProjectPages& pages = fHost.ProjectPages();
  pages.MapFrame->SelectRoute(-1);
  QTreeWidgetItem* gone = RouteItem(index);
  routes::DeleteRoute(*book, fLoadedRoutes, index);
  {
    const QSignalBlocker block(pages.RouteList);
    delete gone;
    for (int i = 0; i < pages.RouteList->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = pages.RouteList->topLevelItem(i);
      const int tag = item->data(0, Qt::UserRole).toInt();
      if (tag > index) item->setData(0, Qt::UserRole, tag - 1);
    }
    pages.RouteList->setCurrentItem(nullptr);
  }
  pages.RouteProps->clear();
  pages.MapFrame->Repaint();
  // Saved like every other change of the routes.
  fHost.SaveLogBook();
  fHost.UpdateActions();
}

void TRoutesPage::SendRoutePointsCommand() {
  const int index = SelectedRoute();
  if (index < 0) return;
  auto text = [](const char* item, const char* english) {
    return Tr(QStringLiteral("GPSDownload"), QLatin1String(item), QLatin1String(english));
  };
  platform::IMessageBox& box = platform::AppMessageBox();
  QString prefix = fLastPrefix;
  for (;;) {
    const std::optional<QString> typed = box.Prompt(
        MainText("SendRoutePointsToGPS", "Send Points to GPS"),
        text("EnterPrefix", "Enter waypoints prefix (ex. A, points will be named A1,A2,...)"),
        prefix);
    if (!typed) return;
    prefix = *typed;
    const routes::TPrefixCheck check = routes::CheckWaypointPrefix(prefix);
    if (check == routes::TPrefixCheck::Ok) break;
    box.ShowMessage(
        check == routes::TPrefixCheck::Empty
            ? text("PrefixNotEmpty", "Prefix must not be empty.")
            : text("InvalidPrefix", "Prefix must contain only latin letters and digits."),
        platform::MsgIcon::Error, platform::mbOK);
  }
  fLastPrefix = prefix;
  TGPSWayPointList waypoints;
  routes::RoutePointsAsWaypoints(fLoadedRoutes[index], prefix, waypoints);
  if (waypoints.Count() > 0) TUploadWaypointsDlg::SendWaypoints(waypoints, fHost.DialogParent());
}

void TRoutesPage::ShowTrack(TGpsTrack* track) {
  TProjectPages& pages = fHost.ProjectPages();
  if (track)
    pages.ShowTrackProps(
        BuildTrackProps(*track, Options(), Preferences().MeasureOptions, fHost.AirProject()));
  else
    pages.ClearTrackProps();
}

void TRoutesPage::MeasureTrackCommand(TRouteType rt) {
  TLogBookDef* book = fHost.LogBook();
  TGpsTrack* mapTrack = fTracks.MapTrack();
  if (!book || !mapTrack) return;
  TGpsTrack& track = *mapTrack;
  {
    TProgressWindow progress(fHost.DialogParent());
    TWaitCursor wait;
    tracks::MeasureTrack(*book, track, rt, Preferences().MeasureOptions, platform::AppMessageBox(),
                         progress);
  }
  ShowRoute(track);
}

void TRoutesPage::RouteEdited(TGpsTrack& track) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  tracks::UpdateTracksRouteData(*book, track);
  book->SetModified(true);
  ShowRoute(track);
}

void TRoutesPage::ShowRoute(TGpsTrack& track) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  // The task rows, the list item, the map and the chart's route labels follow the new route.
  fTracks.RefreshElevationChart();
  TProjectPages& pages = fHost.ProjectPages();
  if (pages.TrackProps->topLevelItemCount() == 0) ShowTrack(&track);
  const TTaskValues values = TaskValues(track, Options(), Preferences().MeasureOptions);
  for (QTreeWidgetItemIterator it(pages.TrackProps); *it; ++it)
    switch ((*it)->data(0, Qt::UserRole).toInt()) {
      case tagTaskDistance:
        (*it)->setText(1, values.distance);
        break;
      case tagTaskType:
        (*it)->setText(1, values.type);
        break;
      case tagTaskScore:
        (*it)->setText(1, values.score);
        break;
      default:
        break;
    }
  QTreeWidgetItem* item = pages.FindTrackItem(track.Name);
  pages.SetTrackRoute(
      item, track.Route ? values.distance + ' ' + Options().UnitText(utDistance) : QString(),
      RouteTypeImageIndex(track.Route ? track.Route->RouteInfo.RouteType : rtNone));
  const int entry = book->Tracks.FindTrack(track.Name + QStringLiteral(".gpx"));
  if (entry >= 0 && book->Tracks[entry].RecordID >= 0 && book->tables.Count() > 0)
    pages.RefreshRecordLine(book->tables[0], book->Tracks[entry].RecordID);
  pages.MapFrame->Repaint();
}
