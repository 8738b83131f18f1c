// The main window's record and track commands: the record list and the record view, the track
// list with its properties, importing, renaming, exporting, deleting and measuring tracks.

#include "album/devicelink/GpsBabel.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/ProjectTrack.h"
#include "album/measure/RouteCheck.h"
#include "album/project/ImportFormats.h"
#include "album/project/Preferences.h"
#include "album/project/ProjectPaths.h"
#include "album/project/TrackCommands.h"
#include "album/track/GpsTrack.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/MainWindow.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordEditDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

// An hourglass for the duration of a scope.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TMainForm::CreateRecordAndTrackActions() {
  NewLogRecordAction = NewAction(this, "NewLogRecordAction", "Add record");
  connect(NewLogRecordAction, &QAction::triggered, this, &TMainForm::NewLogRecordCommand);
  EditLogRecordAction = NewAction(this, "EditLogRecordAction", "Edit Record");
  connect(EditLogRecordAction, &QAction::triggered, this, &TMainForm::EditLogRecordCommand);
  DeleteAction = NewAction(this, "DeleteAction", "Delete");
  DeleteAction->setShortcut(QKeySequence::Delete);
  connect(DeleteAction, &QAction::triggered, this, &TMainForm::DeleteCommand);
  FindTrackAction = NewAction(this, "FindTrackAction", "Find Track");
  connect(FindTrackAction, &QAction::triggered, this, &TMainForm::FindTrackCommand);
  GotoRecordAction = NewAction(this, "GotoRecordAction", "Go to Record");
  connect(GotoRecordAction, &QAction::triggered, this, &TMainForm::GotoRecordCommand);
  ImportTrackAction = NewAction(this, "ImportTrackAction", "Import Track...");
  connect(ImportTrackAction, &QAction::triggered, this, &TMainForm::ImportTrackCommand);
  RenameTrackAction = NewAction(this, "RenameTrackAction", "Rename Track...");
  RenameTrackAction->setShortcut(Qt::Key_F2);
  connect(RenameTrackAction, &QAction::triggered, this, &TMainForm::RenameTrackCommand);
  ExportTrackAction = NewAction(this, "ExportTrackAction", "Export Track...");
  connect(ExportTrackAction, &QAction::triggered, this, &TMainForm::ExportTrackCommand);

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
    *m.action = NewAction(this, m.name, m.caption);
    (*m.action)->setIcon(icons::RouteImage(RouteTypeImageIndex(m.rt)));
    const TRouteType rt = m.rt;
    connect(*m.action, &QAction::triggered, this, [this, rt] { MeasureTrackCommand(rt); });
  }

  auto* groupping = new QActionGroup(this);
  struct TGroupAction {
    QAction** action;
    const char* name;
    const char* caption;
    TTrackGroupping g;
  };
  const TGroupAction groups[] = {
      {&TrackGrouppingNoAction, "TrackGrouppingNoAction", "No groupping", tgrNone},
      {&TrackGrouppingYearAction, "TrackGrouppingYearAction", "By Year", tgrYear},
      {&TrackGrouppingMonthAction, "TrackGrouppingMonthAction", "By Year & Month", tgrYearMonth},
  };
  for (const TGroupAction& g : groups) {
    *g.action = NewAction(this, g.name, g.caption);
    (*g.action)->setCheckable(true);
    groupping->addAction(*g.action);
    const TTrackGroupping value = g.g;
    connect(*g.action, &QAction::triggered, this, [this, value] { SetTrackGroupping(value); });
  }
  TrackGrouppingNoAction->setChecked(true);

  RecordsMenu = menuBar()->addMenu(QStringLiteral("&Records"));
  RecordsMenu->menuAction()->setObjectName(QStringLiteral("RecordsMenuAction"));
  RecordsMenu->addActions({NewLogRecordAction, EditLogRecordAction, DeleteAction});
  RecordsMenu->addSeparator();
  RecordsMenu->addAction(FindTrackAction);

  TracksMenu = menuBar()->addMenu(QStringLiteral("&Tracks"));
  TracksMenu->menuAction()->setObjectName(QStringLiteral("TracksMenuAction"));
  TracksMenu->addActions({ImportTrackAction, RenameTrackAction, ExportTrackAction});
  TracksMenu->addAction(GotoRecordAction);
  TracksMenu->addSeparator();
  TracksMenu->addAction(MeasureTrackAction);
  QMenu* calcBest = TracksMenu->addMenu(QStringLiteral("Calculate Best"));
  calcBest->menuAction()->setObjectName(QStringLiteral("CalcBestMenuAction"));
  calcBest->addActions({OpenDistanceAction, ReturnFlightAction, TurnpointFlightAction,
                        FAITriangleAction, PPMLivingstoneAction});
  QMenu* groupMenu = TracksMenu->addMenu(QStringLiteral("Track Groupping"));
  groupMenu->menuAction()->setObjectName(QStringLiteral("TrackGrouppingMenuAction"));
  groupMenu->addActions(groupping->actions());

  connect(Pages->LogDataList, &QTreeWidget::itemSelectionChanged, this,
          &TMainForm::RecordSelectionChanged);
  connect(Pages->LogDataList, &QTreeWidget::itemDoubleClicked, this,
          [this] { EditLogRecordCommand(); });
  connect(Pages->TrackList, &QTreeWidget::itemSelectionChanged, this,
          &TMainForm::TrackSelectionChanged);
  connect(Pages, &QTabWidget::currentChanged, this, [this] { SetActionsEnabled(); });
  connect(Pages->PagesWaypoints, &QTabWidget::currentChanged, this,
          [this] { SetActionsEnabled(); });
}

