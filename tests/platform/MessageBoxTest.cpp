/*
 * Checks the scripted message box: queued answers come back in order, and every text and prompt
 * shown is recorded. A missing or unoffered answer closes the box and is counted, and a scoped box
 * is the application box only while it lives.
 */
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedMessageBox, AnswersInOrderAndRecordsWhatWasShown) {
  ScopedMessageBox box;
  box->Answer(mbYesToAll);
  box->Answer(mbNo);
  EXPECT_EQ(AppMessageBox().ShowMessage("first", MsgIcon::Confirmation, mbYes | mbNo | mbYesToAll),
            mbYesToAll);
  EXPECT_EQ(AppMessageBox().ShowMessage("second", MsgIcon::Confirmation, mbYes | mbNo), mbNo);
  EXPECT_EQ(box->Texts(), QStringList({"first", "second"}));
  EXPECT_EQ(box->Messages()[1].icon, MsgIcon::Confirmation);
  EXPECT_EQ(box->Unanswered(), 0);
  EXPECT_EQ(box->PendingAnswers(), 0);
}

// Fallback buttons seen here are Cancel when offered, else No, else OK; a queued Yes to All that
// is not offered counts as unanswered too.
TEST(ScriptedMessageBox, MissingOrImpossibleAnswersCloseTheBoxAndAreCounted) {
  struct Case {
    MsgButtons offered;
    MsgButton closedAs;
  };
  for (Case c : {Case{mbOK, mbOK}, Case{mbOK | mbCancel, mbCancel}, Case{mbYes | mbNo, mbNo},
                 Case{mbYes | mbNo | mbCancel, mbCancel}}) {
    ScriptedMessageBox box;
    EXPECT_EQ(box.ShowMessage("x", MsgIcon::Error, c.offered), c.closedAs);
    box.Answer(mbYesToAll);  // not offered by any of these
    EXPECT_EQ(box.ShowMessage("y", MsgIcon::Error, c.offered), c.closedAs);
    EXPECT_EQ(box.Unanswered(), 2);
  }
}

TEST(ScriptedMessageBox, PromptGivesQueuedTextOrCancels) {
  ScriptedMessageBox box;
  box.AnswerPrompt(QString("new name"));
  // A queued nullopt makes the prompt come back cancelled.
  box.AnswerPrompt(std::nullopt);
  EXPECT_EQ(box.Prompt("Rename", "Name:", "old"), std::optional<QString>("new name"));
  EXPECT_EQ(box.Prompt("Rename", "Name:", "old"), std::nullopt);
  ASSERT_EQ(box.Prompts().size(), 2);
  EXPECT_EQ(box.Prompts()[0].defaultText, QString("old"));
}

TEST(AppMessageBox, ScopedBoxRestoresThePreviousOne) {
  IMessageBox* before = &AppMessageBox();
  {
    ScopedMessageBox box;
    // Dereferencing the scoped box gives the box it installed.
    EXPECT_EQ(&AppMessageBox(), &*box);
  }
  EXPECT_EQ(&AppMessageBox(), before);
}
