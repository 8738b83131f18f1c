#pragma once
// The device tool's message boxes. Every box goes through IDriverUi: the program installs the Qt
// implementation (QtDriverUi), tests install RecordingDriverUi. With WIN 0 on the command line
// the error, notice and information boxes are suppressed (nobody would see them); questions
// always show.

#include "platform/Installable.h"
#include "platform/MessageBox.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BatchCommand;

enum class BoxKind {
  Error,           // OK
  Notice,          // OK
  Information,     // OK
  Question,        // OK, Cancel
  YesNo,           // Yes, No
  YesNoCancel,     // Yes, No, Cancel
  YesAllNoCancel,  // Yes, Yes to All, No, Cancel
};

// The longest caption and text a box shows [characters]; longer ones are cut.
constexpr std::size_t kBoxTextMax = 99;

platform::MsgButtons BoxButtons(BoxKind kind);
platform::MsgIcon BoxIcon(BoxKind kind);

class IDriverUi {
 public:
  virtual ~IDriverUi() = default;
  // Shows one box; caption and text are single-byte Windows-1252. Gives the button pressed
  // (mbOK, mbCancel, mbYes, mbYesToAll or mbNo); closing the box gives platform::EscapeButton of
  // its buttons. May be called from the GPS worker: an implementation shows its box on the thread
  // that owns the windows and waits for it.
  virtual platform::MsgButton ShowBox(BoxKind kind, const std::string& caption,
                                      const std::string& text) = 0;
  // While the program ends, the thread that owns the windows waits for the GPS worker
  // (WaitForAccessEnd) and can show no box: with closing set, a box asked for from another
  // thread, or one such a thread is waiting for already, gives its escape button at once and
  // never shows. Set back to false once the worker has ended. Nothing to do for a UI whose boxes
  // never wait for another thread.
  virtual void SetClosing(bool /*closing*/) {}
};

// The installed UI. Before anything is installed a RecordingDriverUi without answers is used,
// so a box shown in a headless run never blocks.
IDriverUi& DriverUi();
// Installs ui (not owned) and gives the one it replaces; null restores the default.
IDriverUi* SetDriverUi(IDriverUi* ui);

void ShowErrorBox(std::string_view caption, std::string_view text);
void ShowNoticeBox(std::string_view caption, std::string_view text);
void ShowInformationBox(std::string_view caption, std::string_view text);
// Gives mbOK or mbCancel.
platform::MsgButton ShowQuestionBox(std::string_view caption, std::string_view text);
// Gives mbYes or mbNo.
platform::MsgButton ShowYesNoBox(std::string_view caption, std::string_view text);
// Gives mbYes, mbNo or mbCancel.
platform::MsgButton ShowYesNoCancelBox(std::string_view caption, std::string_view text);
// Gives mbYes, mbYesToAll, mbNo or mbCancel.
platform::MsgButton ShowYesAllNoCancelBox(std::string_view caption, std::string_view text);

// The system's text for an error code (errno here, GetLastError on Windows), in the user's
// language where the system has one, as single-byte text.
std::string SystemErrorText(int code);
// The error box with the system's text for code as text and caption as caption.
void ShowSystemError(std::string_view caption, int code);

// Where a dialog goes when it opens: with a BatchCommand whose POSX and POSY are both non-zero,
// x = POSX (at most screenWidth - 5) when POSX + width > 6, else 7 - width, and
// y = POSY (at most screenHeight - 7) when POSY + captionHeight > 4, else 5 - captionHeight;
// the dialog keeps its size. Nothing otherwise: the system places it.
struct DialogPosition {
  int x = 0;
  int y = 0;
  bool operator==(const DialogPosition&) const = default;
};
std::optional<DialogPosition> PlaceDialog(const BatchCommand* command, int width, int captionHeight,
                                          int screenWidth, int screenHeight);
// The same for the running command.
std::optional<DialogPosition> PlaceDialog(int width, int captionHeight, int screenWidth,
                                          int screenHeight);

// A UI that answers from a queue and records every box, for tests. Thread-safe.
class RecordingDriverUi : public IDriverUi {
 public:
  struct Box {
    BoxKind kind;
    std::string caption;
    std::string text;
    platform::MsgButton answer;
  };
  // Queues the button pressed in the next box; a button the box does not offer counts as
  // unanswered and closes the box.
  void Answer(platform::MsgButton button);
  platform::MsgButton ShowBox(BoxKind kind, const std::string& caption,
                              const std::string& text) override;
  std::vector<Box> Boxes() const;
  std::vector<std::string> Texts() const;
  int Unanswered() const;
  void Clear();

 private:
  mutable std::mutex fMutex;
  std::deque<platform::MsgButton> fAnswers;
  std::vector<Box> fBoxes;
  int fUnanswered = 0;
};

// Installs a RecordingDriverUi for its lifetime.
class ScopedDriverUi {
 public:
  RecordingDriverUi* operator->() { return &fUi; }
  RecordingDriverUi& operator*() { return fUi; }

 private:
  RecordingDriverUi fUi;
  platform::ScopedInstall<IDriverUi> fInstall{SetDriverUi, &fUi};
};
