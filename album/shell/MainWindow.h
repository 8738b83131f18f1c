#pragma once
// The album's main window.

#include "album/shell/LanguageFiles.h"

#include <QMainWindow>

class QAction;
class QMenu;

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

  QAction* ExitAction;
  QAction* HelpAction;
  QMenu* FileMenu;
  QMenu* LanguageMenu;
  QMenu* HelpMenu;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TranslateWindow();
  void RebuildLanguageMenu();

  TLanguageFiles fLanguageFiles;
  QString fLanguageProblems;
  bool fShown = false;
};
