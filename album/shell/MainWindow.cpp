#include "album/shell/MainWindow.h"

#include "album/shell/Localization.h"
#include "album/shell/MenuTranslation.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

QAction* NewAction(QObject* parent, const char* name, const char* caption) {
  auto* action = new QAction(QLatin1String(caption), parent);
  action->setObjectName(QLatin1String(name));
  return action;
}

QMenu* NewMenu(QMenuBar* bar, const char* actionName, const char* caption) {
  QMenu* menu = bar->addMenu(QLatin1String(caption));
  menu->menuAction()->setObjectName(QLatin1String(actionName));
  return menu;
}

}  // namespace

TMainForm::TMainForm(TLanguageFiles languageFiles, QWidget* parent)
    : QMainWindow(parent), fLanguageFiles(std::move(languageFiles)) {
  setObjectName(QStringLiteral("MainForm"));
  resize(1000, 700);

  ExitAction = NewAction(this, "ExitAction", "Exit");
  ExitAction->setShortcut(QKeySequence::Quit);
  connect(ExitAction, &QAction::triggered, this, &QWidget::close);
  HelpAction = NewAction(this, "HelpAction", "Help");
  HelpAction->setShortcut(QKeySequence::HelpContents);
  connect(HelpAction, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("index.html")); });

  FileMenu = NewMenu(menuBar(), "FileMenuAction", "&File");
  FileMenu->addAction(ExitAction);
  LanguageMenu = NewMenu(menuBar(), "LanguageMenuAction", "&Language");
  HelpMenu = NewMenu(menuBar(), "HelpMenuAction", "&Help");
  HelpMenu->addAction(HelpAction);

  setCentralWidget(new QWidget(this));
  statusBar();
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

void TMainForm::TranslateWindow() {
  TLocalizationItems& items = LocalizationItems();
  setWindowTitle(items.TranslateItem(QStringLiteral("Main"), QStringLiteral("MainCaption"),
                                     QStringLiteral("Odyssa")));
  items.TranslateActionsW(QStringLiteral("Main"), findChildren<QAction*>(Qt::FindDirectChildrenOnly));
  TranslateMenu(items, menuBar());
  // Seams for what later parts of the window add: the pop-up menus, the tool bar, the fixed
  // texts of the panels, the logbook's captions of an open project, the map, the track and
  // record views and the information window's title.
}

void TMainForm::RebuildLanguageMenu() {
  LanguageMenu->clear();
  const QString current = LocalizationItems().TranslateItem(QStringLiteral("Main"),
                                                            QStringLiteral("LanguageFileName"));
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
  const QString site = platform::SettingsStore(QStringLiteral("Odyssa"), QStringLiteral("Preferences"))
                           .String(QStringLiteral("HelpSite"), DefaultHelpSite());
  QDesktopServices::openUrl(QUrl(HelpAddress(site, LocalizationItems().Language(), topic)));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fShown) return;
  fShown = true;
  QTimer::singleShot(0, this, &TMainForm::ReportLanguageProblems);
}
