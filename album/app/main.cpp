// odyssa: the album.
//
//   odyssa [-defl] [--screenshot FILE] [PROJECT]
//
// -defl (first argument) runs in translator mode: no language file is loaded, every text the
// program asks for is collected with its English default and written, when the program ends,
// to Localization.defl.data in the user's application-data folder.
// --screenshot FILE starts without user interaction: messages go to standard error, the main
// window is grabbed to FILE (PNG) once it is shown, and the program ends.
// PROJECT, a logbook file (.tra) or a project folder, is opened instead of the last used project
// (the desktop starts the album so when the user opens a logbook file).

#include "album/app/StartSequence.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunAlbum(app);
}
