#include "album/ui/MainWindow.h"

#include "album/locale/Localization.h"
#include "album/project/DemoProject.h"
#include "album/project/Preferences.h"
#include "album/project/ProjectPaths.h"
#include "album/project/ProjectSettings.h"
#include "album/ui/MeasureUnitsFrame.h"
#include "album/ui/MenuTranslation.h"
#include "album/ui/NewProjectDialog.h"
#include "album/ui/PreferencesDialog.h"
#include "album/ui/ProjectOptionsDialog.h"
#include "album/ui/ProjectPages.h"
#include "album/ui/RecordsPage.h"
#include "album/ui/ReportCommands.h"
#include "album/ui/RoutesPage.h"
#include "album/ui/StatisticsPage.h"
#include "album/ui/TracksPage.h"
#include "album/ui/WaypointsPage.h"
#include "platform/AppFolders.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace {

QMenu* NewMenu(QMenuBar* bar, const char* actionName, const char* caption) {
  QMenu* menu = bar->addMenu(QLatin1String(caption));
  menu->menuAction()->setObjectName(QLatin1String(actionName));
  return menu;
}

}  // namespace

TMainForm::TMainForm(TLanguageFiles languageFiles, QWidget* parent)
    : QMainWindow(parent), fLanguageFiles(std::move(languageFiles)) {
  setObjectName(QStringLiteral("MainForm"));
  resize(1280, 800);

  ExitAction = NewMainAction(this, "ExitAction", "Exit");
  ExitAction->setShortcut(QKeySequence::Quit);
  connect(ExitAction, &QAction::triggered, this, &QWidget::close);
  HelpAction = NewMainAction(this, "HelpAction", "Help");
  HelpAction->setShortcut(QKeySequence::HelpContents);
  connect(HelpAction, &QAction::triggered, this,
          [this] { ShowHelp(QStringLiteral("index.html")); });

  fProject = std::make_unique<TProject>(platform::AppMessageBox(), fCaptureTime, Options(),
                                        LocalizationItems());
  fProject->OnClosing = [this] { StoreViewState(); };
  NewProjectAction = NewMainAction(this, "NewProjectAction", "New Project...");
  NewProjectAction->setShortcut(QKeySequence::New);
  connect(NewProjectAction, &QAction::triggered, this, &TMainForm::NewProjectCommand);
  OpenProjectAction = NewMainAction(this, "OpenProjectAction", "Open Project...");
  OpenProjectAction->setShortcut(QKeySequence::Open);
  connect(OpenProjectAction, &QAction::triggered, this, &TMainForm::OpenProjectCommand);

  ProjectOptionsAction = NewMainAction(this, "ProjectOptionsAction", "Project Options");
  connect(ProjectOptionsAction, &QAction::triggered, this, &TMainForm::ProjectOptionsCommand);
  PreferencesAction = NewMainAction(this, "PreferencesAction", "Preferences...");
  PreferencesAction->setShortcut(QKeySequence::Preferences);
  connect(PreferencesAction, &QAction::triggered, this, &TMainForm::PreferencesCommand);

  FileMenu = NewMenu(menuBar(), "FileMenuAction", "&File");
  FileMenu->addAction(NewProjectAction);
  FileMenu->addAction(OpenProjectAction);
  RecentMenu = FileMenu->addMenu(QStringLiteral("Recent Projects"));
  RecentMenu->menuAction()->setObjectName(QStringLiteral("RecentMenuAction"));
  // Projects moved or deleted meanwhile drop out of the menu each time it opens.
  connect(FileMenu, &QMenu::aboutToShow, this,
          [this] { FillRecentMenu(project::RecentMenuEntries(project::RecentProjects())); });
  FileMenu->addSeparator();
  FileMenu->addAction(ProjectOptionsAction);
  FileMenu->addAction(PreferencesAction);
  FileMenu->addSeparator();
  fReports = new TReportCommands(
      *this, [this] { return fProject->IsOpen() ? fProject->GetPureProjectName() : QString(); },
      FileMenu, this);
  FileMenu->addSeparator();
  FileMenu->addAction(ExitAction);
  CreatePages();
  LanguageMenu = NewMenu(menuBar(), "LanguageMenuAction", "&Language");
  HelpMenu = NewMenu(menuBar(), "HelpMenuAction", "&Help");
  HelpMenu->addAction(HelpAction);
  statusBar();
  SetActionsEnabled();
}

