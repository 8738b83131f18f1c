#pragma once
// The album's main window: the project, the language and the menus; each page is a controller of
// its own (records, tracks, routes) that later views plug into.

#include "album/locale/LanguageFiles.h"
#include "album/pictures/PictureExif.h"
#include "album/project/Project.h"
#include "album/ui/PageHost.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;
class QTreeWidgetItem;
class TProjectPages;
class TEarthCommands;
class TPictureCommands;
class TStatisticsPage;
class TRecordsPage;
class TReportCommands;
class TRoutesPage;
class TTracksPage;
class TWaypointsPage;

class TMainForm : public QMainWindow, private IPageHost {
  Q_OBJECT
 public:
  explicit TMainForm(TLanguageFiles languageFiles, QWidget* parent = nullptr);

  // Start-up and change of language: removes a byte-order mark from the active language file,
  // loads it, translates the window and rebuilds the language menu. What was wrong with the
  // file is kept for ReportLanguageProblems.
  void InitTexts();
  // Makes a shipped language the active one and translates the window; on failure shows
  // "File is locked by another application." and keeps the current language.
  bool ChooseLanguage(const QString& language);
  // Shows, once, what was wrong with the language file at the last load.
  void ReportLanguageProblems();

  // The help page of a topic in the user's language, opened in the default browser.
  void ShowHelp(const QString& topic) override;

  // Start-up: loads the preferences and opens the last used project when it still exists. At
  // the very first start (no project ever opened) the shipped demo project is copied among the
  // user's projects and opened; without one, and when interactive, a new project is offered.
  // A project named on the command line (its logbook file or its folder) is opened instead;
  // when it cannot be, the user is told why and the start goes on as without it.
  void InitOnStart(bool interactive, const QString& projectToOpen = QString());
  // Opens a project folder into the window (caption, recent menu); false on a load error.
  bool OpenProject(const QString& projectFolder);
  // Opens the project of a logbook file (<folder>/<folder name>.tra) or of a project folder;
  // anything else is reported and gives false.
  bool OpenNamedProject(const QString& path);
  // Closes the open project (saving without asking with autoSave); false when the user
  // cancelled or the save failed.
  bool CloseProject(bool autoSave);
  // Ends the session on a signal (log-out, kill): the window closes as at the user's close, the
  // project saved without asking; when it cannot be saved it is closed anyway, after the error
  // (no question).
  void EndSession();
  // The commands.
  void NewProjectCommand();
  void OpenProjectCommand();
  void InitRecentMenu(const QString& projectFolder);
  // A recent project chosen: closes the open one (asking) and opens it. One whose logbook file
  // is gone is reported and dropped from the recent projects; nothing is created or closed.
  bool ReopenProject(const QString& projectFolder);
  void ProjectOptionsCommand();
  void PreferencesCommand();
  // Enables the commands that need an open project.
  void SetProjectActionsEnabled();

  TProject& Project() { return *fProject; }
  // The pictures' capture time used when they are copied into a project.
  project::ICaptureTime& CaptureTime() { return fCaptureTime; }

  // The pages (MainWindowPages.cpp): the record list and view, the track list, the selected
  // track's properties and routes. Each page is a controller of its own with its commands.
  TRecordsPage& Records() { return *fRecords; }
  TTracksPage& Tracks() { return *fTracks; }
  TRoutesPage& Routes() { return *fRoutes; }
  TWaypointsPage& Waypoints() { return *fWaypoints; }
  TStatisticsPage& Statistics() { return *fStatistics; }
  TPictureCommands& PictureCommands() { return *fPictures; }
  // The Print submenu with the reports, the preview and the template editor.
  TReportCommands& Reports() { return *fReports; }
  // Deletes the selected record or track, by the page shown.
  void DeleteCommand();
  // Rebuilds the record list, the track list and the views from the open project.
  void RefreshViews();
  // Enablement of every command from what the window shows.
  void SetActionsEnabled();

  // What the user looks at in the open project (MainWindowState.cpp): stored when the project
  // closes and on a change of language, restored when it opens (page, record by its row
  // signature, track, waypoint, track grouping, map colouring, column widths).
  void StoreViewState();
  void RestoreViewState();
  // The window's size, place and panel sizes: stored when it closes, restored at the start.
  void StoreWindowSettings();
  void RestoreWindowSettings();

  TProjectPages* Pages;
  QAction* DeleteAction;
  QMenu* RecordsMenu;
  QMenu* TracksMenu;

  QAction* NewProjectAction;
  QAction* OpenProjectAction;
  QAction* ProjectOptionsAction;
  QAction* PreferencesAction;
  QMenu* RecentMenu;

  QAction* ExitAction;
  QAction* HelpAction;
  QMenu* FileMenu;
  QMenu* LanguageMenu;
  QMenu* HelpMenu;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TranslateWindow();
  // The open project's texts in the current language: the logbook's captions, the record list
  // and record view, the track list and the selected track's properties.
  void RetranslateProject();
  void RebuildLanguageMenu();
  // After a close whose save failed: asks whether to close without saving (not when the
  // session ends) and then forgets the project; false keeps it open.
  bool CloseUnsaved();
  void ProjectClosed();
  // The recent-projects menu from the stored list, without adding to it.
  void FillRecentMenu(const QStringList& entries);

  void UpdateCaption();
  void CreatePages();

  // IPageHost.
  TLogBookDef* LogBook() override;
  QString TrackFolder() const override;
  QString WaypointsFolder() const override;
  bool AirProject() override;
  void SaveLogBook() override;
  void UpdateActions() override { SetActionsEnabled(); }
  TProjectPages& ProjectPages() override { return *Pages; }
  QWidget* DialogParent() override { return this; }

  TLanguageFiles fLanguageFiles;
  pictures::TExifCaptureTime fCaptureTime;
  std::unique_ptr<TProject> fProject;
  QString fLanguageProblems;
  bool fShown = false;
  bool fEndingSession = false;
  TRecordsPage* fRecords = nullptr;
  TTracksPage* fTracks = nullptr;
  TRoutesPage* fRoutes = nullptr;
  TWaypointsPage* fWaypoints = nullptr;
  TEarthCommands* fEarth = nullptr;
  TStatisticsPage* fStatistics = nullptr;
  TPictureCommands* fPictures = nullptr;
  TReportCommands* fReports = nullptr;
};
