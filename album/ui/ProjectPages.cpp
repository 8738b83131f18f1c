#include "album/ui/ProjectPages.h"

#include "album/locale/Localization.h"
#include "album/logbook/TableDef.h"
#include "album/project/RecordList.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/MapFrame.h"
#include "album/ui/RecordDataView.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QLatin1String(text));
}

QTreeWidget* NewTree(QWidget* parent, const char* name, int columns) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(QLatin1String(name));
  tree->setColumnCount(columns);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setAlternatingRowColors(true);
  return tree;
}

}  // namespace

TProjectPages::TProjectPages(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("PagesMain"));

  // Records: the list above the selected record.
  auto* records = new QSplitter(Qt::Vertical, this);
  records->setObjectName(QStringLiteral("RecordsSplitter"));
  LogDataList = NewTree(records, "LogDataList", 1);
  LogDataList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LogDataList->setSortingEnabled(false);
  RecordView = new TRecordDataView(records);
  RecordView->setObjectName(QStringLiteral("RecordView"));
  records->addWidget(LogDataList);
  records->addWidget(RecordView);
  records->setStretchFactor(0, 3);
  records->setStretchFactor(1, 2);
  addTab(records, QString());

  // Tracks: lists and properties at the left, map and chart at the right.
  auto* tracks = new QSplitter(Qt::Horizontal, this);
  auto* left = new QSplitter(Qt::Vertical, tracks);
  PagesWaypoints = new QTabWidget(left);
  PagesWaypoints->setObjectName(QStringLiteral("PagesWaypoints"));
  TrackList = NewTree(PagesWaypoints, "TrackList", 3);
  TrackList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TrackList->setRootIsDecorated(true);
  TrackList->header()->setStretchLastSection(false);
  TrackList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  TrackList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  TrackList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  PagesWaypoints->addTab(TrackList, QString());
  // Waypoint folders, each with its waypoints.
  WaypointTree = NewTree(PagesWaypoints, "WaypointTree", 6);
  WaypointTree->setRootIsDecorated(true);
  WaypointTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  PagesWaypoints->addTab(WaypointTree, QString());
  // Planned routes above the task of the selected one.
  auto* routes = new QSplitter(Qt::Vertical, PagesWaypoints);
  routes->setObjectName(QStringLiteral("RoutesPage"));
  RouteList = NewTree(routes, "RouteList", 3);
  RouteList->header()->setStretchLastSection(false);
  RouteList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  RouteList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  RouteList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  RouteProps = NewTree(routes, "RouteProps", 2);
  RouteProps->setRootIsDecorated(true);
  RouteProps->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  routes->addWidget(RouteList);
  routes->addWidget(RouteProps);
  routes->setStretchFactor(0, 2);
  routes->setStretchFactor(1, 1);
  PagesWaypoints->addTab(routes, QString());
  TrackProps = NewTree(left, "TrackProps", 2);
  TrackProps->setRootIsDecorated(true);
  TrackProps->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  left->setObjectName(QStringLiteral("TrackListSplitter"));
  left->addWidget(PagesWaypoints);
  left->addWidget(TrackProps);
  left->setStretchFactor(0, 1);
  left->setStretchFactor(1, 1);
  auto* right = new QSplitter(Qt::Vertical, tracks);
  right->setObjectName(QStringLiteral("MapSplitter"));
  MapFrame = new TMapFrame(right);
  ChartArea = new QWidget(right);
  ChartArea->setObjectName(QStringLiteral("ChartArea"));
  (new QVBoxLayout(ChartArea))->setContentsMargins(0, 0, 0, 0);
  right->addWidget(MapFrame);
  right->addWidget(ChartArea);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 1);
  tracks->addWidget(left);
  tracks->addWidget(right);
  tracks->setStretchFactor(0, 2);
  tracks->setStretchFactor(1, 3);
  tracks->setObjectName(QStringLiteral("TracksSplitter"));
  addTab(tracks, QString());
  Clear();
  // The captions come with the window's translation (Translate).
}