void TMainForm::InitTexts() {
  TLocalizationItems& items = LocalizationItems();
  if (!items.DefaultItemsToFile) {
    fLanguageFiles.EnsureActiveFile();
    fLanguageFiles.RemoveByteOrderMark();
    items.LoadFromFile(fLanguageFiles.ActiveFile());
    fLanguageProblems =
        DescribeLanguageFileProblems(items.LastProblems(), fLanguageFiles.ActiveFile());
  }
  TranslateWindow();
  RebuildLanguageMenu();
}

void TMainForm::UpdateCaption() {
  QString caption =
      Tr(QStringLiteral("Main"), QStringLiteral("MainCaption"), QStringLiteral("Odyssa"));
  if (fProject && fProject->IsOpen())
    caption += QStringLiteral("  (") + fProject->GetPureProjectName() + ')';
  setWindowTitle(caption);
  SetActionsEnabled();
}

void TMainForm::TranslateWindow() {
  TLocalizationItems& items = LocalizationItems();
  UpdateCaption();
  items.TranslateActionsW(QStringLiteral("Main"),
                          findChildren<QAction*>(Qt::FindDirectChildrenOnly));
  TranslateMenu(items, menuBar());
  Pages->Translate();
  fTracks->TranslateViews();
  RetranslateProject();
  fStatistics->Retranslate();
  fReports->Rebuild();  // the templates follow the interface language
  // Seams for what later parts of the window add: the pop-up menus, the tool bar, the fixed
  // texts of the panels, the map and the information window's title.
}

void TMainForm::RetranslateProject() {
  TLogBookDef* book = fProject ? fProject->LogBook() : nullptr;
  if (!book) return;
  book->RefreshLocalization(LocalizationItems());
  fRecords->Retranslate();
  fTracks->RefreshTrackList(false);
  if (fTracks->MapTrack()) fRoutes->ShowTrack(fTracks->MapTrack());
}

void TMainForm::RebuildLanguageMenu() {
  LanguageMenu->clear();
  const QString current =
      LocalizationItems().TranslateItem(QStringLiteral("Main"), QStringLiteral("LanguageFileName"));
  auto* group = new QActionGroup(LanguageMenu);
  for (const QString& language : fLanguageFiles.Languages()) {
    QAction* item = LanguageMenu->addAction(language);
    item->setCheckable(true);
    item->setChecked(language == current);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, language] { ChooseLanguage(language); });
  }
}

bool TMainForm::ChooseLanguage(const QString& language) {
  if (fProject->IsOpen()) StoreViewState();
  if (!fLanguageFiles.Choose(language)) {
    platform::AppMessageBox().ShowMessage(
        Tr(QStringLiteral("ImportData"), QStringLiteral("FileIsLocked"),
           QStringLiteral("File is locked by another application.")),
        platform::MsgIcon::Error, platform::mbOK);
    RebuildLanguageMenu();  // the check mark goes back to the current language
    return false;
  }
  InitTexts();
  ReportLanguageProblems();
  return true;
}

void TMainForm::ReportLanguageProblems() {
  if (fLanguageProblems.isEmpty()) return;
  const QString text = std::exchange(fLanguageProblems, QString());
  platform::AppMessageBox().ShowMessage(text, platform::MsgIcon::Warning, platform::mbOK);
}

void TMainForm::ShowHelp(const QString& topic) {
  const QString site =
      platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("Preferences"))
          .String(QStringLiteral("HelpSite"), DefaultHelpSite());
  QDesktopServices::openUrl(QUrl(HelpAddress(site, LocalizationItems().Language(), topic)));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fShown) return;
  fShown = true;
  QTimer::singleShot(0, this, &TMainForm::ReportLanguageProblems);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The project is saved without asking; when that fails the user decides whether to close.
  if (!CloseProject(true) && !CloseUnsaved()) {
    event->ignore();
    return;
  }
  StoreWindowSettings();
  QMainWindow::closeEvent(event);
}

