#include "album/project/Project.h"

#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/logbook/ParseException.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "platform/AppFolders.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>

TProject::TProject(platform::IMessageBox& box, project::ICaptureTime& captureTime,
                   TOptions& options, TLocalizationItems& translations)
    : fBox(box), fCaptureTime(captureTime), fOptions(options), fTranslations(translations) {}

TProject::~TProject() = default;

QString TProject::GetPureProjectName() const {
  return project::GetDataFileName(fProjectName);
}

QString TProject::LogBookFile() const {
  return fProjectName.isEmpty() ? QString() : project::LogBookFile(fProjectName);
}

bool TProject::OpenProject(const QString& projectFolder) {
  const QString folder = project::WithoutTrailingSeparator(QDir::cleanPath(projectFolder));
  QDir(folder).mkdir(QStringLiteral("Pictures"));
  auto logBook = std::make_unique<TLogBookDef>();
  try {
    LoadProjectLogBook(*logBook, project::LogBookFile(folder), platform::DataFolder(), fOptions,
                       fTranslations);
  } catch (const ParseException& e) {
    // Nothing of the project stays open, so nothing can be saved over the file later.
    fBox.ShowMessage(e.Text(), platform::MsgIcon::Error, platform::mbOK);
    return false;
  }
  fProjectName = folder;
  fLogBook = std::move(logBook);
  if (project::CopyPicturesIntoProjectFolder(*fLogBook, fProjectName, fCaptureTime) > 0)
    SaveLogBookStructure();
  fLogBook->SetModified(false);
  project::SetLastUsedProject(fProjectName);
  project::UpdateRecentProjects(fProjectName);
  return true;
}

bool TProject::SaveLogBookStructure() {
  if (!fLogBook) return false;
  if (FileOps) return project::SaveLogBookStructure(*fLogBook, LogBookFile(), fBox, *FileOps);
  return project::SaveLogBookStructure(*fLogBook, LogBookFile(), fBox);
}

bool TProject::CloseProject(bool autoSave) {
  if (!fLogBook) return true;
  if (fLogBook->Modified()) {
    bool save = autoSave;
    if (!autoSave) {
      const platform::MsgButton answer = fBox.ShowMessage(
          Tr(QStringLiteral("Main"), QStringLiteral("SaveProjectChanges"),
             QStringLiteral("Do you want to save changes in the current project ?")),
          platform::MsgIcon::Confirmation, platform::mbYes | platform::mbNo | platform::mbCancel);
      if (answer == platform::mbCancel) return false;
      save = answer == platform::mbYes;
    }
    // A logbook that could not be saved stays open rather than being lost.
    if (save && !SaveLogBookStructure()) return false;
  }
  DiscardProject();
  return true;
}

void TProject::DiscardProject() {
  if (!fLogBook) return;
  project::SetLastUsedProject(fProjectName);
  if (OnClosing) OnClosing();
  fLogBook.reset();
  fProjectName.clear();
}

TProject::TNewCheck TProject::PrepareNewProject(const QString& parentFolder, const QString& name,
                                                QString& projectFolder) {
  if (!project::IsValidProjectName(name)) return TNewCheck::InvalidName;
  projectFolder = project::WithoutTrailingSeparator(QDir::cleanPath(parentFolder)) + '/' + name;
  if (QFileInfo::exists(project::LogBookFile(projectFolder))) {
    fBox.ShowMessage(Tr(QStringLiteral("Main"), QStringLiteral("ProjectExists"),
                        QStringLiteral("The project already exists.")),
                     platform::MsgIcon::Error, platform::mbOK);
    return TNewCheck::Exists;
  }
  if (!QDir().mkpath(projectFolder + QStringLiteral("/GPS Tracks"))) return TNewCheck::CannotCreate;
  return TNewCheck::Ok;
}

bool TProject::CreateNewProject(const QString& projectFolder, TLogBookProjectType type,
                                TDistanceUnits du, TSpeedUnits su, TAltitudeUnits au,
                                TVarioUnits vu) {
  const QString file = project::LogBookFile(projectFolder);
  if (!QFileInfo::exists(file)) {
    TLogBookDef def;
    try {
      LoadProjectLogBook(def, file, platform::DataFolder(), fOptions, fTranslations);
    } catch (const ParseException& e) {
      fBox.ShowMessage(e.Text(), platform::MsgIcon::Error, platform::mbOK);
      return false;
    }
    def.SetProjectType(type);
    def.DistanceUnits = du;
    def.SpeedUnits = su;
    def.AltitudeUnits = au;
    def.VarioUnits = vu;
    QString error;
    if (!def.SaveToFile(file, &error)) {
      fBox.ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
      return false;
    }
  }
  return OpenProject(projectFolder);
}

bool TProject::OpenLastUsedProject() {
  const QString last = project::LastUsedProject();
  if (last.isEmpty()) return false;
  // A project moved or deleted since is not recreated empty.
  if (!QFileInfo::exists(project::LogBookFile(last))) {
    project::SetLastUsedProject(QString());
    return false;
  }
  return OpenProject(last);
}
