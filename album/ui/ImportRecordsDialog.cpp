#include "album/ui/ImportRecordsDialog.h"

#include "album/locale/Localization.h"
#include "album/project/CsvImport.h"
#include "album/ui/ProjectPages.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("ImportData"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TImportLogBookDialog::TImportLogBookDialog(TLogBookDef& logBook, const QTreeWidgetItem* headers,
                                           QWidget* parent)
    : QDialog(parent),
      fLogBook(logBook),
      fFile(new QLineEdit),
      fList(new QTreeWidget),
      fOk(new QPushButton(M("AcceptData", "&Accept Data"))) {
  setObjectName(QStringLiteral("ImportLogBookDialog"));
  setWindowTitle(M("Caption", "Import Records"));
  fFile->setObjectName(QStringLiteral("FileToImport"));
  fList->setObjectName(QStringLiteral("LogDataList"));
  fList->setRootIsDecorated(false);
  QStringList columns;
  for (int c = 0; headers && c < headers->columnCount(); ++c)
    columns << headers->text(c);
  fList->setHeaderLabels(columns);
  auto* browse = new QToolButton;
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, &TImportLogBookDialog::Browse);
  connect(fFile, &QLineEdit::editingFinished, this, [this] {
    if (fFile->text() != fPreviewed) Preview(fFile->text());
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fFile, 1);
  fileRow->addWidget(browse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  buttons->addButton(fOk, QDialogButtonBox::AcceptRole);
  fOk->setEnabled(false);
  // Return in the file name previews the file; it never accepts the data.
  fOk->setAutoDefault(false);
  fOk->setDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    if (ShowHelp) ShowHelp(QStringLiteral("records_import.html"));
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(M("FileToImportFrom", "Select CVS file to import from:")));
  layout->addLayout(fileRow);
  layout->addWidget(new QLabel(M("DataPreview", "Data Preview:")));
  layout->addWidget(fList, 1);
  layout->addWidget(buttons);
  resize(760, 460);
}

void TImportLogBookDialog::Browse() {
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), fFile->text(),
                                   QStringLiteral("Comma-separated files (*.csv);;All Files (*)"));
  if (file.isEmpty()) return;
  fFile->setText(file);
  Preview(file);
}

void TImportLogBookDialog::Preview(const QString& fileName) {
  fPreviewed = fileName;
  fList->clear();
  fMessages.clear();
  fOk->setEnabled(false);
  if (!QFileInfo(fileName).isFile()) return;  // the file must exist
  PrepareScratchLogBook(fLogBook, fScratch);
  if (!ImportData(fileName, fScratch, fMessages, platform::AppMessageBox())) return;
  const TTableDef& table = fScratch.tables[0];
  bool faulty = false;
  for (int row = 0; row < table.Data.RowCount(); ++row) {
    QTreeWidgetItem* item = TProjectPages::NewRecordItem(table, row);
    fList->addTopLevelItem(item);
    const QString& message = fMessages[row];
    if (message.isEmpty()) continue;
    faulty = true;
    for (int c = 0; c < fList->columnCount(); ++c) {
      item->setForeground(c, Qt::red);
      item->setToolTip(c, message);
    }
  }
  fList->header()->resizeSections(QHeaderView::ResizeToContents);
  fOk->setEnabled(!faulty);
}

void TImportLogBookDialog::accept() {
  if (fPreviewed.isEmpty() || !fOk->isEnabled()) return;
  QStringList messages;
  if (!ImportData(fPreviewed, fLogBook, messages, platform::AppMessageBox())) return;
  QDialog::accept();
}