void TMainForm::EndSession() {
  fEndingSession = true;
  close();
}

bool TMainForm::CloseUnsaved() {
  if (!fProject->IsOpen()) return true;
  if (!fEndingSession &&
      platform::AppMessageBox().ShowMessage(
          Tr(QStringLiteral("Main"), QStringLiteral("CloseWithoutSaving"),
             QStringLiteral("The project could not be saved. Close it without saving?")),
          platform::MsgIcon::Confirmation,
          platform::mbYes | platform::mbNo | platform::mbDefaultEscape) != platform::mbYes)
    return false;
  fProject->DiscardProject();
  ProjectClosed();
  return true;
}

void TMainForm::ProjectClosed() {
  fRoutes->Clear();
  fWaypoints->Clear();
  fTracks->Clear();
  Pages->Clear();
  fStatistics->Refresh();
  fReports->Rebuild();
  UpdateCaption();
}

void TMainForm::InitOnStart(bool interactive, const QString& projectToOpen) {
  Preferences().LoadSettings();
  if (!projectToOpen.isEmpty() && OpenNamedProject(projectToOpen)) return;
  const bool hadProject = !project::LastUsedProject().isEmpty();
  if (fProject->OpenLastUsedProject()) {
    UpdateCaption();
    InitRecentMenu(fProject->ProjectName());
    RefreshViews();
    return;
  }
  // A first start opens the shipped air demo project, copied among the user's projects; the
  // others (the ground one) wait in the recent projects.
  if (!hadProject && project::RecentProjects().isEmpty()) {
    QStringList demos;
    try {
      demos =
          project::InstallDemoProjects(platform::DataFolder(), project::DefaultProjectsFolder());
    } catch (const std::runtime_error&) {
    }
    for (int i = int(demos.size()) - 1; i > 0; --i)
      project::UpdateRecentProjects(demos[i]);
    if (!demos.isEmpty() && OpenProject(demos.first())) return;
  }
  if (!hadProject && interactive) NewProjectCommand();
  InitRecentMenu(QString());
}

bool TMainForm::OpenNamedProject(const QString& path) {
  const QFileInfo info(path);
  const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  const QString logBook = project::LogBookFile(folder);
  const bool isLogBook = info.isDir() || info.absoluteFilePath() == QFileInfo(logBook).absoluteFilePath();
  if (!info.exists() || !isLogBook || !QFileInfo::exists(logBook)) {
    platform::AppMessageBox().ShowMessage(
        Tr(QStringLiteral("Main"), QStringLiteral("NoProjectFile"),
           QStringLiteral("%1 is not the logbook file of a project.")).arg(QDir::toNativeSeparators(path)),
        platform::MsgIcon::Error, platform::mbOK);
    return false;
  }
  return OpenProject(folder);
}

bool TMainForm::OpenProject(const QString& projectFolder) {
  const bool opened = fProject->OpenProject(projectFolder);
  UpdateCaption();
  if (opened) {
    InitRecentMenu(fProject->ProjectName());
    RefreshViews();
  }
  return opened;
}

bool TMainForm::CloseProject(bool autoSave) {
  const bool closed = fProject->CloseProject(autoSave);
  if (closed)
    ProjectClosed();
  else
    UpdateCaption();
  return closed;
}

