#pragma once
// A message box that answers from a script instead of a user: tests queue the answers and
// then check what was shown.

#include "platform/Installable.h"
#include "platform/MessageBox.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace platform {

class ScriptedMessageBox : public IMessageBox {
 public:
  struct Shown {
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
    MsgButton answer;
  };
  struct Prompted {
    QString caption, prompt, defaultText;
  };

  // Queues the button pressed for the next message box. A queued button that the box does not
  // offer counts as an unexpected answer and the box is closed instead.
  void Answer(MsgButton button) { fAnswers.push_back(button); }
  // Queues the text entered at the next prompt; nothing means the prompt is cancelled.
  void AnswerPrompt(std::optional<QString> text) { fPromptAnswers.push_back(std::move(text)); }

  MsgButton ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons) override;
  std::optional<QString> Prompt(const QString& caption, const QString& prompt,
                                const QString& defaultText) override;

  const QList<Shown>& Messages() const { return fShown; }
  QStringList Texts() const;
  const QList<Prompted>& Prompts() const { return fPrompted; }
  // Boxes shown with no answer queued, or answered with a button they did not offer.
  int Unanswered() const { return fUnanswered; }
  // Answers queued but never used.
  int PendingAnswers() const { return int(fAnswers.size() + fPromptAnswers.size()); }
  void Clear();

 private:
  std::deque<MsgButton> fAnswers;
  std::deque<std::optional<QString>> fPromptAnswers;
  QList<Shown> fShown;
  QList<Prompted> fPrompted;
  int fUnanswered = 0;
};

// Installs a scripted box for the lifetime of this object and restores the previous one after.
class ScopedMessageBox {
 public:
  ScriptedMessageBox* operator->() { return &fBox; }
  ScriptedMessageBox& operator*() { return fBox; }

 private:
  ScriptedMessageBox fBox;
  ScopedInstall<IMessageBox> fInstall{SetAppMessageBox, &fBox};
};

}  // namespace platform
