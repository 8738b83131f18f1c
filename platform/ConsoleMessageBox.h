#pragma once
// A message box for runs without a user: every message is written to standard error and
// answered as if the box had been closed; prompts are cancelled.

#include "platform/MessageBox.h"

namespace platform {

class ConsoleMessageBox : public IMessageBox {
 public:
  MsgButton ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) override;
  std::optional<QString> Prompt(const QString& caption, const QString& prompt,
                                const QString& defaultText) override;
};

}  // namespace platform