void TMainForm::NewProjectCommand() {
  TNewProjectDlg dialog(Options(), this);
  dialog.Prepare = [this](const QString& parentFolder, const QString& name) {
    QString folder;
    switch (fProject->PrepareNewProject(parentFolder, name, folder)) {
      case TProject::TNewCheck::Ok:
        return folder;
      case TProject::TNewCheck::InvalidName:
        platform::AppMessageBox().ShowMessage(
            Tr(QStringLiteral("Main"), QStringLiteral("InvalidProjectName"),
               QStringLiteral("A project name must not be empty, \".\" or \"..\", nor "
                              "contain \"/\" or \"\\\".")),
            platform::MsgIcon::Error, platform::mbOK);
        return QString();
      case TProject::TNewCheck::CannotCreate:
        platform::AppMessageBox().ShowMessage(
            Tr(QStringLiteral("Main"), QStringLiteral("CannotCreateFolder"),
               QStringLiteral("Can't create folder")) +
                ' ' + QDir::toNativeSeparators(folder),
            platform::MsgIcon::Error, platform::mbOK);
        return QString();
      case TProject::TNewCheck::Exists:
        return QString();  // already said
    }
    return QString();
  };
  if (dialog.exec() != QDialog::Accepted) return;
  if (!CloseProject(false)) return;
  TmeasureUnitsSetup* units = dialog.MeasureUnits();
  fProject->CreateNewProject(dialog.ProjectFolder(), dialog.ProjectType(),
                             TDistanceUnits(units->DUnits()), TSpeedUnits(units->SUnits()),
                             TAltitudeUnits(units->AUnits()), TVarioUnits(units->VUnits()));
  UpdateCaption();
  if (fProject->IsOpen()) {
    InitRecentMenu(fProject->ProjectName());
    RefreshViews();
  }
}

void TMainForm::OpenProjectCommand() {
  QString start;
  try {
    start = project::DefaultProjectsFolder();
  } catch (const std::runtime_error&) {
    start = QDir::homePath();
  }
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), start,
                                   Tr(QStringLiteral("Main"), QStringLiteral("OpenProjectFilter"),
                                      QStringLiteral("Odyssa files (*.tra);;All Files (*)")));
  if (file.isEmpty() || !CloseProject(false)) return;
  OpenProject(QFileInfo(file).absolutePath());
}

void TMainForm::InitRecentMenu(const QString& projectFolder) {
  FillRecentMenu(project::UpdateRecentProjects(projectFolder));
}

void TMainForm::FillRecentMenu(const QStringList& entries) {
  RecentMenu->clear();
  for (const QString& entry : entries) {
    QAction* item = RecentMenu->addAction(QDir::toNativeSeparators(entry));
    connect(item, &QAction::triggered, this, [this, entry] { ReopenProject(entry); });
  }
  RecentMenu->setEnabled(!RecentMenu->actions().isEmpty());
}

bool TMainForm::ReopenProject(const QString& projectFolder) {
  if (!QFileInfo::exists(project::LogBookFile(projectFolder))) {
    // Moved or deleted since the menu was made: opening it would start an empty project there.
    platform::AppMessageBox().ShowMessage(
        FillIn(Tr(QStringLiteral("Main"), QStringLiteral("RecentProjectMissing"),
                  QStringLiteral("The project \"%s\" no longer exists; it is removed from the "
                                 "recent projects.")),
               {QDir::toNativeSeparators(projectFolder)}),
        platform::MsgIcon::Error, platform::mbOK);
    project::RemoveRecentProject(projectFolder);
    FillRecentMenu(project::RecentMenuEntries(project::RecentProjects()));
    return false;
  }
  return CloseProject(false) && OpenProject(projectFolder);
}

void TMainForm::SetProjectActionsEnabled() {
  SetActionsEnabled();
}

void TMainForm::ProjectOptionsCommand() {
  TLogBookDef* logBook = fProject->LogBook();
  if (!logBook) return;
  TProjectOptionsDlg dialog(this);
  dialog.Init(*logBook, Options(), platform::DataFolder() + QStringLiteral("/Models"));
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Apply(*logBook, Options());
  QString error;
  if (!logBook->SaveToFile(fProject->LogBookFile(), &error))
    platform::AppMessageBox().ShowMessage(error, platform::MsgIcon::Error, platform::mbOK);
  fTracks->RefreshTrackList(false);
}

void TMainForm::PreferencesCommand() {
  TPreferencesDlg dialog(this);
  dialog.Init(Preferences());
  while (dialog.exec() == QDialog::Accepted) {
    if (dialog.Apply(Preferences())) {
      Preferences().SaveSettings();
      return;
    }
    platform::AppMessageBox().ShowMessage(
        Tr(QStringLiteral("Preferences"), QStringLiteral("InvalidTimeZone"),
           QStringLiteral("The time zone must be a time hh:mm:ss.")),
        platform::MsgIcon::Error, platform::mbOK);
  }
}