void TProjectPages::Translate() {
  setTabText(0, T("PagesMain.Records", "Records"));
  setTabText(1, T("PagesMain.Tracks", "Tracks"));
  PagesWaypoints->setTabText(0, T("PagesWaypoints.Tracks", "Tracks"));
  PagesWaypoints->setTabText(1, T("PagesWaypoints.Waypoints", "Waypoints"));
  PagesWaypoints->setTabText(2, T("PagesWaypoints.Routes", "Routes"));
  WaypointTree->setHeaderLabels(
      {T("WaypointsList.Name", "Name"), T("WaypointsList.Altitude", "Altitude"),
       T("WaypointsList.Latitude", "Latitude"), T("WaypointsList.Longitude", "Longitude"),
       T("WaypointsList.Comment", "Comment"), T("WaypointsList.Description", "Description")});
  TrackList->setHeaderLabels(
      {T("TrackList.Track", "Track"), T("TrackList.Distance", "Distance"), QString()});
  TrackProps->setHeaderLabels(
      {T("TrackProps.Property", "Property"), T("TrackProps.Value", "Value")});
  RouteList->setHeaderLabels(
      {T("RouteList.Route", "Route"), T("TrackList.Distance", "Distance"), QString()});
  RouteProps->setHeaderLabels(
      {T("TrackProps.Property", "Property"), T("TrackProps.Value", "Value")});
  MapFrame->Translate();
}

void TProjectPages::Clear() {
  MapFrame->ShowTrack(nullptr);
  LogDataList->clear();
  LogDataList->setColumnCount(1);
  LogDataList->setHeaderLabels({QString()});
  LogDataList->setHeaderHidden(true);  // no project, no fields to head
  RecordView->clear();
  TrackList->clear();
  TrackProps->clear();
  WaypointTree->clear();
  RouteList->clear();
  RouteProps->clear();
}

QTreeWidgetItem* TProjectPages::NewRecordItem(const TTableDef& table, int row) {
  auto* item = new QTreeWidgetItem;
  const TRecordLine line = RecordLine(table, row);
  for (int c = 0; c < line.columns.size(); ++c)
    item->setText(c + 1, line.columns[c]);
  item->setIcon(0, icons::RecordState(line.stateImage));
  if (line.trackImage) item->setIcon(1, icons::RecordTrack());
  item->setData(0, kRowRole, row);
  return item;
}

void TProjectPages::FillRecords(const TTableDef& table) {
  LogDataList->clear();
  QStringList headers{QString()};
  for (int field : RecordListFields(table))
    headers.append(table.Fields[field].Caption.isEmpty() ? table.Fields[field].Name
                                                         : table.Fields[field].Caption);
  LogDataList->setColumnCount(int(headers.size()));
  LogDataList->setHeaderLabels(headers);
  LogDataList->setHeaderHidden(false);
  for (const TRecordLine& line : RecordLines(table))
    LogDataList->addTopLevelItem(NewRecordItem(table, line.row));
  LogDataList->header()->resizeSections(QHeaderView::ResizeToContents);
}

void TProjectPages::RefreshRecordLine(const TTableDef& table, int row) {
  for (int i = 0; i < LogDataList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = LogDataList->topLevelItem(i);
    if (item->data(0, kRowRole).toInt() != row) continue;
    QTreeWidgetItem* fresh = NewRecordItem(table, row);
    for (int c = 0; c < LogDataList->columnCount(); ++c) {
      item->setText(c, fresh->text(c));
      item->setIcon(c, fresh->icon(c));
    }
    delete fresh;
    return;
  }
  LogDataList->addTopLevelItem(NewRecordItem(table, row));
}

int TProjectPages::SelectedRecordCount() const {
  return int(LogDataList->selectedItems().size());
}

