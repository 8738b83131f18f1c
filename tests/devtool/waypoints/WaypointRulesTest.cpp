// The identifier and comment rules, and the "Modify waypoint ID" question within one read.

#include "tests/devtool/files/WaypointTestSupport.h"

#include "devtool/core/DriverUi.h"
#include "devtool/waypoints/WaypointRecord.h"

#include <gtest/gtest.h>

// CheckWaypointId writes id only on success. Without modifying, only surrounding blanks are
// trimmed. With it, text is uppercased, cut to six characters, and each other disallowed
// character, a blank included, becomes '-'. Empty or blank text fails both ways.
TEST(WaypointRules, IdentifierInBothModes) {
  const struct {
    const char* text;
    const char* valid;     // nullptr: invalid as it is
    const char* modified;  // nullptr: cannot be made valid
  } cases[] = {
      {"AB1", "AB1", "AB1"},
      {"  AB-12  ", "AB-12", "AB-12"},
      {"ABCDEF", "ABCDEF", "ABCDEF"},
      {"ab1", nullptr, "AB1"},
      {"ABCDEFG", nullptr, "ABCDEF"},
      {"AB CD", nullptr, "AB-CD"},
      {"Golden Gate Bridge", nullptr, "GOLDEN"},
      {"A&B\xE9", nullptr, "A-B-"},
      {"", nullptr, nullptr},
      {"   ", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // id starts as "old" so that a call which fails yet still writes it shows up.
    std::string id = "old";
    EXPECT_EQ(CheckWaypointId(c.text, false, id), c.valid != nullptr) << c.text;
    EXPECT_EQ(id, c.valid ? c.valid : "old") << c.text;
    id = "old";
    EXPECT_EQ(CheckWaypointId(c.text, true, id), c.modified != nullptr) << c.text;
    EXPECT_EQ(id, c.modified ? c.modified : "old") << c.text;
  }
}

TEST(WaypointRules, Comment) {
  // Surrounding blanks go, each character outside the allowed set becomes '-', and the text is cut
  // to 40.
  EXPECT_EQ(CleanWaypointComment("  Caf\xE9 & Bar 7  "), "Caf- - Bar 7");
  EXPECT_EQ(CleanWaypointComment(std::string(50, 'x')), std::string(40, 'x'));
  // Cut at 40 first, then trailing blanks go.
  EXPECT_EQ(CleanWaypointComment(std::string(39, 'x') + "  y"), std::string(39, 'x'));
  // Comma, double quote, angle brackets and tab each turn into '-'.
  EXPECT_EQ(CleanWaypointComment("a,b\"c<d>\te"), "a-b-c-d--e");
}

// WaypointIdRule asks only about invalid identifiers: Yes gives the modified one, No skips the
// waypoint, Yes to All modifies the rest unasked, and Cancel fails. With no question object, every
// invalid identifier fails.
TEST(WaypointRules, QuestionWithinOneRead) {
  std::string id;
  // Unattended: an invalid identifier fails without a question.
  WaypointIdRule unattended(nullptr);
  EXPECT_EQ(unattended.Check("ab1", id), WaypointIdRule::Result::Fail);

  ScriptedIdQuestion question({ModifyIdAnswer::Yes, ModifyIdAnswer::No, ModifyIdAnswer::YesToAll});
  WaypointIdRule rule(&question);
  EXPECT_EQ(rule.Check("OK1", id), WaypointIdRule::Result::Valid);
  EXPECT_EQ(rule.Check("ab1", id), WaypointIdRule::Result::Valid);
  EXPECT_EQ(id, "AB1");
  EXPECT_EQ(rule.Check("cd2", id), WaypointIdRule::Result::Skip);
  EXPECT_EQ(rule.Check("ef3", id), WaypointIdRule::Result::Valid);
  EXPECT_EQ(id, "EF3");
  // After "Yes to All" nothing more is asked; an empty identifier still fails.
  EXPECT_EQ(rule.Check("toolong1", id), WaypointIdRule::Result::Valid);
  EXPECT_EQ(id, "TOOLON");
  EXPECT_EQ(rule.Check("  ", id), WaypointIdRule::Result::Fail);
  // "OK1" is valid, so it was never asked about.
  EXPECT_EQ(question.Asked(), (std::vector<std::string>{"ab1", "cd2", "ef3"}));

  ScriptedIdQuestion cancel({ModifyIdAnswer::Cancel});
  WaypointIdRule cancelled(&cancel);
  EXPECT_EQ(cancelled.Check("ab1", id), WaypointIdRule::Result::Fail);
}

// Each AskModifyId shows one Yes / Yes to All / No / Cancel box and maps the scripted button to
// its answer; the fifth box, with the script used up, comes back as Cancel.
TEST(WaypointRules, QuestionInTheDeviceToolsBox) {
  ScopedDriverUi ui;
  for (platform::MsgButton b :
       {platform::mbYes, platform::mbYesToAll, platform::mbNo, platform::mbCancel})
    ui->Answer(b);
  DriverUiWaypointIdQuestion question;
  EXPECT_EQ(question.AskModifyId("ab1"), ModifyIdAnswer::Yes);
  EXPECT_EQ(question.AskModifyId("ab1"), ModifyIdAnswer::YesToAll);
  EXPECT_EQ(question.AskModifyId("ab1"), ModifyIdAnswer::No);
  EXPECT_EQ(question.AskModifyId("ab1"), ModifyIdAnswer::Cancel);
  EXPECT_EQ(question.AskModifyId("ab1"), ModifyIdAnswer::Cancel);  // closed without an answer
  const std::vector<RecordingDriverUi::Box> boxes = ui->Boxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].kind, BoxKind::YesAllNoCancel);
  EXPECT_EQ(boxes[0].caption, "Modify waypoint ID");
  EXPECT_EQ(boxes[0].text, "Modify (-> uppercase or truncate) this ID ?\nab1");
}