QString TMainForm::TrackFolder() const {
  return project::TrackPath(fProject->ProjectName());
}

bool TMainForm::AirProject() {
  return fProject->LogBook() && fProject->LogBook()->ProjectType() == projectAir;
}

void TMainForm::Save() {
  fProject->SaveLogBookStructure();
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
  s.mapTrackIsLoaded = fMapTrack != nullptr;
  const tracks::TActionStates a = tracks::ActionStates(s);
  ProjectOptionsAction->setEnabled(a.projectOptions);
  NewLogRecordAction->setEnabled(a.newRecord);
  EditLogRecordAction->setEnabled(a.editRecord);
  DeleteAction->setEnabled(a.deleteSelected);
  FindTrackAction->setEnabled(a.findTrack);
  GotoRecordAction->setVisible(a.gotoRecordVisible);
  ImportTrackAction->setEnabled(a.importTrack);
  RenameTrackAction->setEnabled(a.renameTrack);
  ExportTrackAction->setEnabled(a.exportTrack);
  for (QAction* m : {MeasureTrackAction, OpenDistanceAction, ReturnFlightAction,
                     TurnpointFlightAction, FAITriangleAction, PPMLivingstoneAction})
    m->setEnabled(a.measureTrack);
}

void TMainForm::RefreshViews() {
  fMapTrack = nullptr;
  fLoadedTracks.Clear();
  Pages->Clear();
  TLogBookDef* book = fProject->LogBook();
  if (book && book->tables.Count() > 0) Pages->FillRecords(book->tables[0]);
  RefreshTrackList(false);
  SetActionsEnabled();
}

void TMainForm::RefreshTrackList(bool lengthsOnly) {
  TLogBookDef* book = fProject->LogBook();
  if (!book) return;
  if (lengthsOnly) {
    for (QTreeWidgetItemIterator it(Pages->TrackList); *it; ++it) {
      const int tag = (*it)->data(0, kTagRole).toInt();
      if (tag == kGroupTag) continue;
      (*it)->setText(
          1, tag >= 0 && tag < fLoadedTracks.Count()
                 ? Options().FormatDistanceWithText(book->ProjectTrackDistance(fLoadedTracks[tag]),
                                                    QStringLiteral("0.00"))
                 : QString());
    }
    return;
  }
  // The selection survives the rebuild.
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  const QString keep = selected.size() == 1 ? selected[0]->text(0) : QString();
  const bool completed = [&] {
    bool any = false;
    Pages->FillTracks(BuildTrackList(*book, TrackFolder(), fGroupping, Options(), &any));
    return any;
  }();
  for (QTreeWidgetItemIterator it(Pages->TrackList); *it; ++it) {
    if ((*it)->data(0, kTagRole).toInt() == kGroupTag) continue;
    for (int i = 0; i < fLoadedTracks.Count(); ++i)
      if (fLoadedTracks[i].Name.compare((*it)->text(0), Qt::CaseInsensitive) == 0)
        (*it)->setData(0, kTagRole, i);
  }
  if (!keep.isEmpty()) Pages->SelectTrackItem(Pages->FindTrackItem(keep));
  if (completed) Save();
}

