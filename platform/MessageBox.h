#pragma once
// The message box and the one-line text prompt every dialog of the album goes through.
// Model code talks to IMessageBox only; the program installs QtMessageBox, tests install
// ScriptedMessageBox and answer the dialogs from a script.

#include <QString>

#include <optional>

namespace platform {

enum class MsgIcon { Warning, Error, Information, Confirmation };

// Buttons of a message box; combine with |. The value returned is the one button pressed.
enum MsgButton : unsigned {
  mbNone = 0,
  mbOK = 1u << 0,
  mbCancel = 1u << 1,
  mbYes = 1u << 2,
  mbNo = 1u << 3,
  mbYesToAll = 1u << 4,
  // Not a button: the button that closing the box stands for (EscapeButton) is the default
  // one, for questions whose safe answer is the negative one.
  mbDefaultEscape = 1u << 8,
};
using MsgButtons = unsigned;

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows text with an icon and the given buttons; gives the button pressed. Closing the box
  // without a button gives mbCancel when offered, else mbNo when offered, else mbOK.
  virtual MsgButton ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) = 0;
  // Asks for one line of text; gives nothing when the user cancels.
  virtual std::optional<QString> Prompt(const QString& caption, const QString& prompt,
                                        const QString& defaultText) = 0;
};

// The button that closing a box without pressing one stands for.
MsgButton EscapeButton(MsgButtons buttons);

// The message box of the process: installed by the program at start-up (or by a test).
// Before anything is installed a ScriptedMessageBox with no answers is used, so a message
// shown by accident in a headless run never blocks.
IMessageBox& AppMessageBox();
// Installs box (not owned) and gives the one it replaces; nullptr restores the default.
IMessageBox* SetAppMessageBox(IMessageBox* box);

}  // namespace platform
