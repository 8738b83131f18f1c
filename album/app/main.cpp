// odyssa: the album.
//
//   odyssa [-defl] [--screenshot FILE]
//
// -defl (first argument) runs in translator mode: no language file is loaded, every text the
// program asks for is collected with its English default and written, when the program ends,
// to Localization.defl.data in the user's application-data folder.
// --screenshot FILE starts without user interaction: messages go to standard error, the main
// window is grabbed to FILE (PNG) once it is shown, and the program ends.

#include "album/app/StartSequence.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunAlbum(app);
}