TGpsTrack* TMainForm::LoadTrack(const QString& trackName) {
  // Names that differ only in letter case are one track.
  for (int i = 0; i < fLoadedTracks.Count(); ++i)
    if (fLoadedTracks[i].Name.compare(trackName, Qt::CaseInsensitive) == 0)
      return &fLoadedTracks[i];
  TLogBookDef* book = fProject->LogBook();
  if (!book) return nullptr;
  TProjectTrackSource source;
  source.TrackFolder = TrackFolder();
  source.Registry = &book->Tracks;
  source.AirProject = AirProject();
  source.CheckRoute = [](TGpsTrack& track) { CheckRoute(track, Preferences().MeasureOptions); };
  TProgressWindow progress(this);
  return ::LoadTrack(source, trackName, fLoadedTracks, progress);
}

void TMainForm::RecordSelectionChanged() {
  TLogBookDef* book = fProject->LogBook();
  if (book && book->tables.Count() > 0)
    Pages->ShowRecord(book->tables[0], Pages->SelectedRecordRow());
  SetActionsEnabled();
}

void TMainForm::TrackSelectionChanged() {
  fMapTrack = nullptr;
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (selected.size() == 1) {
    QTreeWidgetItem* item = selected[0];
    TWaitCursor wait;
    fMapTrack = LoadTrack(item->text(0));
    if (fMapTrack) {
      item->setData(0, kTagRole, fLoadedTracks.IndexOf(fMapTrack));
      Pages->ShowTrackProps(
          BuildTrackProps(*fMapTrack, Options(), Preferences().MeasureOptions, AirProject()));
    } else {
      Pages->ClearTrackProps();
    }
  } else {
    Pages->ClearTrackProps();
  }
  SetActionsEnabled();
}

