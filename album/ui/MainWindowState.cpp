// The main window's remembered state: what the user looked at in a project (stored per
// project when it closes, restored when it opens) and the window's own size and panel sizes.

#include "album/logbook/LogBookDef.h"
#include "album/project/ViewState.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapFrame.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TracksPage.h"
#include "album/ui/WaypointsPage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>

namespace {

project::TColumnWidths ColumnWidths(const QTreeWidget* list) {
  project::TColumnWidths widths;
  const QTreeWidgetItem* header = list->headerItem();
  for (int c = 0; c < list->columnCount(); ++c)
    if (!header->text(c).isEmpty()) widths.insert(header->text(c), list->columnWidth(c));
  return widths;
}

void SetColumnWidths(QTreeWidget* list, const project::TColumnWidths& widths) {
  const QTreeWidgetItem* header = list->headerItem();
  for (int c = 0; c < list->columnCount(); ++c) {
    const QString key = project::ColumnWidthKey(header->text(c));
    if (!key.isEmpty() && widths.contains(key) &&
        list->header()->sectionResizeMode(c) == QHeaderView::Interactive)
      list->setColumnWidth(c, widths.value(key));
  }
}

// Size of pane index of the splitter named name (along the splitter); 0 when there is none.
int PaneSize(const QWidget* pages, const char* name, int index) {
  const auto* splitter = pages->findChild<QSplitter*>(QLatin1String(name));
  return splitter && index < splitter->count() ? splitter->sizes().value(index) : 0;
}

void SetPaneSize(QWidget* pages, const char* name, int index, int size) {
  auto* splitter = pages->findChild<QSplitter*>(QLatin1String(name));
  if (!splitter || size <= 0 || index >= splitter->count()) return;
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int s : sizes)
    total += s;
  if (total <= size || sizes.size() != 2) return;  // not laid out yet, or no room
  sizes[index] = size;
  sizes[1 - index] = total - size;
  splitter->setSizes(sizes);
}

}  // namespace

void TMainForm::StoreViewState() {
  TLogBookDef* book = fProject->LogBook();
  if (!book) return;
  project::TProjectViewState s;
  s.activeTab = Pages->currentIndex();
  s.trackListActive = Pages->PagesWaypoints->currentIndex();
  if (const QTreeWidgetItem* track = Pages->TrackList->currentItem();
      track && track->data(0, kTagRole).toInt() != kGroupTag)
    s.selectedTrack = track->text(0);
  s.selectedWaypoint = fWaypoints->FocusedCaption();
  const int row = Pages->SelectedRecordRow();
  if (row >= 0 && book->tables.Count() > 0 && row < book->tables[0].Data.RowCount())
    s.selectedRecord = book->tables[0].Data.Signature(row);
  s.colorBy = Pages->MapFrame->ColorBy->currentIndex();
  s.trackGroupping = int(fTracks->TrackGroupping());
  s.recordsHeader = ColumnWidths(Pages->LogDataList);
  s.trackListHeader = ColumnWidths(Pages->TrackList);
  s.trackPropsHeader = ColumnWidths(Pages->TrackProps);
  project::SaveProjectViewState(fProject->GetPureProjectName(), s);
}

void TMainForm::RestoreViewState() {
  TLogBookDef* book = fProject->LogBook();
  if (!book) return;
  const project::TProjectViewState s =
      project::LoadProjectViewState(fProject->GetPureProjectName());
  if (s.trackGroupping != int(fTracks->TrackGroupping()) && s.trackGroupping >= tgrNone &&
      s.trackGroupping <= tgrYearMonth)
    fTracks->SetTrackGroupping(TTrackGroupping(s.trackGroupping));
  SetColumnWidths(Pages->LogDataList, s.recordsHeader);
  SetColumnWidths(Pages->TrackList, s.trackListHeader);
  SetColumnWidths(Pages->TrackProps, s.trackPropsHeader);
  if (s.colorBy >= 0 && s.colorBy < Pages->MapFrame->ColorBy->count())
    Pages->MapFrame->ColorBy->setCurrentIndex(s.colorBy);
  // The record by its signature: rows may have moved since.
  if (!s.selectedRecord.isEmpty() && book->tables.Count() > 0) {
    const TTableData& rows = book->tables[0].Data;
    for (int row = 0; row < rows.RowCount(); ++row)
      if (rows.Signature(row) == s.selectedRecord) {
        Pages->SelectRecordRow(row);
        break;
      }
  }
  if (!s.selectedTrack.isEmpty())
    if (QTreeWidgetItem* item = Pages->FindTrackItem(s.selectedTrack)) Pages->SelectTrackItem(item);
  fWaypoints->FocusCaption(s.selectedWaypoint);
  if (s.activeTab >= 0 && s.activeTab < Pages->count()) Pages->setCurrentIndex(s.activeTab);
  if (s.trackListActive >= 0 && s.trackListActive < Pages->PagesWaypoints->count())
    Pages->PagesWaypoints->setCurrentIndex(s.trackListActive);
}

void TMainForm::StoreWindowSettings() {
  project::TWindowSettings w = project::LoadWindowSettings();
  w.trackListWidth = PaneSize(Pages, "TracksSplitter", 0);
  w.trackPropsHeight = PaneSize(Pages, "TrackListSplitter", 1);
  w.elevationChartHeight = PaneSize(Pages, "MapSplitter", 1);
  w.detailsPanelBigWidth = PaneSize(Pages, "RecordsSplitter", 1);
  w.maximized = isMaximized();
  if (!w.maximized) {
    const QRect frame = normalGeometry();
    w.height = frame.height();
    w.width = frame.width();
    w.top = frame.top();
    w.left = frame.left();
  }
  project::SaveWindowSettings(w);
}

void TMainForm::RestoreWindowSettings() {
  const project::TWindowSettings w = project::LoadWindowSettings();
  if (w.width > 0 && w.height > 0) setGeometry(w.left, w.top, w.width, w.height);
  if (w.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  // The panes get their sizes once the window is laid out.
  QMetaObject::invokeMethod(
      this,
      [this, w] {
        SetPaneSize(Pages, "TracksSplitter", 0, w.trackListWidth);
        SetPaneSize(Pages, "TrackListSplitter", 1, w.trackPropsHeight);
        SetPaneSize(Pages, "MapSplitter", 1, w.elevationChartHeight);
        SetPaneSize(Pages, "RecordsSplitter", 1, w.detailsPanelBigWidth);
      },
      Qt::QueuedConnection);
}
