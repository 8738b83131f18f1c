#pragma once
// The Waypoints tab of the tracks page: the project's waypoint folders as a tree (a folder
// item per folder, a child per waypoint), always with the "Unsorted" folder, drawn on the map;
// and the commands on them: new folder, import of a waypoint file as a folder, add, edit, move
// to another folder, delete, and send to a GPS unit.

#include "album/track/WayPoints.h"

#include <QList>
#include <QObject>
#include <QStringList>

class IPageHost;
class QAction;
class QMenu;
class QTreeWidgetItem;

class TWaypointsPage : public QObject {
  Q_OBJECT
 public:
  // Creates the waypoint actions and adds them to menu.
  TWaypointsPage(IPageHost& host, QMenu* menu, QObject* parent);

  // A project opened: its folders are loaded (files that cannot be read are named in one
  // message), the tree rebuilt and the map shows them. Clear forgets them (no project).
  void LoadFolders();
  void Clear();
  // Rebuilds the tree from the folders, keeping the focused folder or waypoint, and redraws
  // the map.
  void RefreshTree();

  void NewFolderCommand();
  void ImportWaypointsCommand();
  // The import of chosen files (the file dialog's part done).
  void ImportWaypointFiles(const QStringList& files);
  void NewWaypointCommand();
  void EditWaypointCommand();
  void MoveToFolderCommand();
  // Moves the selected waypoints of the focused waypoint's folder to folder to.
  bool MoveSelectedTo(int to);
  void SendToGpsCommand();
  // Deletes the selected waypoints (or the one selected folder) after asking.
  void DeleteSelected();

  // The caption of the focused item (the view state's SelectedWaypoint), and focusing the
  // first waypoint (else folder) item of a caption.
  QString FocusedCaption() const;
  void FocusCaption(const QString& caption);
  // Waypoints and folders selected in the tree.
  int SelectedItemCount() const;
  void SetActionsEnabled(bool projectOpen);
  TGpsWayPointFiles& Files() { return fFiles; }

  QAction* NewWaypointsFolderAction;
  QAction* ImportWaypointsAction;
  QAction* NewWPTAction;
  QAction* EditWPTAction;
  QAction* MoveWPToFolderAction;
  QAction* SendWPToGPSAction;

 private:
  // Folder and waypoint index of a tree item (waypoint -1 for a folder item).
  static int FolderOf(const QTreeWidgetItem* item);
  static int WaypointOf(const QTreeWidgetItem* item);
  // The folder the focused item belongs to; -1 when none.
  int FocusedFolder() const;
  // Waypoint indices selected in folder.
  QList<int> SelectedWaypoints(int folder) const;
  void ShowError(const QString& text);
  void Focus(int folder, int waypoint);

  IPageHost& fHost;
  TGpsWayPointFiles fFiles;
};
