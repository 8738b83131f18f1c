#pragma once
// The record editor: one row of the records table (table 0) in a form generated from the
// table's fields and layout groups (two tabs of group boxes, one control per field chosen by
// its type). Choosing the record's track takes the values a track gives over into the form;
// "ground_handling" switches its dependent fields off, and the pictures of "fotolink" are
// offered to the "description" editor. OK writes the controls into the row (a new row for a
// new record) and deletes the pictures deleted from the list.

#include "album/logbook/TableData.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QTabWidget;
class TGpsTrack;
class TLogBookDef;
class TOptions;
class TPictureSelector;
class TTableDef;

struct TRecordEditorContext {
  TLogBookDef* logBook = nullptr;  // table 0 is edited; its registry offers the tracks
  QString projectFolder;           // where the record's pictures live
  bool airProject = false;
  TOptions* options = nullptr;  // units of the values taken over (null: none taken over)
  // Loads a project track by name with its values calculated; null when it cannot (after a
  // message).
  std::function<TGpsTrack*(const QString&)> loadTrack;
  std::function<void(const QString&)> showHelp;
};

class TRecordEditor : public QDialog {
  Q_OBJECT
 public:
  // row: the record to edit, -1 for a new one; track: the track a new record is for (chosen
  // in the track list, which takes its values over).
  TRecordEditor(const TRecordEditorContext& context, int row, const QString& track = {},
                QWidget* parent = nullptr);

  // The row written by OK (the appended one for a new record); -1 before.
  int RowIndex() const { return fRow; }
  // The control of a field (exact name); null when the table has no such field.
  QWidget* Control(const QString& fieldName) const;
  QLabel* Label(const QString& fieldName) const;
  QComboBox* TrackListControl() const { return fTrackList; }
  TPictureSelector* Pictures() const { return fPictures; }
  QTabWidget* Tabs() const { return fTabs; }

  // OK: SaveDataRow, then the pictures deleted from the list lose their files.
  void accept() override;

 private:
  void GenerateForm();
  QWidget* CreateControl(int field);
  void FillTracksCombo();
  void LoadDataRow();
  void SaveDataRow();
  void TrackChosen();
  void SetUpLinkedFields();
  TCellValue ControlValue(int field) const;
  void SetControlValue(int field, const TCellValue& value);

  TRecordEditorContext fContext;
  TTableDef& fTable;
  int fRow;
  QTabWidget* fTabs;
  std::vector<QWidget*> fControls;  // per field; null for a field no group shows
  std::vector<QLabel*> fLabels;
  // Per field: the value the control showed after loading, to keep a value the user did not
  // change exactly as it was (an empty one empty, a date with its time).
  std::vector<TCellValue> fLoadedControlValues;
  QComboBox* fTrackList = nullptr;
  TPictureSelector* fPictures = nullptr;
};
