#include "platform/ConsoleMessageBox.h"

#include <cstdio>

namespace platform {

namespace {
const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Warning: return "warning";
    case MsgIcon::Error: return "error";
    case MsgIcon::Information: return "information";
    case MsgIcon::Confirmation: return "question";
  }
  return "message";
}
}  // namespace

MsgButton ConsoleMessageBox::ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) {
  std::fprintf(stderr, "%s: %s\n", IconName(icon), text.toLocal8Bit().constData());
  return EscapeButton(buttons);
}

std::optional<QString> ConsoleMessageBox::Prompt(const QString& caption, const QString& prompt,
                                                 const QString&) {
  std::fprintf(stderr, "prompt cancelled: %s: %s\n", caption.toLocal8Bit().constData(),
               prompt.toLocal8Bit().constData());
  return std::nullopt;
}

}  // namespace platform
