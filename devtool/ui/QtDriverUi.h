#pragma once
// The device tool's message boxes on screen: a QMessageBox with the box's caption as its title,
// placed by the command line's POSX/POSY.

#include "devtool/core/DriverUi.h"

#include <memory>

class QWidget;

class QtDriverUi : public IDriverUi {
 public:
  QtDriverUi();
  ~QtDriverUi() override;
  QtDriverUi(const QtDriverUi&) = delete;
  QtDriverUi& operator=(const QtDriverUi&) = delete;

  // Parent window of the boxes (the main window); none centres them on the screen.
  void SetParent(QWidget* parent) { fParent = parent; }

  // Shows the box modally on the GUI thread; from another thread (the GPS worker) it waits
  // until the box is closed, or until the program begins to close (SetClosing), whichever comes
  // first. Without a QApplication nothing shows and the escape button is given.
  platform::MsgButton ShowBox(BoxKind kind, const std::string& caption,
                              const std::string& text) override;
  void SetClosing(bool closing) override;

 private:
  struct Waits;
  platform::MsgButton ShowHere(BoxKind kind, const std::string& caption, const std::string& text);

  QWidget* fParent = nullptr;
  std::shared_ptr<Waits> fWaits;
};

// Moves a dialog that has just been shown to the place PlaceDialog gives for the running
// command (its frame's top-left corner; the size stays). Does nothing without such a place.
void PlaceDialog(QWidget* dialog);
