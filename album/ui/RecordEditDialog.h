#pragma once
// A plain editor of one record: a text field per field of the records table, the values shown
// as their text and read back by the field's type.

#include <QDialog>

#include <vector>

class QLineEdit;
class TTableDef;

class TRecordEditDlg : public QDialog {
  Q_OBJECT
 public:
  // row: the record to edit, -1 for a new one. track: preset for the track field of a new one.
  TRecordEditDlg(const TTableDef& table, int row, const QString& track = {},
                 QWidget* parent = nullptr);

  // Writes the values into the row (appending a row for a new record); gives the row.
  int Apply(TTableDef& table) const;
  // OK: refuses a text that is no number in a whole or decimal number field with "The field
  // "<caption>" needs a number." and keeps the dialog open on that field.
  void accept() override;

  std::vector<QLineEdit*> Edits;  // one per field, in field order

 private:
  int fRow;
  const TTableDef& fTable;
};
