#include "album/ui/WaypointsPage.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/ImportFormats.h"
#include "album/project/WaypointFolders.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/CoordsFrame.h"
#include "album/ui/MapFrame.h"
#include "album/ui/MoveWaypointsDialog.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/UploadWaypointsDialog.h"
#include "album/ui/WaypointEditor.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kFolderRole = Qt::UserRole;
constexpr int kWaypointRole = Qt::UserRole + 1;

QString Coordinate(double degrees) {
  return QString::number(degrees, 'f', 6);
}

}  // namespace

TWaypointsPage::TWaypointsPage(IPageHost& host, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host) {
  NewWaypointsFolderAction =
      NewMainAction(parent, "NewWaypointsFolderAction", "New Waypoints Folder");
  ImportWaypointsAction = NewMainAction(parent, "ImportWaypointsAction", "Import Waypoints...");
  NewWPTAction = NewMainAction(parent, "NewWPTAction", "Add waypoint");
  EditWPTAction = NewMainAction(parent, "EditWPTAction", "Edit Waypoint...");
  MoveWPToFolderAction = NewMainAction(parent, "MoveWPToFolderAction", "Move to...");
  SendWPToGPSAction = NewMainAction(parent, "SendWPToGPSAction", "Send to GPS");
  connect(NewWaypointsFolderAction, &QAction::triggered, this, &TWaypointsPage::NewFolderCommand);
  connect(ImportWaypointsAction, &QAction::triggered, this,
          &TWaypointsPage::ImportWaypointsCommand);
  connect(NewWPTAction, &QAction::triggered, this, &TWaypointsPage::NewWaypointCommand);
  connect(EditWPTAction, &QAction::triggered, this, &TWaypointsPage::EditWaypointCommand);
  connect(MoveWPToFolderAction, &QAction::triggered, this, &TWaypointsPage::MoveToFolderCommand);
  connect(SendWPToGPSAction, &QAction::triggered, this, &TWaypointsPage::SendToGpsCommand);
  menu->addActions({NewWaypointsFolderAction, ImportWaypointsAction, NewWPTAction, EditWPTAction,
                    MoveWPToFolderAction, SendWPToGPSAction});

  QTreeWidget* tree = fHost.ProjectPages().WaypointTree;
  tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  tree->addActions({NewWaypointsFolderAction, ImportWaypointsAction, NewWPTAction, EditWPTAction,
                    MoveWPToFolderAction, SendWPToGPSAction});
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { fHost.UpdateActions(); });
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (WaypointOf(item) >= 0) EditWaypointCommand();
  });
  fHost.ProjectPages().MapFrame->SetWaypointFiles(&fFiles);
}

int TWaypointsPage::FolderOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kFolderRole).toInt() : -1;
}

int TWaypointsPage::WaypointOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kWaypointRole).toInt() : -1;
}

