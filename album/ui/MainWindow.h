#pragma once
// The album's main window.

#include "album/common/RouteType.h"
#include "album/locale/LanguageFiles.h"
#include "album/project/Project.h"
#include "album/project/TrackList.h"
#include "album/track/GpsTrackList.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;
class QTreeWidgetItem;
class TProjectPages;

class TMainForm : public QMainWindow {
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
  void ShowHelp(const QString& topic);

  // Start-up: loads the preferences and opens the last used project when it still exists. At
  // the very first start (no project ever opened) the shipped demo project is copied among the
  // user's projects and opened; without one, and when interactive, a new project is offered.
  void InitOnStart(bool interactive);
  // Opens a project folder into the window (caption, recent menu); false on a load error.
  bool OpenProject(const QString& projectFolder);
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

  // Record and track commands (MainWindowRecords.cpp).
  void NewLogRecordCommand();
  void EditLogRecordCommand();
  void DeleteCommand();
  void FindTrackCommand();
  void GotoRecordCommand();
  void ImportTrackCommand();
  // The import of chosen files (the file dialog's part done); nmeaFilter: "NMEA Logs" chosen.
  void ImportTrackFiles(const QStringList& files, bool nmeaFilter);
  void RenameTrackCommand();
  // Renames the selected track to newName; false when nothing changed.
  bool RenameSelectedTrack(const QString& newName);
  void ExportTrackCommand();
  // Exports the selected track to a file chosen with the filter "igc" or "gpx".
  bool ExportSelectedTrack(const QString& chosenFile, const QString& extension);
  // Measures the track selected on the map for rt (rtNone: the best of every kind wanted).
  void MeasureTrackCommand(TRouteType rt);
  void SetTrackGroupping(TTrackGroupping groupping);
  // Rebuilds the record list, the track list and the views from the open project.
  void RefreshViews();
  void RefreshTrackList(bool lengthsOnly);
  // Loads a project track (once per session, any letter case of its name); nullptr after the
  // message.
  TGpsTrack* LoadTrack(const QString& trackName);
  // The track selected on the map: the loaded track of the one selected track item.
  TGpsTrack* MapTrack() const { return fMapTrack; }
  // Enablement of every command from what the window shows.
  void SetActionsEnabled();

  TProjectPages* Pages;
  QAction* NewLogRecordAction;
  QAction* EditLogRecordAction;
  QAction* DeleteAction;
  QAction* FindTrackAction;
  QAction* GotoRecordAction;
  QAction* ImportTrackAction;
  QAction* RenameTrackAction;
  QAction* ExportTrackAction;
  QAction* MeasureTrackAction;
  QAction* OpenDistanceAction;
  QAction* ReturnFlightAction;
  QAction* TurnpointFlightAction;
  QAction* FAITriangleAction;
  QAction* PPMLivingstoneAction;
  QAction* TrackGrouppingNoAction;
  QAction* TrackGrouppingYearAction;
  QAction* TrackGrouppingMonthAction;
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

  // An action named for its translation (module "Main", the name without "Action").
  static QAction* NewAction(QObject* parent, const char* name, const char* caption);
  void UpdateCaption();
  void CreateRecordAndTrackActions();
  void TrackSelectionChanged();
  void RecordSelectionChanged();
  QString TrackFolder() const;
  bool AirProject();
  // Saves the logbook after a change (errors shown by the save).
  void Save();

  TLanguageFiles fLanguageFiles;
  project::TUnknownCaptureTime fCaptureTime;
  std::unique_ptr<TProject> fProject;
  QString fLanguageProblems;
  bool fShown = false;
  bool fEndingSession = false;
  TGpsTrackList fLoadedTracks;
  TGpsTrack* fMapTrack = nullptr;
  TTrackGroupping fGroupping = tgrNone;
};
