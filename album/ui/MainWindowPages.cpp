// The main window's pages: the records, tracks and routes controllers it creates, the commands
// they share (delete, the enablement of every command) and what the window gives them.

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectPaths.h"
#include "album/project/TrackCommands.h"
#include "album/ui/EarthCommands.h"
#include "album/ui/MainWindow.h"
#include "album/ui/MapFrame.h"
#include "album/ui/PictureCommands.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordViewer.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/ReportCommands.h"
#include "album/ui/RoutesPage.h"
#include "album/ui/StatisticsPage.h"
#include "album/ui/TracksPage.h"
#include "album/ui/WaypointsPage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

QString MainText(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

QAction* NewMainAction(QObject* parent, const char* name, const char* caption) {
  auto* action = new QAction(QLatin1String(caption), parent);
  action->setObjectName(QLatin1String(name));
  return action;
}

void TMainForm::CreatePages() {
  Pages = new TProjectPages(this);
  setCentralWidget(Pages);

  RecordsMenu = menuBar()->addMenu(QStringLiteral("&Records"));
  RecordsMenu->menuAction()->setObjectName(QStringLiteral("RecordsMenuAction"));
  TracksMenu = menuBar()->addMenu(QStringLiteral("&Tracks"));
  TracksMenu->menuAction()->setObjectName(QStringLiteral("TracksMenuAction"));

  fTracks = new TTracksPage(*this, TracksMenu, this);
  fRecords = new TRecordsPage(*this, *fTracks, RecordsMenu, this);
  TracksMenu->addSeparator();
  fRoutes = new TRoutesPage(*this, *fTracks, TracksMenu, this);
  TracksMenu->addSeparator();
  fEarth = new TEarthCommands(*this, *fTracks, TracksMenu, this);
  fEarth->setObjectName(QStringLiteral("EarthCommands"));
  TracksMenu->addSeparator();
  fPictures = new TPictureCommands(*this, *fTracks, TracksMenu, this);
  fPictures->setObjectName(QStringLiteral("PictureCommands"));
  fRecords->Viewer->ShowImageInfo = [this](const QString& path, int row) {
    return fPictures->ShowImageInfoCommand(path, row);
  };
  TracksMenu->addMenu(fTracks->GrouppingMenu);
  QMenu* waypoints = TracksMenu->addMenu(QStringLiteral("Waypoints"));
  waypoints->menuAction()->setObjectName(QStringLiteral("WaypointsMenuAction"));
  fWaypoints = new TWaypointsPage(*this, waypoints, this);
  fWaypoints->setObjectName(QStringLiteral("WaypointsPage"));
  fTracks->OnMapTrackChanged = [this](TGpsTrack* track) {
    fRoutes->ShowTrack(track);
    Pages->MapFrame->SetProjectFolder(fProject->ProjectName());
    Pages->MapFrame->ShowTrack(track);
  };
  connect(fTracks, &TTracksPage::TrackPropsWanted, fRoutes, &TRoutesPage::ShowTrack);
  connect(Pages->MapFrame, &TMapFrame::TrackRouteChanged, this,
          [this](TGpsTrack* track) { fRoutes->RouteEdited(*track); });
  // The chart's cursor and the points dialog's selection are marked on the map.
  connect(fTracks, &TTracksPage::PointHighlighted, this, [this](TGpsTrack* track, int index) {
    const TGpsTrackList& shown = Pages->MapFrame->Tracks();
    if (shown.Count() == 1 && &shown[0] == track) Pages->MapFrame->HighlightPoint(index);
  });
  connect(fTracks, &TTracksPage::StretchMarked, this,
          [this](TGpsTrack*, int, int) { Pages->MapFrame->Repaint(); });

  DeleteAction = NewMainAction(this, "DeleteAction", "Delete");
  DeleteAction->setShortcut(QKeySequence::Delete);
  connect(DeleteAction, &QAction::triggered, this, &TMainForm::DeleteCommand);
  RecordsMenu->addAction(DeleteAction);
  RecordsMenu->addSeparator();
  RecordsMenu->addAction(fRecords->FindTrackAction);
  RecordsMenu->addSeparator();
  fStatistics = new TStatisticsPage(*this, RecordsMenu, this);
  fStatistics->setObjectName(QStringLiteral("StatisticsPage"));

  connect(Pages, &QTabWidget::currentChanged, this, [this] { SetActionsEnabled(); });
  connect(Pages->PagesWaypoints, &QTabWidget::currentChanged, this,
          [this] { SetActionsEnabled(); });
}

TLogBookDef* TMainForm::LogBook() { return fProject->LogBook(); }

QString TMainForm::TrackFolder() const {
  return project::TrackPath(fProject->ProjectName());
}

QString TMainForm::WaypointsFolder() const {
  return project::WaypointsPath(fProject->ProjectName());
}

bool TMainForm::AirProject() {
  return fProject->LogBook() && fProject->LogBook()->ProjectType() == projectAir;
}

void TMainForm::SaveLogBook() {
  fProject->SaveLogBookStructure();
}

void TMainForm::DeleteCommand() {
  if (!fProject->LogBook()) return;
  if (Pages->currentIndex() == 0)
    fRecords->DeleteSelected();
  else if (Pages->currentIndex() == 1 && Pages->PagesWaypoints->currentIndex() == 1)
    fWaypoints->DeleteSelected();
  else if (Pages->currentIndex() == 1 && Pages->PagesWaypoints->currentIndex() == 2)
    fRoutes->DeleteRouteCommand();
  else if (Pages->currentIndex() == 1)
    fTracks->DeleteSelected();
}

void TMainForm::SetActionsEnabled() {
  tracks::TViewState s;
  TLogBookDef* book = fProject ? fProject->LogBook() : nullptr;
  s.projectOpen = book != nullptr;
  s.page = Pages->currentIndex();
  s.waypointsPage = Pages->PagesWaypoints->currentIndex();
  s.recordListFocused = s.page == 0;
  s.recordsSelected = Pages->SelectedRecordCount();
  s.trackListFocused = s.page == 1 && s.waypointsPage == 0;
  s.waypointItemsSelected = fWaypoints ? fWaypoints->SelectedItemCount() : 0;
  const QList<QTreeWidgetItem*> selectedTracks = Pages->SelectedTrackItems();
  s.tracksSelected = int(selectedTracks.size());
  QTreeWidgetItem* current = Pages->TrackList->currentItem();
  s.focusedIsGroup = current && current->data(0, kTagRole).toInt() == kGroupTag;
  if (book && selectedTracks.size() == 1) {
    const int entry = selectedTracks[0]->data(0, kEntryRole).toInt();
    s.selectedTrackLinked =
        entry >= 0 && entry < book->Tracks.Count() && book->Tracks[entry].RecordID >= 0;
  }
  if (book && book->tables.Count() > 0) {
    const TTableDef& records = book->tables[0];
    s.singleTableWithTrackField = book->tables.Count() == 1 && records.GetTrackFieldIndex() >= 0;
    const int row = Pages->SelectedRecordRow();
    const int field = records.GetTrackFieldIndex();
    if (row >= 0 && field >= 0 && row < records.Data.RowCount()) {
      const TTableDataRow& values = records.Data.Row(row);
      s.focusedRecordHasTrackName =
          std::size_t(field) < values.size() && !CellText(values[std::size_t(field)]).isEmpty();
    }
  }
  s.mapTrackIsLoaded = fTracks->MapTrack() != nullptr;
  fPictures->SetGpsCoordinatesInImagesAction->setEnabled(s.mapTrackIsLoaded);
  s.earthWindowOpen = fEarth && fEarth->Player();
  const tracks::TActionStates a = tracks::ActionStates(s);
  ProjectOptionsAction->setEnabled(a.projectOptions);
  fRecords->NewLogRecordAction->setEnabled(a.newRecord);
  fRecords->EditLogRecordAction->setEnabled(a.editRecord);
  fRecords->Viewer->EditRecordDescriptionAction->setEnabled(a.editRecord);
  fRecords->ImportLogBookAction->setEnabled(a.projectOptions);
  DeleteAction->setEnabled(a.deleteSelected ||
                           (s.page == 1 && s.waypointsPage == 2 && fRoutes->SelectedRoute() >= 0));
  if (fWaypoints) fWaypoints->SetActionsEnabled(s.projectOpen);
  fRoutes->SetRouteActionsEnabled(s.projectOpen);
  fRecords->FindTrackAction->setEnabled(a.findTrack);
  fTracks->GotoRecordAction->setVisible(a.gotoRecordVisible);
  fTracks->ImportTrackAction->setEnabled(a.importTrack);
  fTracks->DownloadFromGPSAction->setEnabled(a.importTrack);
  fTracks->RenameTrackAction->setEnabled(a.renameTrack);
  fTracks->ExportTrackAction->setEnabled(a.exportTrack);
  fTracks->ShowTrackPointsAction->setEnabled(a.showTrackPoints);
  for (QAction* m : {fRoutes->MeasureTrackAction, fRoutes->OpenDistanceAction,
                     fRoutes->ReturnFlightAction, fRoutes->TurnpointFlightAction,
                     fRoutes->FAITriangleAction, fRoutes->PPMLivingstoneAction})
    m->setEnabled(a.measureTrack);
  if (fEarth) {
    fEarth->ShowOnGEAction->setEnabled(a.showOnEarth);
    fEarth->ExportKmlAction->setEnabled(a.exportKml);
  }
}

void TMainForm::RefreshViews() {
  fTracks->Clear();
  Pages->Clear();
  fWaypoints->LoadFolders();
  fRecords->Refill();
  fTracks->RefreshTrackList(false);
  fRoutes->RefreshRouteList();
  fStatistics->Refresh();
  RestoreViewState();
  fReports->Rebuild();
  SetActionsEnabled();
}
