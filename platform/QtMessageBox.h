#pragma once
// The message box of the running program: a QMessageBox captioned with the application title,
// and a QInputDialog for the one-line prompt.

#include "platform/MessageBox.h"

#include <QMap>

#include <functional>

class QWidget;

namespace platform {

class QtMessageBox : public IMessageBox {
 public:
  // title gives the caption of every box (asked each time, so a change of language shows).
  explicit QtMessageBox(std::function<QString()> title) : fTitle(std::move(title)) {}

  // Parent window of the boxes; none centres them on the screen.
  void SetParent(QWidget* parent) { fParent = parent; }
  // Text of a button; buttons without a text use Qt's own.
  void SetButtonText(MsgButton button, const QString& text) { fButtonTexts[button] = text; }

  MsgButton ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) override;
  std::optional<QString> Prompt(const QString& caption, const QString& prompt,
                                const QString& defaultText) override;

 private:
  std::function<QString()> fTitle;
  QWidget* fParent = nullptr;
  QMap<MsgButton, QString> fButtonTexts;
};

}  // namespace platform
