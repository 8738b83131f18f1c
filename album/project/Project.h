#pragma once
// The open project: at most one at a time. Opening loads the logbook of a project folder and
// copies the records' pictures into it; closing saves (or asks), remembers the folder as the
// last used one and forgets the logbook. The main window adds its views around these steps.

#include "album/logbook/LogBookDef.h"
#include "album/project/ProjectPictures.h"
#include "album/project/ProjectSave.h"

#include <QString>

#include <functional>
#include <memory>

class TLocalizationItems;
class TOptions;

namespace platform {
class IMessageBox;
}

class TProject {
 public:
  // box shows questions and errors; captureTime dates copied pictures.
  TProject(platform::IMessageBox& box, project::ICaptureTime& captureTime, TOptions& options,
           TLocalizationItems& translations);
  ~TProject();

  bool IsOpen() const { return fLogBook != nullptr; }
  // The project folder without trailing separator; empty when none is open.
  const QString& ProjectName() const { return fProjectName; }
  // The last component of ProjectName.
  QString GetPureProjectName() const;
  QString LogBookFile() const;
  // The logbook of the open project, or nullptr.
  TLogBookDef* LogBook() { return fLogBook.get(); }

  // Opens a project folder: creates its Pictures folder, loads its logbook (an empty one from
  // the base definition when the folder has none yet), copies pictures into it (saving when
  // any was copied), and remembers it at once as the last used project (a session ended by a
  // signal or a crash finds it again) and among the recent projects. A logbook that cannot be read
  // is shown as an error and nothing stays open: false.
  bool OpenProject(const QString& projectFolder);
  // Closes the open project; true when there was none. A modified logbook is saved with
  // autoSave, else the user is asked "Do you want to save changes in the current project ?"
  // (Yes saves, No discards, Cancel gives false and changes nothing). The folder becomes the
  // last used project. A failed save keeps the project open: false.
  bool CloseProject(bool autoSave);
  // Closes the open project without saving (a save at close that failed): the folder stays the
  // last used project; changes are lost.
  void DiscardProject();
  // Saves the open project's logbook with backups (errors shown); false when nothing was saved.
  bool SaveLogBookStructure();

  // A new project <parentFolder>/<name>: checks the name, refuses a folder that already holds
  // a logbook with "The project already exists.", and creates the folder with its "GPS
  // Tracks" folder. The new project is not opened yet (CreateNewProject does).
  enum class TNewCheck { Ok, InvalidName, Exists, CannotCreate };
  TNewCheck PrepareNewProject(const QString& parentFolder, const QString& name,
                              QString& projectFolder);
  // Writes the logbook of a new project of the given type and units into the prepared folder
  // (when it has none yet) and opens it.
  bool CreateNewProject(const QString& projectFolder, TLogBookProjectType type, TDistanceUnits du,
                        TSpeedUnits su, TAltitudeUnits au, TVarioUnits vu);

  // Start-up: opens the last used project when its logbook still exists; gives whether one
  // was opened. A missing project is forgotten as the last used one.
  bool OpenLastUsedProject();

  // Called while closing, before the logbook is forgotten (the window stores its selection).
  std::function<void()> OnClosing;
  // Replaceable file operations of the save (tests).
  project::IProjectFileOps* FileOps = nullptr;

 private:
  platform::IMessageBox& fBox;
  project::ICaptureTime& fCaptureTime;
  TOptions& fOptions;
  TLocalizationItems& fTranslations;
  QString fProjectName;
  std::unique_ptr<TLogBookDef> fLogBook;
};
