#include "album/ui/RecordEditDialog.h"

#include "album/locale/Localization.h"
#include "album/logbook/TableDef.h"
#include "album/project/RecordList.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

TRecordEditDlg::TRecordEditDlg(const TTableDef& table, int row, const QString& track,
                               QWidget* parent)
    : QDialog(parent), fRow(row), fTable(table) {
  setObjectName(QStringLiteral("RecordEditDlg"));
  setWindowTitle(row < 0 ? Tr(QStringLiteral("Main"), QStringLiteral("NewLogRecord"),
                              QStringLiteral("Add record"))
                         : Tr(QStringLiteral("Main"), QStringLiteral("EditLogRecord"),
                              QStringLiteral("Edit Record")));
  auto* fields = new QWidget(this);
  auto* form = new QFormLayout(fields);
  const int trackField = table.GetTrackFieldIndex();
  for (int i = 0; i < table.Fields.Count(); ++i) {
    const TFieldDef& field = table.Fields[i];
    auto* edit = new QLineEdit(fields);
    edit->setObjectName(field.Name);
    if (row >= 0 && row < table.Data.RowCount()) {
      const TTableDataRow& values = table.Data.Row(row);
      if (std::size_t(i) < values.size()) edit->setText(CellText(values[std::size_t(i)]));
    } else if (i == trackField) {
      edit->setText(track);
    }
    if (field.DataType == dtDate) edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    form->addRow(field.Caption.isEmpty() ? field.Name : field.Caption, edit);
    Edits.push_back(edit);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(fields);
  scroll->setWidgetResizable(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addWidget(buttons);
  resize(480, 560);
}

void TRecordEditDlg::accept() {
  for (int i = 0; i < fTable.Fields.Count() && std::size_t(i) < Edits.size(); ++i) {
    const TFieldDef& field = fTable.Fields[i];
    QLineEdit* edit = Edits[std::size_t(i)];
    if (CellTextFits(field.DataType, edit->text())) continue;
    platform::AppMessageBox().ShowMessage(
        FillIn(Tr(QStringLiteral("Main"), QStringLiteral("FieldNeedsNumber"),
                  QStringLiteral("The field \"%s\" needs a number.")),
               {field.Caption.isEmpty() ? field.Name : field.Caption}),
        platform::MsgIcon::Error, platform::mbOK);
    edit->setFocus();
    edit->selectAll();
    return;
  }
  QDialog::accept();
}

int TRecordEditDlg::Apply(TTableDef& table) const {
  const int row = fRow >= 0 && fRow < table.Data.RowCount() ? fRow : table.Data.Append();
  TTableDataRow& values = table.Data.Row(row);
  for (int i = 0; i < table.Fields.Count() && std::size_t(i) < Edits.size(); ++i)
    if (std::size_t(i) < values.size())
      values[std::size_t(i)] =
          CellFromText(table.Fields[i].DataType, Edits[std::size_t(i)]->text());
  return row;
}
