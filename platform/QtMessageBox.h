#pragma once
// The message box of the running program: a QMessageBox captioned with the application title,
// and a QInputDialog for the one-line prompt.

#include "platform/MessageBox.h"

#include <functional>

class QWidget;

namespace platform {

class QtMessageBox : public IMessageBox {
 public:
  // title gives the caption of every box, buttonText the text of a button (empty: Qt's own);
  // both are asked each time a box opens, so a change of language shows at once.
  explicit QtMessageBox(std::function<QString()> title,
                        std::function<QString(MsgButton)> buttonText = {})
      : fTitle(std::move(title)), fButtonText(std::move(buttonText)) {}

  // Parent window of the boxes; none centres them on the screen.
  void SetParent(QWidget* parent) { fParent = parent; }

  MsgButton ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) override;
  std::optional<QString> Prompt(const QString& caption, const QString& prompt,
                                const QString& defaultText) override;

 private:
  std::function<QString()> fTitle;
  QWidget* fParent = nullptr;
  std::function<QString(MsgButton)> fButtonText;
};

// Shows one modal QMessageBox: title, text, icon and buttons as IMessageBox gives them; a button
// takes the text buttonText gives it (none or empty: Qt's own). place, when given, is called
// once the box is shown and its size known, to move it. Gives the button pressed, or the escape
// button (EscapeButton) when the box was closed. The one box of both programs.
MsgButton ExecMessageBox(QWidget* parent, const QString& title, const QString& text, MsgIcon icon,
                         MsgButtons buttons,
                         const std::function<QString(MsgButton)>& buttonText = {},
                         const std::function<void(QWidget*)>& place = {});

}  // namespace platform
