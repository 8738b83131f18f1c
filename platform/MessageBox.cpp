#include "platform/MessageBox.h"

#include "platform/Installable.h"
#include "platform/ScriptedMessageBox.h"

namespace platform {

namespace {
Installable<IMessageBox> gInstalled;
}

MsgButton EscapeButton(MsgButtons buttons) {
  if (buttons & mbCancel) return mbCancel;
  if (buttons & mbNo) return mbNo;
  return mbOK;
}

IMessageBox& AppMessageBox() {
  static ScriptedMessageBox fallback;
  return gInstalled.Get(fallback);
}

IMessageBox* SetAppMessageBox(IMessageBox* box) {
  return gInstalled.Install(box);
}

MsgButton ScriptedMessageBox::ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) {
  MsgButton answer = EscapeButton(buttons);
  if (fAnswers.empty()) {
    ++fUnanswered;
  } else {
    MsgButton queued = fAnswers.front();
    fAnswers.pop_front();
    if (buttons & queued)
      answer = queued;
    else
      ++fUnanswered;
  }
  fShown.push_back({text, icon, buttons, answer});
  return answer;
}

std::optional<QString> ScriptedMessageBox::Prompt(const QString& caption, const QString& prompt,
                                                  const QString& defaultText) {
  fPrompted.push_back({caption, prompt, defaultText});
  if (fPromptAnswers.empty()) {
    ++fUnanswered;
    return std::nullopt;
  }
  const bool given = fPromptAnswers.front().has_value();
  const QString text = given ? *fPromptAnswers.front() : QString();
  fPromptAnswers.pop_front();
  if (!given) return std::nullopt;
  return text;
}

QStringList ScriptedMessageBox::Texts() const {
  QStringList texts;
  for (const Shown& s : fShown) texts << s.text;
  return texts;
}

void ScriptedMessageBox::Clear() {
  fAnswers.clear();
  fPromptAnswers.clear();
  fShown.clear();
  fPrompted.clear();
  fUnanswered = 0;
}

}  // namespace platform
