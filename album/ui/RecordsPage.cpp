#include "album/ui/RecordsPage.h"

#include "album/locale/Options.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/TrackCommands.h"
#include "album/ui/ImportRecordsDialog.h"
#include "album/ui/PageHost.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordEditor.h"
#include "album/ui/RecordViewer.h"
#include "album/ui/TracksPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

TRecordsPage::TRecordsPage(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host), fTracks(tracks) {
  NewLogRecordAction = NewMainAction(parent, "NewLogRecordAction", "Add record");
  connect(NewLogRecordAction, &QAction::triggered, this, &TRecordsPage::NewLogRecordCommand);
  EditLogRecordAction = NewMainAction(parent, "EditLogRecordAction", "Edit Record");
  connect(EditLogRecordAction, &QAction::triggered, this, &TRecordsPage::EditLogRecordCommand);
  FindTrackAction = NewMainAction(parent, "FindTrackAction", "Find Track");
  connect(FindTrackAction, &QAction::triggered, this, &TRecordsPage::FindTrackCommand);
  ImportLogBookAction = NewMainAction(parent, "ImportLogBookAction", "Import Records...");
  connect(ImportLogBookAction, &QAction::triggered, this, &TRecordsPage::ImportLogBookCommand);
  Viewer = new TRecordViewer(host, tracks, parent);
  Viewer->setObjectName(QStringLiteral("RecordViewer"));
  Viewer->ShowTrack = [this] { FindTrackCommand(); };
  menu->addActions({NewLogRecordAction, EditLogRecordAction, Viewer->EditRecordDescriptionAction,
                    ImportLogBookAction});

  TProjectPages& pages = fHost.ProjectPages();
  connect(pages.LogDataList, &QTreeWidget::itemSelectionChanged, this,
          &TRecordsPage::SelectionChanged);
  connect(pages.LogDataList, &QTreeWidget::itemDoubleClicked, this,
          [this] { EditLogRecordCommand(); });
}

void TRecordsPage::Refill() {
  TLogBookDef* book = fHost.LogBook();
  if (book && book->tables.Count() > 0) fHost.ProjectPages().FillRecords(book->tables[0]);
}

void TRecordsPage::Retranslate() {
  TLogBookDef* book = fHost.LogBook();
  if (!book || book->tables.Count() == 0) return;
  TProjectPages& pages = fHost.ProjectPages();
  const int row = pages.SelectedRecordRow();
  pages.FillRecords(book->tables[0]);
  if (row >= 0) pages.SelectRecordRow(row);  // shows the record again
}

void TRecordsPage::SelectionChanged() {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  Viewer->ShowRecord(book && book->tables.Count() > 0 ? pages.SelectedRecordRow() : -1);
  fHost.UpdateActions();
}

TRecordEditorContext TRecordsPage::EditorContext() {
  TRecordEditorContext c;
  c.logBook = fHost.LogBook();
  // The track folder lies in the project folder.
  c.projectFolder = QFileInfo(QDir(fHost.TrackFolder()).absolutePath()).absolutePath();
  c.airProject = fHost.AirProject();
  c.options = &Options();
  c.loadTrack = [this](const QString& name) { return fTracks.LoadTrack(name); };
  c.showHelp = [this](const QString& topic) { fHost.ShowHelp(topic); };
  return c;
}

void TRecordsPage::NewLogRecordCommand() {
  TLogBookDef* book = fHost.LogBook();
  if (!book || book->tables.Count() == 0) return;
  TProjectPages& pages = fHost.ProjectPages();
  QString track;
  const QList<QTreeWidgetItem*> selected = pages.SelectedTrackItems();
  if (pages.currentIndex() == 1 && selected.size() == 1) track = selected[0]->text(0);
  TTableDef& records = book->tables[0];
  TRecordEditor dialog(EditorContext(), -1, track, fHost.DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  const int row = dialog.RowIndex();
  book->SetModified(true);
  fHost.SaveLogBook();
  pages.RefreshRecordLine(records, row);
  tracks::RecordUpdated(*book, row, false);
  fTracks.RefreshTrackList(false);
}

void TRecordsPage::EditLogRecordCommand() {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  const int row = pages.SelectedRecordRow();
  if (!book || book->tables.Count() == 0 || row < 0) return;
  TTableDef& records = book->tables[0];
  TRecordEditor dialog(EditorContext(), row, QString(), fHost.DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  book->SetModified(true);
  fHost.SaveLogBook();
  pages.RefreshRecordLine(records, row);
  Viewer->ShowRecord(row);
  tracks::RecordUpdated(*book, row, false);
  fTracks.RefreshTrackList(false);
}

void TRecordsPage::DeleteSelected() {
  TLogBookDef* book = fHost.LogBook();
  if (!book) return;
  TProjectPages& pages = fHost.ProjectPages();
  const int row = pages.SelectedRecordRow();
  if (row < 0 || book->tables.Count() == 0) return;
  if (platform::AppMessageBox().ShowMessage(
          MainText("DeleteRecordQuery", "Are you sure you want to delete selected record ?"),
          platform::MsgIcon::Confirmation, platform::mbOK | platform::mbCancel) != platform::mbOK)
    return;
  tracks::DeleteRecord(*book, row);
  // Lines of later rows move up with them.
  for (int i = pages.LogDataList->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = pages.LogDataList->topLevelItem(i);
    const int r = item->data(0, kRowRole).toInt();
    if (r == row)
      delete item;
    else if (r > row)
      item->setData(0, kRowRole, r - 1);
  }
  fTracks.RefreshTrackList(false);
  fHost.SaveLogBook();
}

void TRecordsPage::FindTrackCommand() {
  TLogBookDef* book = fHost.LogBook();
  TProjectPages& pages = fHost.ProjectPages();
  const int row = pages.SelectedRecordRow();
  if (!book || book->tables.Count() == 0 || row < 0) return;
  const TTableDef& records = book->tables[0];
  const int field = records.GetTrackFieldIndex();
  if (field < 0) return;
  const QString name = CellText(records.Data.Row(row)[std::size_t(field)]);
  QTreeWidgetItem* item = name.isEmpty() ? nullptr : pages.FindTrackItem(name);
  if (!item) return;
  pages.setCurrentIndex(1);
  pages.PagesWaypoints->setCurrentIndex(0);
  pages.SelectTrackItem(item);
}

void TRecordsPage::ImportLogBookCommand() {
  TLogBookDef* book = fHost.LogBook();
  if (!book || book->tables.Count() == 0) return;
  TImportLogBookDialog dialog(*book, fHost.ProjectPages().LogDataList->headerItem(),
                              fHost.DialogParent());
  dialog.ShowHelp = [this](const QString& topic) { fHost.ShowHelp(topic); };
  if (dialog.exec() != QDialog::Accepted) return;
  fHost.SaveLogBook();
  Refill();
  fTracks.RefreshTrackList(false);
  fHost.UpdateActions();
}
