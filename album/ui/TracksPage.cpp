#include "album/ui/TracksPage.h"

#include "album/devicelink/GpsBabel.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/logbook/ProjectTrack.h"
#include "album/measure/RouteCheck.h"
#include "album/project/ImportFormats.h"
#include "album/project/Preferences.h"
#include "album/project/TrackCommands.h"
#include "album/track/GpsTrack.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProgressWindow.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/TracksDownload.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QTreeWidget>

TTracksPage::TTracksPage(IPageHost& host, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host) {
  ImportTrackAction = NewMainAction(parent, "ImportTrackAction", "Import Track...");
  connect(ImportTrackAction, &QAction::triggered, this, &TTracksPage::ImportTrackCommand);
  DownloadFromGPSAction = NewMainAction(parent, "DownloadFromGPSAction", "Download from GPS");
  connect(DownloadFromGPSAction, &QAction::triggered, this, &TTracksPage::DownloadFromGPSCommand);
  RenameTrackAction = NewMainAction(parent, "RenameTrackAction", "Rename Track...");
  RenameTrackAction->setShortcut(Qt::Key_F2);
  connect(RenameTrackAction, &QAction::triggered, this, &TTracksPage::RenameTrackCommand);
  ExportTrackAction = NewMainAction(parent, "ExportTrackAction", "Export Track...");
  connect(ExportTrackAction, &QAction::triggered, this, &TTracksPage::ExportTrackCommand);
  GotoRecordAction = NewMainAction(parent, "GotoRecordAction", "Go to Record");
  connect(GotoRecordAction, &QAction::triggered, this, &TTracksPage::GotoRecordCommand);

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
    *g.action = NewMainAction(parent, g.name, g.caption);
    (*g.action)->setCheckable(true);
    groupping->addAction(*g.action);
    const TTrackGroupping value = g.g;
    connect(*g.action, &QAction::triggered, this, [this, value] { SetTrackGroupping(value); });
  }
  TrackGrouppingNoAction->setChecked(true);

  menu->addActions({ImportTrackAction, DownloadFromGPSAction, RenameTrackAction, ExportTrackAction, GotoRecordAction});
  GrouppingMenu = new QMenu(QStringLiteral("Track Groupping"), menu);
  GrouppingMenu->menuAction()->setObjectName(QStringLiteral("TrackGrouppingMenuAction"));
  GrouppingMenu->addActions(groupping->actions());

  connect(fHost.ProjectPages().TrackList, &QTreeWidget::itemSelectionChanged, this,
          &TTracksPage::SelectionChanged);
  CreateTrackViews(menu);
}

void TTracksPage::Clear() {
  DropTrackViews();
  fMapTrack = nullptr;
  fLoadedTracks.Clear();
}