void TWaypointsPage::ShowError(const QString& text) {
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

void TWaypointsPage::LoadFolders() {
  fFiles.Clear();
  QStringList errors;
  fFiles.LoadWaypoints(fHost.WaypointsFolder(), &errors);
  waypoints::EnsureUnsorted(fFiles, fHost.WaypointsFolder());
  RefreshTree();
  if (!errors.isEmpty()) ShowError(errors.join('\n'));
}

void TWaypointsPage::Clear() {
  fFiles.Clear();
  fHost.ProjectPages().WaypointTree->clear();
  fHost.ProjectPages().MapFrame->Repaint();
}

void TWaypointsPage::RefreshTree() {
  QTreeWidget* tree = fHost.ProjectPages().WaypointTree;
  QTreeWidgetItem* focused = tree->currentItem();
  const QString waypoint = WaypointOf(focused) >= 0 ? focused->text(0) : QString();
  const QString folder =
      focused ? (WaypointOf(focused) >= 0 ? focused->parent()->text(0) : focused->text(0))
              : QString();
  if (fHost.LogBook()) waypoints::EnsureUnsorted(fFiles, fHost.WaypointsFolder());
  const QSignalBlocker block(tree);
  tree->clear();
  for (int f = 0; f < fFiles.Count(); ++f) {
    const TGPSWayPointList& list = fFiles[f];
    auto* folderItem = new QTreeWidgetItem(tree, {list.Name()});
    folderItem->setIcon(0, icons::Group());
    folderItem->setData(0, kFolderRole, f);
    folderItem->setData(0, kWaypointRole, -1);
    QFont bold = folderItem->font(0);
    bold.setBold(true);
    folderItem->setFont(0, bold);
    for (int w = 0; w < list.Count(); ++w) {
      const TGpsWayPoint& wp = list[w];
      auto* item = new QTreeWidgetItem(
          folderItem, {wp.name, Options().FormatAltitude(wp.altitude), Coordinate(wp.latitude),
                       Coordinate(wp.longitude), wp.Comment, wp.Description});
      item->setData(0, kFolderRole, f);
      item->setData(0, kWaypointRole, w);
      for (int c = 1; c <= 3; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  tree->expandAll();
  tree->resizeColumnToContents(0);
  FocusCaption(waypoint.isEmpty() ? folder : waypoint);
  if (!tree->currentItem() && !folder.isEmpty()) FocusCaption(folder);
  fHost.ProjectPages().MapFrame->Repaint();
}

void TWaypointsPage::Focus(int folder, int waypoint) {
  QTreeWidget* tree = fHost.ProjectPages().WaypointTree;
  if (folder < 0 || folder >= tree->topLevelItemCount()) return;
  QTreeWidgetItem* item = tree->topLevelItem(folder);
  if (waypoint >= 0 && waypoint < item->childCount()) item = item->child(waypoint);
  tree->clearSelection();
  tree->setCurrentItem(item);
  item->setSelected(true);
  tree->scrollToItem(item);
}

QString TWaypointsPage::FocusedCaption() const {
  const QTreeWidgetItem* item = fHost.ProjectPages().WaypointTree->currentItem();
  return item ? item->text(0) : QString();
}

void TWaypointsPage::FocusCaption(const QString& caption) {
  if (caption.isEmpty()) return;
  QTreeWidget* tree = fHost.ProjectPages().WaypointTree;
  for (int f = 0; f < tree->topLevelItemCount(); ++f) {
    QTreeWidgetItem* folder = tree->topLevelItem(f);
    for (int w = 0; w < folder->childCount(); ++w)
      if (folder->child(w)->text(0) == caption) return Focus(f, w);
  }
  for (int f = 0; f < tree->topLevelItemCount(); ++f)
    if (tree->topLevelItem(f)->text(0) == caption) return Focus(f, -1);
}

int TWaypointsPage::FocusedFolder() const {
  const int folder = FolderOf(fHost.ProjectPages().WaypointTree->currentItem());
  return folder >= 0 && folder < fFiles.Count() ? folder : -1;
}

QList<int> TWaypointsPage::SelectedWaypoints(int folder) const {
  QList<int> indices;
  for (QTreeWidgetItem* item : fHost.ProjectPages().WaypointTree->selectedItems())
    if (FolderOf(item) == folder && WaypointOf(item) >= 0) indices << WaypointOf(item);
  return indices;
}

int TWaypointsPage::SelectedItemCount() const {
  return int(fHost.ProjectPages().WaypointTree->selectedItems().size());
}

void TWaypointsPage::SetActionsEnabled(bool projectOpen) {
  const int folder = FocusedFolder();
  const bool waypointFocused =
      folder >= 0 && WaypointOf(fHost.ProjectPages().WaypointTree->currentItem()) >= 0;
  NewWaypointsFolderAction->setEnabled(projectOpen);
  ImportWaypointsAction->setEnabled(projectOpen);
  NewWPTAction->setEnabled(projectOpen);
  EditWPTAction->setEnabled(projectOpen && waypointFocused);
  MoveWPToFolderAction->setEnabled(projectOpen && waypointFocused);
  SendWPToGPSAction->setEnabled(projectOpen && folder >= 0 &&
                                (waypointFocused || fFiles[folder].Count() > 0));
}

void TWaypointsPage::NewFolderCommand() {
  if (!fHost.LogBook()) return;
  const std::optional<QString> name = platform::AppMessageBox().Prompt(
      MainText("NewWaypointFolderCaption", "Create waypoints folder"),
      MainText("NewWaypointFolderLabel", "Folder name:"), QString());
  if (!name) return;
  const int index =
      waypoints::NewFolder(fFiles, fHost.WaypointsFolder(), *name, platform::AppMessageBox());
  if (index < 0) return;
  RefreshTree();
  Focus(index, -1);
}

void TWaypointsPage::ImportWaypointsCommand() {
  if (!fHost.LogBook()) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      fHost.DialogParent(), QString(), QString(),
      Tr(QStringLiteral("Main"), QStringLiteral("ImportWaypointsFilter"), WaypointImportFilter()));
  if (!files.isEmpty()) ImportWaypointFiles(files);
}

void TWaypointsPage::ImportWaypointFiles(const QStringList& files) {
  if (!fHost.LogBook()) return;
  QString last;
  {
    TProgressWindow progress(fHost.DialogParent());
    TWaitCursor wait;
    for (const QString& file : files) {
      const QString name = waypoints::ImportWaypointFile(file, fHost.WaypointsFolder(),
                                                         platform::AppMessageBox(), progress);
      if (!name.isEmpty()) last = name;
    }
  }
  QTreeWidget* tree = fHost.ProjectPages().WaypointTree;
  tree->setCurrentItem(nullptr);
  LoadFolders();
  FocusCaption(last);
  fHost.UpdateActions();
}

void TWaypointsPage::NewWaypointCommand() {
  if (!fHost.LogBook()) return;
  TWaypointEditor editor(fHost.DialogParent());
  double lon, lat;
  fHost.ProjectPages().MapFrame->NewRoutePosition(lon, lat);
  editor.Coords->SetPosition(lat, lon, 0);
  if (editor.exec() != QDialog::Accepted) return;
  TGpsWayPoint wp;
  editor.FillWaypoint(wp);
  int folder = FocusedFolder();
  if (folder < 0) folder = waypoints::EnsureUnsorted(fFiles, fHost.WaypointsFolder());
  QString error;
  if (!waypoints::AddWaypoint(fFiles, folder, wp, &error)) ShowError(error);
  RefreshTree();
  Focus(folder, fFiles[folder].Count() - 1);
}

void TWaypointsPage::EditWaypointCommand() {
  QTreeWidgetItem* item = fHost.ProjectPages().WaypointTree->currentItem();
  const int folder = FolderOf(item), index = WaypointOf(item);
  if (folder < 0 || folder >= fFiles.Count() || index < 0 || index >= fFiles[folder].Count())
    return;
  TGpsWayPoint& wp = fFiles[folder][index];
  TWaypointEditor editor(fHost.DialogParent());
  editor.SetWaypoint(wp);
  if (editor.exec() != QDialog::Accepted) return;
  editor.FillWaypoint(wp);
  QString error;
  if (!fFiles.UpdateFile(folder, &error)) ShowError(error);
  RefreshTree();
  Focus(folder, index);
}

void TWaypointsPage::MoveToFolderCommand() {
  if (FocusedFolder() < 0) return;
  QStringList names;
  for (const TGPSWayPointList& list : fFiles)
    names << list.Name();
  TMoveWPToDlg dialog(names, fHost.DialogParent());
  if (dialog.exec() == QDialog::Accepted) MoveSelectedTo(dialog.Folder());
}

bool TWaypointsPage::MoveSelectedTo(int to) {
  const int from = FocusedFolder();
  QList<int> moved = SelectedWaypoints(from);
  if (from < 0 || moved.isEmpty() || to < 0 || to >= fFiles.Count() || to == from) return false;
  const int firstNew = fFiles[to].Count();
  QString error;
  const bool written = waypoints::MoveWaypoints(fFiles, from, moved, to, &error);
  if (!written && !error.isEmpty()) ShowError(error);
  fHost.ProjectPages().WaypointTree->setCurrentItem(nullptr);
  RefreshTree();
  Focus(to, firstNew);
  return written;
}

void TWaypointsPage::SendToGpsCommand() {
  const int folder = FocusedFolder();
  if (folder < 0) return;
  QList<int> chosen = SelectedWaypoints(folder);
  if (chosen.isEmpty())  // a folder: all its waypoints
    for (int i = 0; i < fFiles[folder].Count(); ++i)
      chosen << i;
  std::sort(chosen.begin(), chosen.end());
  TGPSWayPointList send;
  for (int i : chosen) {
    auto copy = std::make_unique<TGpsWayPoint>();
    copy->Assign(fFiles[folder][i]);
    send.Add(std::move(copy));
  }
  if (send.Count() > 0) TUploadWaypointsDlg::SendWaypoints(send, fHost.DialogParent());
}

void TWaypointsPage::DeleteSelected() {
  const int folder = FocusedFolder();
  if (folder < 0) return;
  const QList<int> chosen = SelectedWaypoints(folder);
  platform::IMessageBox& box = platform::AppMessageBox();
  QString error;
  if (!chosen.isEmpty()) {
    if (box.ShowMessage(MainText("DeleteWaypointQuery",
                                 "Are you sure you want to delete selected waypoint(s) ? This "
                                 "operation is not undoable."),
                        platform::MsgIcon::Confirmation,
                        platform::mbOK | platform::mbCancel) != platform::mbOK)
      return;
    if (!waypoints::DeleteWaypoints(fFiles, folder, chosen, &error) && !error.isEmpty())
      ShowError(error);
    fHost.ProjectPages().WaypointTree->setCurrentItem(nullptr);
    RefreshTree();
    Focus(folder, std::min(chosen.first(), fFiles[folder].Count() - 1));
  } else {
    if (box.ShowMessage(MainText("DeleteWaypointFolderQuery",
                                 "Are you sure you want to delete selected folder ? This "
                                 "operation is not undoable."),
                        platform::MsgIcon::Confirmation,
                        platform::mbYes | platform::mbNo) != platform::mbYes)
      return;
    if (!waypoints::DeleteFolder(fFiles, folder, &error)) ShowError(error);
    fHost.ProjectPages().WaypointTree->setCurrentItem(nullptr);
    RefreshTree();
  }
  fHost.UpdateActions();
}
