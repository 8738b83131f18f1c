#pragma once
// The pages of the main window that show the open project: the records (list and the selected
// record), the tracks (list, the selected track's properties, the map and room for the
// elevation chart); beside the track list the waypoint folders and the planned routes.

#include "album/project/TrackList.h"
#include "album/project/TrackProps.h"

#include <QTabWidget>

class QLabel;
class TRecordDataView;
class QTreeWidget;
class QTreeWidgetItem;
class TMapFrame;
class TTableDef;

// Item data of the lists.
constexpr int kRowRole = Qt::UserRole;      // record list: row of the table
constexpr int kEntryRole = Qt::UserRole;    // track list: registry entry
constexpr int kTagRole = Qt::UserRole + 1;  // track list: loaded track, -1 none, -2 a group
constexpr int kGroupTag = -2;

class TProjectPages : public QTabWidget {
  Q_OBJECT
 public:
  explicit TProjectPages(QWidget* parent = nullptr);

  // Page captions and fixed texts in the current language.
  void Translate();
  // Empties every list and view (no project).
  void Clear();

  // Records: the columns are the grid fields' captions.
  void FillRecords(const TTableDef& table);
  // Rewrites (or adds) the line of a row.
  void RefreshRecordLine(const TTableDef& table, int row);
  // The row of the one selected record, -1 when none or several.
  int SelectedRecordRow() const;
  int SelectedRecordCount() const;
  void SelectRecordRow(int row);
  // The record list's line of a row (also the import preview's).
  static QTreeWidgetItem* NewRecordItem(const TTableDef& table, int row);

  // Tracks.
  void FillTracks(const std::vector<TTrackListGroup>& groups);
  // The track items selected (group items excluded).
  QList<QTreeWidgetItem*> SelectedTrackItems() const;
  QTreeWidgetItem* FindTrackItem(const QString& name) const;
  void SelectTrackItem(QTreeWidgetItem* item);
  // Sets a track item's columns for its route (distance with unit, route image).
  void SetTrackRoute(QTreeWidgetItem* item, const QString& distanceText, int routeImage);
  void SetTrackLinked(QTreeWidgetItem* item, bool linked);
  void ShowTrackProps(const std::vector<TPropGroup>& groups);
  void ClearTrackProps();
  // The task of a planned route.
  void ShowRouteProps(const std::vector<TPropGroup>& groups);

  // Fills a property tree with groups of rows (the group's and row's tag as item data).
  static void FillProps(QTreeWidget* tree, const std::vector<TPropGroup>& groups);

  QTreeWidget* LogDataList;
  TRecordDataView* RecordView;
  QTabWidget* PagesWaypoints;  // tracks, waypoints, routes
  QTreeWidget* TrackList;
  QTreeWidget* TrackProps;
  TMapFrame* MapFrame;
  QWidget* ChartArea;  // holds the elevation chart (the tracks page puts it there)
  QTreeWidget* WaypointTree;
  QTreeWidget* RouteList;
  QTreeWidget* RouteProps;
};
