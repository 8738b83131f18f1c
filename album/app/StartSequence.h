#pragma once
// The album's start: the process-wide objects in their order, the main window, the message loop.

#include <QString>
#include <QStringList>

class QApplication;

struct TAlbumCommandLine {
  bool TranslatorMode = false;  // first argument "-defl"
  QString ScreenshotFile;       // --screenshot FILE: grab the window, then end
  QString ProjectFile;          // a project to open: its logbook file (.tra) or its folder
  QString Error;                // what was wrong with the arguments
};

// Reads the arguments after the program name.
TAlbumCommandLine ParseAlbumCommandLine(const QStringList& arguments);

// Runs the album in app until its main window closes; gives the exit status.
int RunAlbum(QApplication& app);
