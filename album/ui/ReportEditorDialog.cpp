#include "album/ui/ReportEditorDialog.h"

#include "album/locale/Localization.h"
#include "album/reports/ReportEngine.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString ReportsText(const char* item, const char* text) {
  return Tr(QStringLiteral("Reports"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TReportEditorDlg::TReportEditorDlg(TReportData& data, QString projectName, QWidget* parent)
    : QDialog(parent), fData(data), fProjectName(std::move(projectName)) {
  setObjectName(QStringLiteral("ReportEditor"));
  setWindowTitle(ReportsText("Caption", "Manage Reports"));
  resize(1200, 760);

  Templates = new QListWidget(this);
  Templates->setObjectName(QStringLiteral("Templates"));
  Source = new QPlainTextEdit(this);
  Source->setObjectName(QStringLiteral("Source"));
  Source->setLineWrapMode(QPlainTextEdit::NoWrap);
  Source->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Preview = new QTextBrowser(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setWordWrap(true);

  auto* split = new QSplitter(this);
  split->addWidget(Templates);
  split->addWidget(Source);
  split->addWidget(Preview);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setStretchFactor(2, 3);

  CopyButton = new QPushButton(ReportsText("Copy", "Copy to my reports"), this);
  CopyButton->setObjectName(QStringLiteral("CopyButton"));
  SaveButton = new QPushButton(ReportsText("Save", "Save"), this);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->addButton(CopyButton, QDialogButtonBox::ActionRole);
  buttons->addButton(SaveButton, QDialogButtonBox::ActionRole);
  buttons->button(QDialogButtonBox::Close)
      ->setText(ReportsText("Close", "Close"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  layout->addWidget(Status);
  layout->addWidget(buttons);

  fPreviewTimer = new QTimer(this);
  fPreviewTimer->setSingleShot(true);
  fPreviewTimer->setInterval(300);
  connect(fPreviewTimer, &QTimer::timeout, this, &TReportEditorDlg::UpdatePreview);
  connect(Source, &QPlainTextEdit::textChanged, this, [this] {
    if (fLoading) return;
    fModified = true;
    UpdateButtons();
    fPreviewTimer->start();
  });
  connect(Templates, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row == fCurrent || fLoading) return;
    if (!SelectTemplate(row)) {
      const QSignalBlocker block(Templates);
      Templates->setCurrentRow(fCurrent);
    }
  });
  connect(CopyButton, &QPushButton::clicked, this, &TReportEditorDlg::CopyCommand);
  connect(SaveButton, &QPushButton::clicked, this, &TReportEditorDlg::SaveCommand);
  connect(buttons, &QDialogButtonBox::rejected, this, &TReportEditorDlg::reject);

  Fill(QString());
}

void TReportEditorDlg::Fill(const QString& selectPath) {
  fFiles = AllReportTemplates(InstalledReportsFolder(), UserReportsFolder());
  int select = fFiles.empty() ? -1 : 0;
  {
    const QSignalBlocker block(Templates);
    Templates->clear();
    const QString installed = ReportsText("Installed", "installed");
    for (std::size_t i = 0; i < fFiles.size(); ++i) {
      const TReportTemplateFile& f = fFiles[i];
      Templates->addItem(f.user ? f.caption : QStringLiteral("%1 (%2)").arg(f.caption, installed));
      if (f.path == selectPath) select = int(i);
    }
  }
  fCurrent = -1;
  fModified = false;
  SelectTemplate(select);
}

bool TReportEditorDlg::SaveChangesFirst() {
  if (!fModified || fCurrent < 0 || !fFiles[std::size_t(fCurrent)].user) return true;
  const platform::MsgButton answer = platform::AppMessageBox().ShowMessage(
      FillIn(ReportsText("SaveChanges", "Save the changes of \"%s\"?"),
             {fFiles[std::size_t(fCurrent)].fileName}),
      platform::MsgIcon::Confirmation, platform::mbYes | platform::mbNo | platform::mbCancel);
  if (answer == platform::mbCancel) return false;
  if (answer == platform::mbYes) return SaveCommand();
  return true;
}

bool TReportEditorDlg::SelectTemplate(int index) {
  if (index == fCurrent) return true;
  if (!SaveChangesFirst()) return false;
  fCurrent = index;
  fLoading = true;
  {
    const QSignalBlocker block(Templates);
    Templates->setCurrentRow(index);
  }
  QString text;
  if (index >= 0) {
    QFile file(fFiles[std::size_t(index)].path);
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
  }
  Source->setPlainText(text);
  Source->setReadOnly(index < 0 || !fFiles[std::size_t(index)].user);
  fLoading = false;
  fModified = false;
  UpdateButtons();
  UpdatePreview();
  return true;
}

void TReportEditorDlg::UpdateButtons() {
  const bool user = fCurrent >= 0 && fFiles[std::size_t(fCurrent)].user;
  CopyButton->setEnabled(fCurrent >= 0);
  SaveButton->setEnabled(user && fModified);
}

void TReportEditorDlg::UpdatePreview() {
  fPreviewTimer->stop();
  TReportLayout layout;
  QString error;
  if (!layout.Parse(Source->toPlainText(), &error)) {
    Status->setText(error);
    Status->setStyleSheet(QStringLiteral("color: #b00000"));
    return;  // the last good preview stays
  }
  const QString caption = fCurrent >= 0 ? fFiles[std::size_t(fCurrent)].caption : QString();
  Status->setText(fCurrent >= 0 && !fFiles[std::size_t(fCurrent)].user
                      ? ReportsText("ReadOnly",
                                    "An installed report: copy it to your reports to change it.")
                      : QString());
  Status->setStyleSheet(QString());
  const int scroll = Preview->verticalScrollBar() ? Preview->verticalScrollBar()->value() : 0;
  Preview->setHtml(layout.Render(fData, {caption, fProjectName, QDate::currentDate()}));
  Preview->verticalScrollBar()->setValue(scroll);
}

void TReportEditorDlg::CopyCommand() {
  if (fCurrent < 0 || !SaveChangesFirst()) return;
  QString error;
  const QString copy =
      CopyReportTemplate(fFiles[std::size_t(fCurrent)].path, UserReportsFolder(), &error);
  if (copy.isEmpty()) {
    platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  fModified = false;
  Fill(copy);
}

bool TReportEditorDlg::SaveCommand() {
  if (fCurrent < 0 || !fFiles[std::size_t(fCurrent)].user) return false;
  const QString path = fFiles[std::size_t(fCurrent)].path;
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(Source->toPlainText().toUtf8());
    if (file.commit()) {
      fModified = false;
      UpdateButtons();
      return true;
    }
  }
  platform::AppMessageBox().ShowMessage(QStringLiteral("%1: %2").arg(path, file.errorString()),
                                        platform::MsgIcon::Error, platform::mbOK);
  return false;
}

void TReportEditorDlg::reject() {
  if (SaveChangesFirst()) QDialog::reject();
}
