#pragma once
// "Manage Reports...": the report templates (installed and the user's own) in a list, the
// chosen one's text in a plain editor and, beside it, the report it gives for the open project,
// updated while typing. Installed templates are read-only: "Copy to my reports" copies one into
// the user's Reports folder, where it can be changed and saved; the copy of the same name then
// stands in the menu in place of the installed one.

#include "album/reports/ReportTemplates.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QTimer;
class TReportData;

class TReportEditorDlg : public QDialog {
  Q_OBJECT
 public:
  // data: the prepared data of the open project (outlives the dialog).
  TReportEditorDlg(TReportData& data, QString projectName, QWidget* parent = nullptr);

  // Shows template `index` of the list; a changed template is offered for saving first
  // (false: the user cancelled and the current one stays).
  bool SelectTemplate(int index);
  // Copies the chosen template into the user's folder and shows the copy.
  void CopyCommand();
  // Writes the chosen (user's) template; false with the error shown.
  bool SaveCommand();
  // Fills the chosen template's text into the preview; errors of the text go to the status line.
  void UpdatePreview();
  const std::vector<TReportTemplateFile>& Files() const { return fFiles; }
  int Current() const { return fCurrent; }

  QListWidget* Templates;
  QPlainTextEdit* Source;
  QTextBrowser* Preview;
  QLabel* Status;
  QPushButton* CopyButton;
  QPushButton* SaveButton;

  void reject() override;

 private:
  void Fill(const QString& selectPath);
  void UpdateButtons();
  // Asks about unsaved changes: true when they are saved or dropped.
  bool SaveChangesFirst();

  TReportData& fData;
  QString fProjectName;
  std::vector<TReportTemplateFile> fFiles;
  int fCurrent = -1;
  bool fModified = false;
  bool fLoading = false;
  QTimer* fPreviewTimer;
};
