#pragma once
// Helpers of the album's window tests.

#include "album/locale/LanguageFiles.h"
#include "album/locale/Localization.h"
#include "album/project/ProjectSettings.h"
#include "album/ui/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/ScriptedMessageBox.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// Runs action on the next modal dialog once it is open (from the event loop of its exec).
inline void WhenModal(std::function<void(QDialog&)> action) {
  QTimer::singleShot(0, [action] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) action(*dialog);
  });
}

// Where screenshots of the windows land, in the build folder, for people to look at.
inline QString ScreenshotPath(const QString& name) {
  QDir().mkpath(QStringLiteral(ODYSSA_SCREENSHOTS));
  return QStringLiteral(ODYSSA_SCREENSHOTS "/") + name + QStringLiteral(".png");
}

// The main window at a user's first start, shown at 1280 x 800: fresh translations, no project
// ever opened, so the shipped demo project is copied and opened. Messages go to box; sources is
// a folder for the files a test brings in.
class DemoWindow {
 public:
  DemoWindow() : fReset(), files(sources.path(), platform::DataFolder()), form(files) {
    form.InitTexts();
    form.resize(1280, 800);
    form.show();
    form.InitOnStart(false);
  }

 private:
  struct FirstStart {
    FirstStart() {
      LocalizationItems() = TLocalizationItems();
      project::SetLastUsedProject(QString());
      project::SetRecentProjects({});
      // Nor any view state of a project stored by an earlier window.
      platform::SettingsStore(QStringLiteral("Odyssa")).Remove(QStringLiteral("Projects"));
    }
  } fReset;

 public:
  platform::ScopedMessageBox box;
  QTemporaryDir sources;
  TLanguageFiles files;
  TMainForm form;
};
