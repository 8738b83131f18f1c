#include "album/app/StartSequence.h"

#include "album/locale/LanguageFiles.h"
#include "album/locale/Localization.h"
#include "album/locale/Options.h"
#include "album/project/ProjectSettings.h"
#include "album/ui/MainWindow.h"
#include "platform/AppFolders.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTimer>

#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("Odyssa");

QString MainCaption() {
  return Tr(QStringLiteral("Main"), QStringLiteral("MainCaption"), QStringLiteral("Odyssa"));
}

QString DialogButtonText(platform::MsgButton button) {
  const QString module = QStringLiteral("DialogButtons");
  switch (button) {
    case platform::mbOK: return Tr(module, QStringLiteral("OK_Button"), QStringLiteral("&OK"));
    case platform::mbCancel:
      return Tr(module, QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"));
    default: return {};
  }
}

}  // namespace

TAlbumCommandLine ParseAlbumCommandLine(const QStringList& arguments) {
  TAlbumCommandLine line;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (i == 0 && a == QLatin1String("-defl")) {
      line.TranslatorMode = true;
    } else if (a == QLatin1String("--screenshot")) {
      if (i + 1 >= arguments.size()) {
        line.Error = QStringLiteral("--screenshot needs a file name");
        break;
      }
      line.ScreenshotFile = arguments[++i];
    } else if (a.startsWith('-')) {
      line.Error = QStringLiteral("unknown option %1").arg(a);
      break;
    } else if (line.ProjectFile.isEmpty()) {
      line.ProjectFile = a;  // the desktop passes the file the user opened
    } else {
      line.Error = QStringLiteral("only one project can be opened");
      break;
    }
  }
  return line;
}

int RunAlbum(QApplication& app) {
  QApplication::setOrganizationName(kProgram);
  QApplication::setApplicationName(QStringLiteral("odyssa"));
  QApplication::setApplicationDisplayName(QStringLiteral("Odyssa"));
  QGuiApplication::setDesktopFileName(QStringLiteral("odyssa"));  // its menu entry and icon

  const TAlbumCommandLine commandLine = ParseAlbumCommandLine(app.arguments().mid(1));
  if (!commandLine.Error.isEmpty()) {
    std::fprintf(stderr, "odyssa: %s\n", qPrintable(commandLine.Error));
    return 2;
  }

  // Process-wide objects, in their order: the translation table, the preferences (created here
  // once they exist), the options with the units.
  TLocalizationItems& translations = LocalizationItems();
  translations.DefaultItemsToFile = commandLine.TranslatorMode;
  Options();

  // Without a user (a screenshot run) messages go to standard error and never block.
  const bool interactive = commandLine.ScreenshotFile.isEmpty();
  platform::QtMessageBox qtBox(&MainCaption, &DialogButtonText);
  platform::ConsoleMessageBox consoleBox;
  platform::IMessageBox* previousBox =
      platform::SetAppMessageBox(interactive ? static_cast<platform::IMessageBox*>(&qtBox)
                                             : &consoleBox);

  // A font that replaces the font of every window (SubstFontName, read only).
  const QString substFont = project::SubstFontName();
  if (!substFont.isEmpty()) {
    QFont font = QApplication::font();
    font.setFamily(substFont);
    QApplication::setFont(font);
  }

  const QString userFolder = platform::UserDataFolder(kProgram);
  TMainForm mainForm(TLanguageFiles(userFolder, platform::DataFolder()));
  qtBox.SetParent(&mainForm);
  mainForm.InitTexts();
  // A log-out, kill or Ctrl+C ends the album as a close does: the project is saved, and no box
  // waits for an answer that will not come. The event loops end first (a dialog's as well), so
  // the command that was running finishes before the project is closed under it.
  platform::TerminationSignals terminations;
  bool ending = false;
  QObject::connect(&terminations, &platform::TerminationSignals::Received, &mainForm, [&] {
    ending = true;
    platform::SetAppMessageBox(&consoleBox);
    QCoreApplication::exit(0);  // every running event loop, without asking the windows
  });
  if (interactive) mainForm.RestoreWindowSettings();
  mainForm.show();
  mainForm.InitOnStart(interactive, commandLine.ProjectFile);

  int status = 0;
  if (interactive) {
    if (!ending) status = app.exec();  // a signal during the start ends it at once
    if (ending) mainForm.EndSession();
  } else {
    QApplication::processEvents();
    mainForm.ReportLanguageProblems();
    if (!mainForm.grab().save(commandLine.ScreenshotFile, "PNG")) {
      std::fprintf(stderr, "odyssa: cannot write %s\n", qPrintable(commandLine.ScreenshotFile));
      status = 1;
    }
    mainForm.close();
  }

  if (translations.DefaultItemsToFile) {
    const QString file = userFolder + "/Localization.defl.data";
    if (translations.SaveToFile(file))
      std::fprintf(stderr, "odyssa: collected texts written to %s\n",
                   qPrintable(QDir::toNativeSeparators(file)));
    else
      std::fprintf(stderr, "odyssa: cannot write %s\n", qPrintable(file));
  }
  platform::SetAppMessageBox(previousBox);
  return status;
}
