/*
 * Tests how the driver's message boxes respond to the installed batch command, how long captions
 * and texts may be, and where dialogs are placed from POSX and POSY. InstallCommand puts a command
 * in the global slot through SetBatchCommand, and CommandGuard empties that slot when its scope
 * ends. ScopedDriverUi records each box and hands out queued answers in order, so each test queues
 * the answers before calling the boxes that ask.
 */
#include "devtool/core/BatchCommand.h"
#include "devtool/core/DriverUi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using platform::MsgButton;

namespace {

// Only the window state and position are set. Ownership passes to SetBatchCommand, which replaces
// any command installed before.
void InstallCommand(WindowState state, int posX = 0, int posY = 0) {
  auto command = std::make_unique<BatchCommand>();
  command->windowState = state;
  command->posX = posX;
  command->posY = posY;
  SetBatchCommand(std::move(command));
}

// Clears the global command even when an assertion leaves the test early, so later tests don't run
// under a stale command.
struct CommandGuard {
  ~CommandGuard() { SetBatchCommand(nullptr); }
};

}  // namespace

TEST(DriverBoxes, WinZeroSuppressesErrorsNoticesAndInformationButNeverQuestions) {
  CommandGuard guard;
  struct Case {
    const char* name;
    std::optional<WindowState> state;  // nothing: no command line
    bool suppressed;
  };
  const Case cases[] = {{"interactive", std::nullopt, false},
                        {"WIN 2", WindowState::Normal, false},
                        {"WIN 1", WindowState::Minimised, false},
                        {"WIN 0", WindowState::Hidden, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.state)
      InstallCommand(*c.state);
    else
      SetBatchCommand(nullptr);
    ScopedDriverUi ui;
    // Answers are used in the order the boxes ask: Cancel for the question, No for the yes/no box
    // and Cancel for the yes/no/cancel box.
    ui->Answer(platform::mbCancel);
    ui->Answer(platform::mbNo);
    ui->Answer(platform::mbCancel);
    EXPECT_EQ(ShowQuestionBox("File creation", "File already exists, overwrite ?"),
              platform::mbCancel);
    EXPECT_EQ(ShowYesNoBox("Insert waypoint", "Waypoint X already exists, overwrite ?"),
              platform::mbNo);
    EXPECT_EQ(ShowYesNoCancelBox("Read track log", "Remove ?"), platform::mbCancel);
    ShowErrorBox("Read GPS track log", "E201 COM port write error");
    ShowNoticeBox("Analyze track", "Position(s) have been removed during track speed analysis");
    ShowInformationBox("Analyze track", "3 points removed by filter(s)");
    ShowSystemError("Error opening file", ENOENT);

    std::vector<BoxKind> kinds;
    for (const RecordingDriverUi::Box& b : ui->Boxes())
      kinds.push_back(b.kind);
    // The three kinds that ask the user are expected in every case. Only WIN 0 (Hidden) drops the
    // error, notice, information and system-error boxes, and the system error is recorded as an
    // Error kind.
    std::vector<BoxKind> expected = {BoxKind::Question, BoxKind::YesNo, BoxKind::YesNoCancel};
    if (!c.suppressed)
      expected.insert(expected.end(),
                      {BoxKind::Error, BoxKind::Notice, BoxKind::Information, BoxKind::Error});
    EXPECT_EQ(kinds, expected);
  }
}

TEST(DriverBoxes, CaptionAndTextAreCopiedAndCutTo99Characters) {
  ScopedDriverUi ui;
  const std::string longText(150, 'x');
  // Both strings are longer than 99 characters, so the appended "y" falls past the cut and only
  // x's are left.
  ShowErrorBox(longText, longText + "y");
  ShowSystemError("Error opening file", ENOENT);
  const std::vector<RecordingDriverUi::Box> boxes = ui->Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, std::string(99, 'x'));
  EXPECT_EQ(boxes[0].text, std::string(99, 'x'));
  EXPECT_EQ(boxes[1].kind, BoxKind::Error);
  EXPECT_EQ(boxes[1].caption, "Error opening file");
  EXPECT_EQ(boxes[1].text, std::system_category().message(ENOENT));
  EXPECT_FALSE(boxes[1].text.empty());
}

// A position is given only when there is a command and both posX and posY are non-zero. It is then
// clamped: posX 5000 becomes 1920 - 5 = 1915, posY 5000 becomes 1080 - 7 = 1073, posX -294 becomes
// 7 - 300 = -293 and posY -16 becomes 5 - 20 = -15.
TEST(PlaceDialog, PosXAndPosYKeepAPartOfTheDialogOnTheScreen) {
  struct Case {
    bool command;
    int posX, posY;
    std::optional<DialogPosition> expected;
  };
  // Dialog 300 wide with a 20-pixel caption, screen 1920 x 1080.
  const Case cases[] = {
      {false, 100, 200, std::nullopt},
      {true, 100, 0, std::nullopt},  // POSX without POSY
      {true, 0, 200, std::nullopt},
      {true, 100, 200, DialogPosition{100, 200}},
      {true, 5000, 5000, DialogPosition{1915, 1073}},
      {true, -200, -10, DialogPosition{-200, -10}},  // still partly on the screen
      {true, -294, -16, DialogPosition{-293, -15}},  // POSX + width = 6: 7 - width
      {true, -293, -15, DialogPosition{-293, -15}},
      {true, -1000, -1000, DialogPosition{-293, -15}},
  };
  CommandGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.posX << "," << c.posY);
    BatchCommand command;
    command.posX = c.posX;
    command.posY = c.posY;
    EXPECT_EQ(PlaceDialog(c.command ? &command : nullptr, 300, 20, 1920, 1080), c.expected);
  }
  // This overload reads the position from the installed command rather than from an argument.
  InstallCommand(WindowState::Normal, 100, 200);
  EXPECT_EQ(PlaceDialog(300, 20, 1920, 1080), (DialogPosition{100, 200}));
}