void TTracksPage::RefreshTrackList(bool lengthsOnly) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  TProjectPages& pages = fHost.ProjectPages();
  if (lengthsOnly) {
    for (QTreeWidgetItemIterator it(pages.TrackList); *it; ++it) {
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
  const QList<QTreeWidgetItem*> selected = pages.SelectedTrackItems();
  const QString keep = selected.size() == 1 ? selected[0]->text(0) : QString();
  bool completed = false;
  pages.FillTracks(BuildTrackList(*book, fHost.TrackFolder(), fGroupping, Options(), &completed));
  for (QTreeWidgetItemIterator it(pages.TrackList); *it; ++it) {
    if ((*it)->data(0, kTagRole).toInt() == kGroupTag) continue;
    for (int i = 0; i < fLoadedTracks.Count(); ++i)
      if (fLoadedTracks[i].Name.compare((*it)->text(0), Qt::CaseInsensitive) == 0)
        (*it)->setData(0, kTagRole, i);
  }
  if (!keep.isEmpty()) pages.SelectTrackItem(pages.FindTrackItem(keep));
  if (completed) fHost.SaveLogBook();
}

TGpsTrack* TTracksPage::LoadTrack(const QString& trackName) {
  // Names that differ only in letter case are one track.
  for (int i = 0; i < fLoadedTracks.Count(); ++i)
    if (fLoadedTracks[i].Name.compare(trackName, Qt::CaseInsensitive) == 0)
      return &fLoadedTracks[i];
  TLogBookDef* book = fHost.LogBook();
  if (!book) return nullptr;
  TProjectTrackSource source;
  source.TrackFolder = fHost.TrackFolder();
  source.Registry = &book->Tracks;
  source.AirProject = fHost.AirProject();
  source.CheckRoute = [](TGpsTrack& track) { CheckRoute(track, Preferences().MeasureOptions); };
  TProgressWindow progress(fHost.DialogParent());
  return ::LoadTrack(source, trackName, fLoadedTracks, progress);
}

QList<TGpsTrack*> TTracksPage::SelectedTracks() {
  QList<TGpsTrack*> out;
  TWaitCursor wait;
  for (QTreeWidgetItem* item : fHost.ProjectPages().SelectedTrackItems())
    if (TGpsTrack* track = LoadTrack(item->text(0))) out << track;
  return out;
}

void TTracksPage::SelectionChanged() {
  fMapTrack = nullptr;
  const QList<QTreeWidgetItem*> selected = fHost.ProjectPages().SelectedTrackItems();
  if (selected.size() == 1) {
    QTreeWidgetItem* item = selected[0];
    TWaitCursor wait;
    fMapTrack = LoadTrack(item->text(0));
    if (fMapTrack) item->setData(0, kTagRole, fLoadedTracks.IndexOf(fMapTrack));
  }
  if (OnMapTrackChanged) OnMapTrackChanged(fMapTrack);
  ShowElevationChart(fMapTrack);
  fHost.UpdateActions();
}

void TTracksPage::DeleteSelected() {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  const QList<QTreeWidgetItem*> selected = pages.SelectedTrackItems();
  if (!book || selected.size() != 1) return;
  platform::IMessageBox& box = platform::AppMessageBox();
  QTreeWidgetItem* item = selected[0];
  const QString name = item->text(0);
  if (box.ShowMessage(MainText("DeleteTrackQuery",
                        "Are you sure you want to delete selected track ? "
                        "Track data will be permanently destroyed !"),
                      platform::MsgIcon::Confirmation,
                      platform::mbOK | platform::mbCancel) != platform::mbOK)
    return;
  if (tracks::DeleteTrack(*book, fHost.TrackFolder(), name) != tracks::TTrackFileResult::Ok) {
    box.ShowMessage(
        MainText("CantDeleteTrack", "Can't delete track \"%s\".").replace(QLatin1String("%s"), name),
        platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  if (fMapTrack && fMapTrack->Name.compare(name, Qt::CaseInsensitive) == 0) fMapTrack = nullptr;
  DropTrackViews(name);
  tracks::ForgetLoadedTrack(fLoadedTracks, name);
  // The neighbour takes the selection: the previous sibling, else the next one.
  QTreeWidgetItem* parent = item->parent();
  const int index =
      parent ? parent->indexOfChild(item) : pages.TrackList->indexOfTopLevelItem(item);
  auto at = [&](int i) { return parent ? parent->child(i) : pages.TrackList->topLevelItem(i); };
  QTreeWidgetItem* next = index > 0 ? at(index - 1) : at(index + 1);
  const QString nextName = next ? next->text(0) : QString();
  fHost.SaveLogBook();
  RefreshTrackList(false);
  pages.SelectTrackItem(nextName.isEmpty() ? nullptr : pages.FindTrackItem(nextName));
}

void TTracksPage::GotoRecordCommand() {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  const QList<QTreeWidgetItem*> selected = pages.SelectedTrackItems();
  if (!book || selected.size() != 1) return;
  const int entry = selected[0]->data(0, kEntryRole).toInt();
  if (entry < 0 || entry >= book->Tracks.Count() || book->Tracks[entry].RecordID < 0) return;
  pages.setCurrentIndex(0);
  pages.SelectRecordRow(book->Tracks[entry].RecordID);
}

void TTracksPage::ImportTrackCommand() {
  QString filter;
  const QStringList files = QFileDialog::getOpenFileNames(
      fHost.DialogParent(), MainText("ImportTrackCaption", "Import Track"), QString(),
      Tr(QStringLiteral("Main"), QStringLiteral("ImportTrackFilter"), ImportFilter()), &filter);
  if (files.isEmpty()) return;
  ImportTrackFiles(files, IsNmeaFilter(filter));
}

void TTracksPage::ImportTrackFiles(const QStringList& files, bool nmeaFilter) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  tracks::TImportContext context;
  context.trackFolder = fHost.TrackFolder();
  context.airProject = fHost.AirProject();
  context.nmeaFilter = nmeaFilter;
  context.loaded = &fLoadedTracks;
  context.checkRoute = [](TGpsTrack& track) { CheckRoute(track, Preferences().MeasureOptions); };
  // A replaced track is loaded anew: the one shown may go from the loaded tracks.
  fMapTrack = nullptr;
  DropTrackViews();
  tracks::TImportResult result;
  {
    TProgressWindow progress(fHost.DialogParent());
    TWaitCursor wait;
    result = tracks::ImportTracks(*book, files, context, platform::AppMessageBox(), progress);
  }
  if (!result.imported.isEmpty()) fHost.SaveLogBook();
  RefreshTrackList(false);
  SelectionChanged();
}

void TTracksPage::DownloadFromGPSCommand() {
  if (!fHost.LogBook()) return;
  TTracksDownload wizard(fHost.TrackFolder(), fHost.DialogParent());
  if (wizard.exec() == QDialog::Accepted) StoreDownload(wizard);
}

bool TTracksPage::StoreDownload(TTracksDownload& wizard) {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return false;
  bool ok = true;
  QString error;
  if (!wizard.Tracks().IsEmpty()) {
    if (tracks::StoreDownloadedTracks(*book, fHost.TrackFolder(), wizard.Tracks(), &error)) {
      fHost.SaveLogBook();
    } else {
      platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
      ok = false;
    }
    RefreshTrackList(false);
  }
  if (!wizard.Waypoints().IsEmpty() &&
      tracks::AddDownloadedWaypoints(fHost.WaypointsFolder(), wizard.Waypoints(), &error) < 0) {
    platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
    ok = false;
  }
  fHost.UpdateActions();
  return ok;
}

void TTracksPage::RenameTrackCommand() {
  const QList<QTreeWidgetItem*> selected = fHost.ProjectPages().SelectedTrackItems();
  if (selected.size() != 1) return;
  const std::optional<QString> name = platform::AppMessageBox().Prompt(
      MainText("RenameTrack", "Rename Track"), MainText("NewTrackName", "New track name:"), selected[0]->text(0));
  if (name && !name->isEmpty() && *name != selected[0]->text(0)) RenameSelectedTrack(*name);
}

bool TTracksPage::RenameSelectedTrack(const QString& newName) {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  const QList<QTreeWidgetItem*> selected = pages.SelectedTrackItems();
  if (!book || selected.size() != 1) return false;
  const QString oldName = selected[0]->text(0);
  const tracks::TTrackFileResult r =
      tracks::RenameTrack(*book, fHost.TrackFolder(), oldName, newName);
  if (r == tracks::TTrackFileResult::InvalidName) {
    platform::AppMessageBox().ShowMessage(
        MainText("InvalidTrackName",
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
  fHost.SaveLogBook();
  if (book->tables.Count() > 0) pages.FillRecords(book->tables[0]);
  return true;
}

void TTracksPage::ExportTrackCommand() {
  const QList<QTreeWidgetItem*> selected = fHost.ProjectPages().SelectedTrackItems();
  if (selected.size() != 1) return;
  QString filter;
  const QString file = QFileDialog::getSaveFileName(
      fHost.DialogParent(), QString(), selected[0]->text(0),
      QStringLiteral("FAI/IGC (*.igc);;GPX XML (*.gpx)"), &filter);
  if (file.isEmpty()) return;
  const QString extension = filter.startsWith(QLatin1String("FAI"))   ? QStringLiteral("igc")
                            : filter.startsWith(QLatin1String("GPX")) ? QStringLiteral("gpx")
                                                                      : QString();
  if (extension.isEmpty()) {
    platform::AppMessageBox().ShowMessage(MainText("UnknownTrackFormat", "Unknown track format"),
                                          platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  ExportSelectedTrack(file, extension);
}

bool TTracksPage::ExportSelectedTrack(const QString& chosenFile, const QString& extension) {
  const QList<QTreeWidgetItem*> selected = fHost.ProjectPages().SelectedTrackItems();
  if (selected.size() != 1) return false;
  const QString source = fHost.TrackFolder() + selected[0]->text(0) + QStringLiteral(".gpx");
  TProgressWindow progress(fHost.DialogParent());
  progress.Start(MainText("ExportingTrack", "Exporting track..."), 0);
  return ConvertWithGPSBabel(source, tracks::ExportFileName(chosenFile, extension),
                             QStringLiteral("gpx"), extension, progress);
}

void TTracksPage::SetTrackGroupping(TTrackGroupping groupping) {
  fGroupping = groupping;
  (groupping == tgrYear        ? TrackGrouppingYearAction
   : groupping == tgrYearMonth ? TrackGrouppingMonthAction
                               : TrackGrouppingNoAction)
      ->setChecked(true);
  RefreshTrackList(false);
}
