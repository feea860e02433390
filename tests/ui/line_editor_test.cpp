// The line editor driven by key scripts: what it returns, what the field shows, where the
// cursor stands.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver.h"
#include "tests/ui/ui_test_helpers.h"

namespace lv::test {
namespace {

constexpr int kRow = 5;
constexpr int kStart = 11;
constexpr ui::EditResult kAccepted = ui::EditResult::kAccepted;
constexpr ui::EditResult kCancelled = ui::EditResult::kCancelled;

struct EditRun {
  bool completed = false;
  ui::EditOutcome outcome;
};

// An empty field of `width` cells at row 5, column 11, edited with the script.
EditRun Edit(Rig& rig, int width) {
  EditRun run;
  run.completed = rig.Run([&] {
    rig.machine.MoveCursor(kRow, kStart);
    rig.machine.Write(std::string(static_cast<std::size_t>(width), ' '));
    rig.machine.MoveCursor(kRow, kStart);
    run.outcome = rig.toolkit.EditLine("", width);
  });
  return run;
}

struct EditCase {
  std::string keys;  // "{snap s}" marks the moment the field is checked
  std::string result;
  ui::EditResult result_code;
  std::string field;  // the 10 cells as the snapshot shows them ("" for no snapshot)
  int cursor_column;
};

TEST(LineEditor, KeyScripts) {
  const EditCase cases[] = {
      // The field is read back from the screen: trailing blanks stay.
      {"ABC{snap s}{Enter}", "ABC       ", kAccepted, "ABC       ", 14},
      {"{Enter}", "", kAccepted, "", 0},
      {"ABC{Esc}", "", kCancelled, "", 0},
      {"ABC{Home}X{snap s}{Enter}", "XABC      ", kAccepted, "XABC      ", 12},
      {"ABC{BS}{snap s}{Enter}", "AB        ", kAccepted, "AB        ", 13},
      {"ABC{Home}{Del}{snap s}{Enter}", "BC        ", kAccepted, "BC        ", 11},
      {"ABCD{Left}{Left}{Del}{snap s}{Enter}", "ABD       ", kAccepted, "ABD       ", 13},
      {"AC{Left}B{snap s}{Enter}", "ABC       ", kAccepted, "ABC       ", 13},
      // Right past the end: Z is shown with one blank cell before it.
      {"AB{Right}Z{snap s}{Enter}", "AB Z      ", kAccepted, "AB Z      ", 15},
      // Keys that do not apply are ignored.
      {"{Left}{BS}A{End}{Left}{Left}{snap s}{Enter}", "A         ", kAccepted, "A         ", 11},
      {"{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{snap s}{Enter}", "",
       kAccepted, "          ", 20},
      {"{Tab}A{Enter}", "A         ", kAccepted, "", 0},
      // Delete on a one-character text ends the editor with that character.
      {"A{Del}", "A", kAccepted, "", 0},
      {"A{Home}{Del}", "A", kAccepted, "", 0},
      {"A{Right}{Right}{Del}", "A", kAccepted, "", 0},
  };
  for (const EditCase& c : cases) {
    Rig rig(c.keys);
    const EditRun run = Edit(rig, 10);
    ASSERT_TRUE(run.completed) << "keys " << c.keys;
    EXPECT_EQ(run.outcome.text, c.result) << "keys " << c.keys;
    EXPECT_EQ(run.outcome.ResultCode, c.result_code) << "keys " << c.keys;
    if (c.result_code == ui::EditResult::kCancelled) {
      EXPECT_EQ(rig.Snap().TextAt(kRow, kStart, 10), std::string(10, ' ')) << "keys " << c.keys;
    }
    if (c.field.empty()) continue;
    const Snapshot& s = rig.Snap("s");
    EXPECT_EQ(s.TextAt(kRow, kStart, 10), c.field) << "keys " << c.keys;
    EXPECT_EQ(s.cursor_row, kRow) << "keys " << c.keys;
    EXPECT_EQ(s.cursor_column, c.cursor_column) << "keys " << c.keys;
    // Nothing outside the field's row is written, and the field keeps its colours.
    EXPECT_EQ(s.Attributes(kRow), Repeat("07", 80)) << "keys " << c.keys;
  }
}

TEST(LineEditor, EscBlanksTheField) {
  Rig rig("ABC{Esc}");
  const EditRun run = Edit(rig, 10);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.outcome.ResultCode, ui::EditResult::kCancelled);
  EXPECT_EQ(run.outcome.text, "");
  EXPECT_EQ(rig.Snap().Text(kRow), std::string(80, ' '));
}

struct BeepCase {
  std::string keys;
  std::string result;
  int beeps;
};

TEST(LineEditor, FullFieldBeeps) {
  const BeepCase cases[] = {
      {"ABCD{Enter}", "ABCD", 0},
      {"ABCDE{Enter}", "ABCD", 1},
      // Backspace keeps the length (a trailing blank), so the field is still full.
      {"ABCD{BS}E{Enter}", "ABC ", 1},
      {"ABCD{BS}{BS}EF{Enter}", "AB  ", 2},
  };
  for (const BeepCase& c : cases) {
    Rig rig(c.keys);
    const EditRun run = Edit(rig, 4);
    ASSERT_TRUE(run.completed) << "keys " << c.keys;
    EXPECT_EQ(run.outcome.text, c.result) << "keys " << c.keys;
    EXPECT_EQ(rig.CountEvents("tune o1c64"), c.beeps) << "keys " << c.keys;
  }
}

TEST(LineEditor, CharactersAbove127AreTyped) {
  Rig rig("é{Enter}");  // code page 437 code 130
  const EditRun run = Edit(rig, 3);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.outcome.text, std::string("\x82  "));
}

TEST(LineEditor, WaitsForKeysUntilEnterOrEsc) {
  Rig rig("ABC");
  EXPECT_FALSE(Edit(rig, 10).completed);
}

}  // namespace
}  // namespace lv::test
