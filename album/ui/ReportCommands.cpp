#include "album/ui/ReportCommands.h"

#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/reports/ReportDataSets.h"
#include "album/reports/ReportEngine.h"
#include "album/reports/ReportTemplates.h"
#include "album/ui/PageHost.h"
#include "album/ui/ReportEditorDialog.h"
#include "platform/AppFolders.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

namespace {

QString ReportsText(const char* item, const char* text) {
  return Tr(QStringLiteral("Reports"), QLatin1String(item), QString::fromUtf8(text));
}

void ShowError(const QString& text) {
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Error, platform::mbOK);
}

TTableDef* RecordTable(IPageHost& host) {
  TLogBookDef* book = host.LogBook();
  return book && book->tables.Count() > 0 ? &book->tables[0] : nullptr;
}

}  // namespace

TReportCommands::TReportCommands(IPageHost& host, std::function<QString()> projectName,
                                 QMenu* menu, QObject* parent)
    : QObject(parent), fHost(host), fProjectName(std::move(projectName)) {
  PrintMenu = new QMenu(QStringLiteral("Print"), menu);
  PrintMenu->setObjectName(QStringLiteral("mnuPrint"));
  PrintMenu->menuAction()->setObjectName(QStringLiteral("PrintAction"));
  ManageReportsAction = NewMainAction(this, "ManageReportsAction", "Manage Reports...");
  connect(ManageReportsAction, &QAction::triggered, this, &TReportCommands::ManageReports);
  PrintMenu->addAction(ManageReportsAction);
  PrintMenu->addSeparator();
  if (menu) menu->addMenu(PrintMenu);
}

TReportCommands::~TReportCommands() = default;

void TReportCommands::Rebuild() {
  const QList<QAction*> items = PrintMenu->actions();
  for (qsizetype i = items.size() - 1; i >= 2; --i) {
    PrintMenu->removeAction(items[i]);
    delete items[i];
  }
  if (!RecordTable(fHost)) return;
  for (const TReportTemplateFile& t :
       SuitableReportTemplates(InstalledReportsFolder(), UserReportsFolder(), fHost.AirProject(),
                               LocalizationItems().Language())) {
    QAction* item = PrintMenu->addAction(t.caption);
    item->setData(t.path);
    connect(item, &QAction::triggered, this,
            [this, path = t.path, caption = t.caption] { ShowReport(path, caption); });
  }
}

void TReportCommands::ShowReport(const QString& path, const QString& caption) {
  TReportLayout layout;
  QString error;
  if (!layout.Load(path, &error)) {
    ShowError(error);
    return;
  }
  std::unique_ptr<QTextDocument> doc;
  QString html;
  {
    TWaitCursor wait;
    TReportData data(RecordTable(fHost));
    html = layout.Render(data, {caption, fProjectName(), QDate::currentDate()});
    doc = NewReportDocument(html);
  }

  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(ReportPageLayout());
  printer.setDocName(caption);
  QPrintPreviewDialog preview(&printer, fHost.DialogParent());
  preview.setObjectName(QStringLiteral("ReportPreview"));
  preview.setWindowTitle(caption);
  preview.resize(1000, 800);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [&doc, caption](QPrinter* device) { PaintReport(*doc, *device, caption); });
  if (QToolBar* bar = preview.findChild<QToolBar*>()) {
    bar->addSeparator();
    const auto add = [&](const char* name, const char* text, auto run) {
      QAction* action = bar->addAction(ReportsText(name, text));
      action->setObjectName(QLatin1String(name) + QStringLiteral("Action"));
      connect(action, &QAction::triggered, &preview, run);
    };
    add("ExportPdf", "PDF...", [&] { ExportPdf(*doc, caption, &preview); });
    add("ExportHtml", "HTML...", [&] { ExportHtml(html, caption, &preview); });
    add("ExportImages", "Pictures...", [&] { ExportImages(*doc, caption, &preview); });
  }
  preview.exec();
}

QString TReportCommands::SaveFileName(QWidget* parent, const QString& title,
                                      const QString& filter, const QString& extension) {
  const QString start = QDir(platform::DocumentsFolder()).filePath(title + extension);
  QString file = QFileDialog::getSaveFileName(parent, QString(), start, filter, nullptr,
                                              QFileDialog::DontUseNativeDialog);
  if (!file.isEmpty() && !file.endsWith(extension, Qt::CaseInsensitive)) file += extension;
  return file;
}

void TReportCommands::ExportPdf(QTextDocument& doc, const QString& title, QWidget* parent) {
  const QString file = SaveFileName(
      parent, title, ReportsText("PdfFilter", "PDF files (*.pdf)"), QStringLiteral(".pdf"));
  if (file.isEmpty()) return;
  QString error;
  TWaitCursor wait;
  if (!WriteReportPdf(doc, file, title, &error)) ShowError(error);
}

void TReportCommands::ExportHtml(const QString& html, const QString& title, QWidget* parent) {
  const QString file = SaveFileName(
      parent, title, ReportsText("HtmlFilter", "HTML files (*.html)"), QStringLiteral(".html"));
  if (file.isEmpty()) return;
  QString error;
  if (!WriteReportHtml(html, file, &error)) ShowError(error);
}

void TReportCommands::ExportImages(QTextDocument& doc, const QString& title, QWidget* parent) {
  const QString file =
      SaveFileName(parent, title,
                   ReportsText("ImagesFilter", "PNG pictures, one per page (*.png)"),
                   QStringLiteral(".png"));
  if (file.isEmpty()) return;
  QString error;
  TWaitCursor wait;
  if (WriteReportImages(doc, file, title, 150, &error).isEmpty()) ShowError(error);
}

void TReportCommands::ManageReports() {
  {
    TReportData data(RecordTable(fHost));
    TReportEditorDlg dialog(data, fProjectName(), fHost.DialogParent());
    dialog.exec();
  }
  Rebuild();
}
