/*
 * Routes every box through the installed IDriverUi, which falls back to a RecordingDriverUi with
 * no answers, and cuts caption and text to kBoxTextMax characters. Error, notice and information
 * boxes go through ShowUnlessSuppressed, which drops them in a hidden batch run; the question
 * kinds always show. BoxButtons and BoxIcon map each BoxKind to what a box offers, and
 * RecordingDriverUi uses BoxButtons to decide whether a queued answer fits. PlaceDialog turns POSX
 * and POSY into a clamped dialog position.
 */
#include "devtool/core/DriverUi.h"

#include "devtool/core/BatchCommand.h"
#include "platform/Installable.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

using platform::MsgButton;

namespace {

platform::Installable<IDriverUi> gInstalled;

std::string Cut(std::string_view text) {
  // substr clamps to the text's length, so a short text is kept whole and a 150-character text
  // becomes its first 99.
  return std::string(text.substr(0, kBoxTextMax));
}

MsgButton Show(BoxKind kind, std::string_view caption, std::string_view text) {
  // Both texts are copied (and cut) before the box opens.
  return DriverUi().ShowBox(kind, Cut(caption), Cut(text));
}

void ShowUnlessSuppressed(BoxKind kind, std::string_view caption, std::string_view text) {
  // Only error boxes leave that line; notice and information boxes vanish without trace.
  if (MessageBoxesSuppressed()) {
    // Nobody sees a box in a hidden run: one line on standard error tells the caller why.
    if (kind == BoxKind::Error) std::fprintf(stderr, "Navdrop: %.*s: %.*s\n",
                                             static_cast<int>(caption.size()), caption.data(),
                                             static_cast<int>(text.size()), text.data());
    return;
  }
  Show(kind, caption, text);
}

}  // namespace

platform::MsgButtons BoxButtons(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
    case BoxKind::Notice:
    case BoxKind::Information:
      return platform::mbOK;
    case BoxKind::Question:
      return platform::mbOK | platform::mbCancel;
    case BoxKind::YesNo:
      return platform::mbYes | platform::mbNo;
    case BoxKind::YesNoCancel:
      return platform::mbYes | platform::mbNo | platform::mbCancel;
    case BoxKind::YesAllNoCancel:
      return platform::mbYes | platform::mbYesToAll | platform::mbNo | platform::mbCancel;
  }
  // Reached only for a value outside the enumerators, since the switch has no default.
  return platform::mbOK;
}

platform::MsgIcon BoxIcon(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
      return platform::MsgIcon::Error;
    case BoxKind::Notice:
      return platform::MsgIcon::Warning;
    case BoxKind::Information:
      return platform::MsgIcon::Information;
    case BoxKind::Question:
    case BoxKind::YesNo:
    case BoxKind::YesNoCancel:
    case BoxKind::YesAllNoCancel:
      return platform::MsgIcon::Confirmation;
  }
  return platform::MsgIcon::Information;
}

IDriverUi& DriverUi() {
  // Function-local static, so the fallback exists before any install; with no answers queued, each
  // box gives its escape button.
  static RecordingDriverUi fallback;
  return gInstalled.Get(fallback);
}

IDriverUi* SetDriverUi(IDriverUi* ui) {
  return gInstalled.Install(ui);
}

void ShowErrorBox(std::string_view caption, std::string_view text) {
  ShowUnlessSuppressed(BoxKind::Error, caption, text);
}

void ShowNoticeBox(std::string_view caption, std::string_view text) {
  ShowUnlessSuppressed(BoxKind::Notice, caption, text);
}

void ShowInformationBox(std::string_view caption, std::string_view text) {
  ShowUnlessSuppressed(BoxKind::Information, caption, text);
}

MsgButton ShowQuestionBox(std::string_view caption, std::string_view text) {
  return Show(BoxKind::Question, caption, text);
}

MsgButton ShowYesNoBox(std::string_view caption, std::string_view text) {
  return Show(BoxKind::YesNo, caption, text);
}

MsgButton ShowYesNoCancelBox(std::string_view caption, std::string_view text) {
  return Show(BoxKind::YesNoCancel, caption, text);
}

MsgButton ShowYesAllNoCancelBox(std::string_view caption, std::string_view text) {
  return Show(BoxKind::YesAllNoCancel, caption, text);
}

std::string SystemErrorText(int code) {
  // The message comes in the locale's encoding (UTF-8 here).
  return platform::Utf8ToWindows1252(std::system_category().message(code));
}

void ShowSystemError(std::string_view caption, int code) {
  ShowErrorBox(caption, SystemErrorText(code));
}

std::optional<DialogPosition> PlaceDialog(const BatchCommand* command, int width, int captionHeight,
                                          int screenWidth, int screenHeight) {
  // Zero in either coordinate counts as not given, so both must be set for any placement.
  if (!command || command->posX == 0 || command->posY == 0) return std::nullopt;
  DialogPosition p;
  // Example: with width 300 on a 1024-wide screen, POSX 20 gives x = min(20, 1019) = 20; POSX -400
  // gives -100, which is not above 6, so x = 7 - 300 = -293, leaving 7 pixels of the dialog on
  // screen.
  p.x = command->posX + width > 6 ? std::min(command->posX, screenWidth - 5) : 7 - width;
  p.y = command->posY + captionHeight > 4 ? std::min(command->posY, screenHeight - 7)
                                          : 5 - captionHeight;
  return p;
}

std::optional<DialogPosition> PlaceDialog(int width, int captionHeight, int screenWidth,
                                          int screenHeight) {
  return PlaceDialog(CurrentBatchCommand(), width, captionHeight, screenWidth, screenHeight);
}

void RecordingDriverUi::Answer(MsgButton button) {
  std::lock_guard<std::mutex> lock(fMutex);
  fAnswers.push_back(button);
}

MsgButton RecordingDriverUi::ShowBox(BoxKind kind, const std::string& caption,
                                     const std::string& text) {
  std::lock_guard<std::mutex> lock(fMutex);
  const platform::MsgButtons offered = BoxButtons(kind);
  // The default answer is the escape button of what the box offers; it stands when no answer is
  // queued or when the queued one is not offered.
  MsgButton answer = platform::EscapeButton(offered);
  if (fAnswers.empty()) {
    ++fUnanswered;
  } else {
    const MsgButton queued = fAnswers.front();
    fAnswers.pop_front();
    // MsgButtons is a bit set, so a queued mbYesToAll in a YesNo box does not match; it is
    // consumed anyway and counts as unanswered.
    if (offered & queued)
      answer = queued;
    else
      ++fUnanswered;
  }
  // Every box is recorded with the answer it gave, whether matched or not.
  fBoxes.push_back({kind, caption, text, answer});
  return answer;
}

std::vector<RecordingDriverUi::Box> RecordingDriverUi::Boxes() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fBoxes;
}

std::vector<std::string> RecordingDriverUi::Texts() const {
  std::lock_guard<std::mutex> lock(fMutex);
  std::vector<std::string> texts;
  for (const Box& b : fBoxes)
    texts.push_back(b.text);
  return texts;
}

int RecordingDriverUi::Unanswered() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fUnanswered;
}

void RecordingDriverUi::Clear() {
  std::lock_guard<std::mutex> lock(fMutex);
  fAnswers.clear();
  fBoxes.clear();
  fUnanswered = 0;
}
