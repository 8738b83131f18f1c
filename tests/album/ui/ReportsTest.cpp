// Reports as a user meets them: the demo project's logbook printed to PDF from the File menu's
// Print submenu through the preview, the preview of every shipped template (screenshots in
// <build>/screenshots, for a look), and the template editor copying an installed template into
// the user's folder, changing it with a live preview and offering the copy in the menu.

#include "album/project/ProjectPaths.h"
#include "album/reports/ReportTemplates.h"
#include "album/ui/ReportCommands.h"
#include "album/ui/ReportEditorDialog.h"
#include "tests/album/ui/UiTestSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

QStringList ReportItems(TMainForm& form) {
  QStringList items;
  const QList<QAction*> actions = form.Reports().PrintMenu->actions();
  for (qsizetype i = 2; i < actions.size(); ++i) items << actions[i]->text();
  return items;
}

QAction* ReportItem(TMainForm& form, const QString& caption) {
  for (QAction* a : form.Reports().PrintMenu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

QString PdfText(const QString& pdf) {
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  if (!text.waitForFinished(20000)) return {};
  return QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

TEST(ReportsTest, DemoLogbookPrintsToPdfFromTheMenu) {
  DemoWindow w;
  TMainForm& form = w.form;
  ASSERT_TRUE(form.Project().IsOpen());
  const QList<QAction*> fixed = form.Reports().PrintMenu->actions();
  ASSERT_GE(fixed.size(), 2);
  EXPECT_EQ(fixed[0], form.Reports().ManageReportsAction);
  EXPECT_TRUE(fixed[1]->isSeparator());
  EXPECT_EQ(ReportItems(form), QStringList({"Flights by year", "Logbook", "Personal records"}));
  EXPECT_TRUE(form.FileMenu->actions().contains(form.Reports().PrintMenu->menuAction()));

  const QString pdf = QDir(w.sources.path()).filePath("Demo logbook.pdf");
  bool previewed = false;
  WhenModal([&](QDialog& dialog) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
    ASSERT_NE(preview, nullptr);
    previewed = true;
    auto* exportPdf = preview->findChild<QAction*>("ExportPdfAction");
    ASSERT_NE(exportPdf, nullptr);
    WhenModal([&](QDialog& files) {
      auto* chooser = qobject_cast<QFileDialog*>(&files);
      ASSERT_NE(chooser, nullptr);
      chooser->selectFile(pdf);
      QMetaObject::invokeMethod(chooser, "accept");
    });
    exportPdf->trigger();
    preview->reject();
  });
  ASSERT_NE(ReportItem(form, "Logbook"), nullptr);
  ReportItem(form, "Logbook")->trigger();
  EXPECT_TRUE(previewed);
  const QString text = PdfText(pdf);
  ASSERT_FALSE(text.isEmpty()) << "no PDF or no pdftotext";
  for (const char* expected : {"Logbook", "Demo Flights", "D3P", "Triangle", "Uetliberg", "481.4"})
    EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
  EXPECT_TRUE(w.box->Texts().isEmpty());
}

TEST(ReportsTest, PreviewOfEveryShippedTemplate) {
  DemoWindow w;
  TMainForm& form = w.form;
  const QString walks = project::DefaultProjectsFolder() + "/Demo Walks";
  int shown = 0;
  for (const char* language : {"English", "German"}) {
    ASSERT_TRUE(form.ChooseLanguage(QLatin1String(language)));
    for (const bool air : {true, false}) {
      if (!air) {
        ASSERT_TRUE(form.ReopenProject(walks));
      }
      const QStringList items = ReportItems(form);
      EXPECT_EQ(items.size(), 3) << language << " " << air;
      for (const QString& caption : items) {
        bool painted = false;
        WhenModal([&](QDialog& dialog) {
          // The preview paints its pages once it is on screen.
          QApplication::processEvents();
          dialog.grab().save(ScreenshotPath(QStringLiteral("report-%1-%2-%3")
                                                .arg(air ? "air" : "land", language, caption)));
          painted = true;
          dialog.reject();
        });
        ReportItem(form, caption)->trigger();
        EXPECT_TRUE(painted) << caption.toStdString();
        ++shown;
      }
    }
    ASSERT_TRUE(form.ReopenProject(project::DefaultProjectsFolder() + "/Demo Flights"));
  }
  EXPECT_EQ(shown, 12);
  EXPECT_TRUE(w.box->Texts().isEmpty());
}

TEST(ReportsTest, EditorCopiesAnInstalledTemplateAndTheMenuOffersTheCopy) {
  DemoWindow w;
  TMainForm& form = w.form;
  bool edited = false;
  WhenModal([&](QDialog& dialog) {
    auto* editor = qobject_cast<TReportEditorDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    int logbook = -1;
    for (std::size_t i = 0; i < editor->Files().size(); ++i)
      if (editor->Files()[i].fileName == "Logbook-air-en.ort") logbook = int(i);
    ASSERT_GE(logbook, 0);
    editor->Templates->setCurrentRow(logbook);
    EXPECT_TRUE(editor->Source->isReadOnly());
    EXPECT_FALSE(editor->SaveButton->isEnabled());
    EXPECT_TRUE(editor->Preview->toPlainText().contains("Uetliberg"));

    editor->CopyButton->click();
    const TReportTemplateFile& copy = editor->Files()[std::size_t(editor->Current())];
    EXPECT_TRUE(copy.user);
    EXPECT_EQ(copy.path, QDir(UserReportsFolder()).filePath("Logbook-air-en.ort"));
    EXPECT_FALSE(editor->Source->isReadOnly());

    // A broken band is reported and the last good preview stays; a good change shows at once.
    QString text = editor->Source->toPlainText();
    editor->Source->setPlainText(text + "<!-- band Nothing -->");
    editor->UpdatePreview();
    EXPECT_TRUE(editor->Status->text().contains("unknown data set"));
    EXPECT_TRUE(editor->Preview->toPlainText().contains("Uetliberg"));
    text.replace("<h1>{Report.Title}</h1>", "<h1>My flights</h1>");
    editor->Source->setPlainText(text);
    editor->UpdatePreview();
    EXPECT_TRUE(editor->Preview->toPlainText().contains("My flights"));
    EXPECT_TRUE(editor->Status->text().isEmpty());
    EXPECT_TRUE(editor->SaveButton->isEnabled());
    EXPECT_TRUE(editor->SaveCommand());
    edited = true;
    dialog.reject();
  });
  form.Reports().ManageReportsAction->trigger();
  ASSERT_TRUE(edited);
  EXPECT_TRUE(w.box->Texts().isEmpty());

  // The user's copy stands in the menu in place of the installed one.
  QAction* item = ReportItem(form, "Logbook");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->data().toString(), QDir(UserReportsFolder()).filePath("Logbook-air-en.ort"));
  EXPECT_EQ(ReportItems(form).size(), 3);
  QFile::remove(QDir(UserReportsFolder()).filePath("Logbook-air-en.ort"));
}

}  // namespace