void TMainForm::NewLogRecordCommand() {
  TLogBookDef* book = fProject->LogBook();
  if (!book || book->tables.Count() == 0) return;
  QString track;
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (Pages->currentIndex() == 1 && selected.size() == 1) track = selected[0]->text(0);
  TTableDef& records = book->tables[0];
  TRecordEditDlg dialog(records, -1, track, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const int row = dialog.Apply(records);
  book->SetModified(true);
  Save();
  Pages->RefreshRecordLine(records, row);
  tracks::RecordUpdated(*book, row, false);
  RefreshTrackList(false);
}

void TMainForm::EditLogRecordCommand() {
  TLogBookDef* book = fProject->LogBook();
  const int row = Pages->SelectedRecordRow();
  if (!book || book->tables.Count() == 0 || row < 0) return;
  TTableDef& records = book->tables[0];
  TRecordEditDlg dialog(records, row, QString(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Apply(records);
  book->SetModified(true);
  Save();
  Pages->RefreshRecordLine(records, row);
  Pages->ShowRecord(records, row);
  tracks::RecordUpdated(*book, row, false);
  RefreshTrackList(false);
}

void TMainForm::DeleteCommand() {
  TLogBookDef* book = fProject->LogBook();
  if (!book) return;
  platform::IMessageBox& box = platform::AppMessageBox();
  if (Pages->currentIndex() == 0) {
    const int row = Pages->SelectedRecordRow();
    if (row < 0 || book->tables.Count() == 0) return;
    if (box.ShowMessage(M("DeleteRecordQuery", "Are you sure you want to delete selected record ?"),
                        platform::MsgIcon::Confirmation,
                        platform::mbOK | platform::mbCancel) != platform::mbOK)
      return;
    tracks::DeleteRecord(*book, row);
    // Lines of later rows move up with them.
    for (int i = Pages->LogDataList->topLevelItemCount() - 1; i >= 0; --i) {
      QTreeWidgetItem* item = Pages->LogDataList->topLevelItem(i);
      const int r = item->data(0, kRowRole).toInt();
      if (r == row)
        delete item;
      else if (r > row)
        item->setData(0, kRowRole, r - 1);
    }
    RefreshTrackList(false);
    Save();
    return;
  }
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (Pages->currentIndex() != 1 || selected.size() != 1) return;
  QTreeWidgetItem* item = selected[0];
  const QString name = item->text(0);
  if (box.ShowMessage(M("DeleteTrackQuery",
                        "Are you sure you want to delete selected track ? "
                        "Track data will be permanently destroyed !"),
                      platform::MsgIcon::Confirmation,
                      platform::mbOK | platform::mbCancel) != platform::mbOK)
    return;
  if (tracks::DeleteTrack(*book, TrackFolder(), name) != tracks::TTrackFileResult::Ok) {
    box.ShowMessage(
        M("CantDeleteTrack", "Can't delete track \"%s\".").replace(QLatin1String("%s"), name),
        platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  if (fMapTrack && fMapTrack->Name.compare(name, Qt::CaseInsensitive) == 0) fMapTrack = nullptr;
  tracks::ForgetLoadedTrack(fLoadedTracks, name);
  // The neighbour takes the selection: the previous sibling, else the next one.
  QTreeWidgetItem* parent = item->parent();
  const int index =
      parent ? parent->indexOfChild(item) : Pages->TrackList->indexOfTopLevelItem(item);
  QTreeWidgetItem* next = nullptr;
  auto at = [&](int i) { return parent ? parent->child(i) : Pages->TrackList->topLevelItem(i); };
  next = index > 0 ? at(index - 1) : at(index + 1);
  const QString nextName = next ? next->text(0) : QString();
  Save();
  RefreshTrackList(false);
  Pages->SelectTrackItem(nextName.isEmpty() ? nullptr : Pages->FindTrackItem(nextName));
}

void TMainForm::FindTrackCommand() {
  TLogBookDef* book = fProject->LogBook();
  const int row = Pages->SelectedRecordRow();
  if (!book || book->tables.Count() == 0 || row < 0) return;
  const TTableDef& records = book->tables[0];
  const int field = records.GetTrackFieldIndex();
  if (field < 0) return;
  const QString name = CellText(records.Data.Row(row)[std::size_t(field)]);
  QTreeWidgetItem* item = name.isEmpty() ? nullptr : Pages->FindTrackItem(name);
  if (!item) return;
  Pages->setCurrentIndex(1);
  Pages->PagesWaypoints->setCurrentIndex(0);
  Pages->SelectTrackItem(item);
}

void TMainForm::GotoRecordCommand() {
  TLogBookDef* book = fProject->LogBook();
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (!book || selected.size() != 1) return;
  const int entry = selected[0]->data(0, kEntryRole).toInt();
  if (entry < 0 || entry >= book->Tracks.Count() || book->Tracks[entry].RecordID < 0) return;
  Pages->setCurrentIndex(0);
  Pages->SelectRecordRow(book->Tracks[entry].RecordID);
}

void TMainForm::ImportTrackCommand() {
  QString filter;
  const QStringList files =
      QFileDialog::getOpenFileNames(this, M("ImportTrackCaption", "Import Track"), QString(),
                                    Tr(QStringLiteral("Main"), QStringLiteral("ImportTrackFilter"), ImportFilter()), &filter);
  if (files.isEmpty()) return;
  ImportTrackFiles(files, IsNmeaFilter(filter));
}

void TMainForm::ImportTrackFiles(const QStringList& files, bool nmeaFilter) {
  TLogBookDef* book = fProject->LogBook();
  if (!book) return;
  tracks::TImportContext context;
  context.trackFolder = TrackFolder();
  context.airProject = AirProject();
  context.nmeaFilter = nmeaFilter;
  context.loaded = &fLoadedTracks;
  context.checkRoute = [](TGpsTrack& track) { CheckRoute(track, Preferences().MeasureOptions); };
  // A replaced track is loaded anew: the one shown may go from the loaded tracks.
  fMapTrack = nullptr;
  tracks::TImportResult result;
  {
    TProgressWindow progress(this);
    TWaitCursor wait;
    result = tracks::ImportTracks(*book, files, context, platform::AppMessageBox(), progress);
  }
  if (!result.imported.isEmpty()) Save();
  RefreshTrackList(false);
  TrackSelectionChanged();
}

void TMainForm::RenameTrackCommand() {
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (selected.size() != 1) return;
  const std::optional<QString> name = platform::AppMessageBox().Prompt(
      M("RenameTrack", "Rename Track"), M("NewTrackName", "New track name:"), selected[0]->text(0));
  if (name && !name->isEmpty() && *name != selected[0]->text(0)) RenameSelectedTrack(*name);
}

bool TMainForm::RenameSelectedTrack(const QString& newName) {
  TLogBookDef* book = fProject->LogBook();
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (!book || selected.size() != 1) return false;
  const QString oldName = selected[0]->text(0);
  const tracks::TTrackFileResult r = tracks::RenameTrack(*book, TrackFolder(), oldName, newName);
  if (r == tracks::TTrackFileResult::InvalidName) {
    platform::AppMessageBox().ShowMessage(
        M("InvalidTrackName",
          "A track name must not be empty, \".\" or \"..\", nor contain "
          "\"/\" or \"\\\"."),
        platform::MsgIcon::Error, platform::mbOK);
    return false;
  }
  if (r != tracks::TTrackFileResult::Ok) return false;  // an existing name changes nothing
  for (int i = 0; i < fLoadedTracks.Count(); ++i)
    if (fLoadedTracks[i].Name.compare(oldName, Qt::CaseInsensitive) == 0)
      fLoadedTracks[i].Name = newName;
  selected[0]->setText(0, newName);
  Save();
  if (book->tables.Count() > 0) Pages->FillRecords(book->tables[0]);
  return true;
}

void TMainForm::ExportTrackCommand() {
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (selected.size() != 1) return;
  QString filter;
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), selected[0]->text(0),
                                   QStringLiteral("FAI/IGC (*.igc);;GPX XML (*.gpx)"), &filter);
  if (file.isEmpty()) return;
  const QString extension = filter.startsWith(QLatin1String("FAI"))   ? QStringLiteral("igc")
                            : filter.startsWith(QLatin1String("GPX")) ? QStringLiteral("gpx")
                                                                      : QString();
  if (extension.isEmpty()) {
    platform::AppMessageBox().ShowMessage(M("UnknownTrackFormat", "Unknown track format"),
                                          platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  ExportSelectedTrack(file, extension);
}

bool TMainForm::ExportSelectedTrack(const QString& chosenFile, const QString& extension) {
  const QList<QTreeWidgetItem*> selected = Pages->SelectedTrackItems();
  if (selected.size() != 1) return false;
  const QString source = TrackFolder() + selected[0]->text(0) + QStringLiteral(".gpx");
  TProgressWindow progress(this);
  progress.Start(M("ExportingTrack", "Exporting track..."), 0);
  return ConvertWithGPSBabel(source, tracks::ExportFileName(chosenFile, extension),
                             QStringLiteral("gpx"), extension, progress);
}

void TMainForm::MeasureTrackCommand(TRouteType rt) {
  TLogBookDef* book = fProject->LogBook();
  if (!book || !fMapTrack) return;
  TGpsTrack& track = *fMapTrack;
  {
    TProgressWindow progress(this);
    TWaitCursor wait;
    tracks::MeasureTrack(*book, track, rt, Preferences().MeasureOptions, platform::AppMessageBox(),
                         progress);
  }
  // The task rows and the list item follow the new route.
  if (Pages->TrackProps->topLevelItemCount() == 0)
    Pages->ShowTrackProps(
        BuildTrackProps(track, Options(), Preferences().MeasureOptions, AirProject()));
  const TTaskValues values = TaskValues(track, Options(), Preferences().MeasureOptions);
  for (QTreeWidgetItemIterator it(Pages->TrackProps); *it; ++it)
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
  QTreeWidgetItem* item = Pages->FindTrackItem(track.Name);
  Pages->SetTrackRoute(
      item, track.Route ? values.distance + ' ' + Options().UnitText(utDistance) : QString(),
      RouteTypeImageIndex(track.Route ? track.Route->RouteInfo.RouteType : rtNone));
  const int entry = book->Tracks.FindTrack(track.Name + QStringLiteral(".gpx"));
  if (entry >= 0 && book->Tracks[entry].RecordID >= 0 && book->tables.Count() > 0)
    Pages->RefreshRecordLine(book->tables[0], book->Tracks[entry].RecordID);
}

void TMainForm::SetTrackGroupping(TTrackGroupping groupping) {
  fGroupping = groupping;
  RefreshTrackList(false);
}
