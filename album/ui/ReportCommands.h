#pragma once
// The reports of the main window: the "Print" submenu of the File menu with "Manage
// Reports..." and one item per template that suits the open project (installed and the user's
// own), the preview of a report with print, PDF, HTML and page-picture export, and the
// template editor.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IPageHost;
class QAction;
class QMenu;
class QPrintPreviewDialog;
class QTextDocument;

class TReportCommands : public QObject {
  Q_OBJECT
 public:
  // Adds the "Print" submenu to menu. projectName gives the open project's name.
  TReportCommands(IPageHost& host, std::function<QString()> projectName, QMenu* menu,
                  QObject* parent);
  ~TReportCommands() override;

  // The items after "Manage Reports..." and the separator, from the templates that suit the
  // open project and the interface language; none without a project.
  void Rebuild();
  // Prepares the data, fills the template and shows it in the preview (modal); a template that
  // cannot be read is reported and nothing is shown.
  void ShowReport(const QString& path, const QString& caption);
  // The template editor (modal); the menu is rebuilt afterwards.
  void ManageReports();

  // Exports of a filled-in report; each asks for the file and reports a failure.
  void ExportPdf(QTextDocument& doc, const QString& title, QWidget* parent);
  void ExportHtml(const QString& html, const QString& title, QWidget* parent);
  void ExportImages(QTextDocument& doc, const QString& title, QWidget* parent);

  QMenu* PrintMenu;  // "mnuPrint"
  QAction* ManageReportsAction;

 private:
  QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                       const QString& extension);

  IPageHost& fHost;
  std::function<QString()> fProjectName;
};