int TProjectPages::SelectedRecordRow() const {
  const QList<QTreeWidgetItem*> selected = LogDataList->selectedItems();
  return selected.size() == 1 ? selected[0]->data(0, kRowRole).toInt() : -1;
}

void TProjectPages::SelectRecordRow(int row) {
  for (int i = 0; i < LogDataList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = LogDataList->topLevelItem(i);
    if (item->data(0, kRowRole).toInt() == row) {
      LogDataList->setCurrentItem(item);
      return;
    }
  }
}

void TProjectPages::FillTracks(const std::vector<TTrackListGroup>& groups) {
  TrackList->clear();
  for (const TTrackListGroup& group : groups) {
    QTreeWidgetItem* parentItem = nullptr;
    if (!group.caption.isEmpty()) {
      parentItem = new QTreeWidgetItem(TrackList, {group.caption});
      parentItem->setIcon(0, icons::Group());
      parentItem->setData(0, kTagRole, kGroupTag);
      parentItem->setData(0, kEntryRole, -1);
      QFont font = parentItem->font(0);
      font.setBold(true);
      parentItem->setFont(0, font);
    }
    for (const TTrackListItem& t : group.items) {
      auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TrackList);
      item->setText(0, t.caption);
      item->setText(1, t.lengthText);
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      item->setIcon(0, icons::Track(t.linked));
      item->setIcon(2, icons::RouteImage(t.routeImage));
      item->setData(2, Qt::UserRole, t.routeImage);
      item->setData(0, kEntryRole, t.entry);
      item->setData(0, kTagRole, -1);
    }
  }
  TrackList->expandAll();
}

QList<QTreeWidgetItem*> TProjectPages::SelectedTrackItems() const {
  QList<QTreeWidgetItem*> items;
  for (QTreeWidgetItem* item : TrackList->selectedItems())
    if (item->data(0, kTagRole).toInt() != kGroupTag) items.append(item);
  return items;
}

QTreeWidgetItem* TProjectPages::FindTrackItem(const QString& name) const {
  const QList<QTreeWidgetItem*> found =
      TrackList->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
  for (QTreeWidgetItem* item : found)
    if (item->data(0, kTagRole).toInt() != kGroupTag) return item;
  return nullptr;
}

void TProjectPages::SelectTrackItem(QTreeWidgetItem* item) {
  TrackList->clearSelection();
  if (!item) return;
  TrackList->setCurrentItem(item);
  item->setSelected(true);
  TrackList->scrollToItem(item);
}

void TProjectPages::SetTrackRoute(QTreeWidgetItem* item, const QString& distanceText,
                                  int routeImage) {
  if (!item) return;
  item->setText(1, distanceText);
  item->setIcon(2, icons::RouteImage(routeImage));
  item->setData(2, Qt::UserRole, routeImage);
}

void TProjectPages::SetTrackLinked(QTreeWidgetItem* item, bool linked) {
  if (item) item->setIcon(0, icons::Track(linked));
}

void TProjectPages::ShowTrackProps(const std::vector<TPropGroup>& groups) {
  FillProps(TrackProps, groups);
}

void TProjectPages::ShowRouteProps(const std::vector<TPropGroup>& groups) {
  FillProps(RouteProps, groups);
}

void TProjectPages::FillProps(QTreeWidget* tree, const std::vector<TPropGroup>& groups) {
  tree->clear();
  for (const TPropGroup& g : groups) {
    auto* group = new QTreeWidgetItem(tree, {g.caption});
    group->setData(0, Qt::UserRole, g.tag);
    QFont font = group->font(0);
    font.setBold(true);
    group->setFont(0, font);
    for (const TPropRow& r : g.rows) {
      auto* row = new QTreeWidgetItem(group, {r.caption, r.value});
      row->setData(0, Qt::UserRole, r.tag);
      row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  tree->expandAll();
}

void TProjectPages::ClearTrackProps() {
  TrackProps->clear();
}
