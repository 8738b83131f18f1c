#pragma once
// The records page of the main window: the record list and the record view, and the commands
// on records (add, edit, edit the description, delete, find the record's track).

#include <QObject>

class IPageHost;
class QAction;
class QMenu;
class TRecordViewer;
class TTracksPage;
struct TRecordEditorContext;

class TRecordsPage : public QObject {
  Q_OBJECT
 public:
  // Creates the record actions and fills menu with them.
  TRecordsPage(IPageHost& host, TTracksPage& tracks, QMenu* menu, QObject* parent);

  void NewLogRecordCommand();
  void EditLogRecordCommand();
  // "Import Records": records from a semicolon-separated file, after a preview.
  void ImportLogBookCommand();
  // Deletes the selected record after "Are you sure ...".
  void DeleteSelected();
  // Shows the selected record's track on the tracks page.
  void FindTrackCommand();
  // Fills the list from the open logbook (empty when none is open).
  void Refill();
  // The record list and view in the current language, keeping the selection.
  void Retranslate();

  QAction* NewLogRecordAction;
  QAction* EditLogRecordAction;
  QAction* FindTrackAction;
  QAction* ImportLogBookAction;
  // The record view of the selected record, with "Edit Description".
  TRecordViewer* Viewer;

 private:
  void SelectionChanged();
  TRecordEditorContext EditorContext();

  IPageHost& fHost;
  TTracksPage& fTracks;
};
