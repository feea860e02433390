// Prompt and message windows: geometry, the entry field, results, and erasing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver.h"
#include "tests/ui/ui_test_helpers.h"

namespace lv::test {
namespace {

// Checks the toolkit's InputWindow, MessageWindow and ShowMessage by their results and by the
// cells they draw and erase. The windows have a fixed height, a box on rows 10 to 16 with a shadow
// on row 17, while the texts set the left edge and width. A snapshot named in the key script
// catches the open window, and the final one shows the screen after it closed. LastArea records
// the rectangle drawn, shadow included, and ClearArea uses it to remove a message that did not
// wait for a key. A window that fails leaves its title for TakeInterruptedTitle.
constexpr std::uint8_t kScreen = 0x1f;  // ScreenPair 15 on 1 in these tests
constexpr std::uint8_t kWindow = 0x70;
constexpr std::uint8_t kGrey = 0x07;  // shadow and entry field

void UseBlueScreen(Rig& rig) {
  rig.settings.Colours.ScreenPair = {15, 1};
  // Setting the pair does not recolour the cells already on the screen; ResetScreen does, so it
  // must come before the window opens.
  rig.toolkit.ResetScreen();
}

// Checks the box with its top-left corner at (10, left), `width` inner columns, and its shadow.
void ExpectBox(const Snapshot& s, int left, int width, const std::string& what) {
  // The two extra columns are the borders. The checks read one column beyond the box and shadow on
  // both sides, so left must be at least 2 and left + width + 3 at most 80.
  EXPECT_EQ(s.TextAt(10, left, width + 2), "┌" + Repeat("─", width) + "┐") << what;
  EXPECT_EQ(s.TextAt(16, left, width + 2), "└" + Repeat("─", width) + "┘") << what;
  EXPECT_EQ(s.At(10, left - 1).attr, kScreen) << what;
  EXPECT_EQ(s.At(10, left).attr, kWindow) << what;
  for (int row = 10; row <= 16; ++row)
    EXPECT_EQ(s.At(row, left + width + 2).attr, kGrey) << what << ": shadow row " << row;
  // The bottom shadow is shifted right by one column: it runs from left + 1 to left + width + 2,
  // and the cells at both ends of that range must keep the screen's colours.
  EXPECT_EQ(s.At(17, left).attr, kScreen) << what;
  EXPECT_EQ(s.At(17, left + 1).attr, kGrey) << what;
  EXPECT_EQ(s.At(17, left + width + 2).attr, kGrey) << what;
  EXPECT_EQ(s.At(17, left + width + 3).attr, kScreen) << what;
}

// Compares whole rows, so it fits only tests whose screen was blank and blue before the window
// opened.
void ExpectErased(const Snapshot& s, const std::string& what) {
  for (int row = 10; row <= 17; ++row)
    EXPECT_EQ(s.Attributes(row), Repeat("1f", 80)) << what << ": row " << row;
  for (int row = 10; row <= 17; ++row)
    EXPECT_EQ(s.Text(row), std::string(80, ' ')) << what << ": row " << row;
}

// The values expected for one window: left is the column of the border and width the inner
// columns. title_column is not checked when the title is empty.
struct InputCase {
  std::string title;
  std::string prompt;
  int field_width;
  int left;
  int width;
  int title_column;
  int prompt_column;
  int field_column;
  int field_width_after;
};

TEST(InputWindow, Geometry) {
  // The variable-count question (44 characters), and one character longer.
  const std::string how_many = "How many variables to create (enter 1 to 10)";
  const std::string longer = how_many + "?";
  const InputCase cases[] = {
      {"", longer, 10, 12, 53, 38, 16, 34, 10},    // field at 33.5 -> 34
      {"", how_many, 10, 13, 52, 39, 17, 34, 10},  // left 13 = floor(26 / 2)
      {"", "Count", 4, 25, 28, 39, 36, 37, 4},     // w 20; prompt at 36.5 -> 36
      {"Title", "Count", 4, 25, 28, 36, 36, 37, 4},
      {"", "Ten chars.", 30, 19, 40, 39, 34, 24, 30},         // w 32 = 30 + 2
      {"", std::string(30, 'p'), 0, 20, 38, 39, 24, 27, 24},  // FieldWidth 0 -> 24
  };
  for (const InputCase& c : cases) {
    const std::string what =
        "prompt \"" + c.prompt + "\", FieldWidth " + std::to_string(c.field_width);
    // The snapshot comes before the digits, so it shows the field still empty.
    Rig rig("{snap s}42{Enter}");
    UseBlueScreen(rig);
    ui::InputArgs args{.WinTitle = c.title, .WinPrompt = c.prompt, .FieldWidth = c.field_width};
    ui::InputOutcome outcome;
    ASSERT_TRUE(rig.Run([&] { outcome = rig.toolkit.InputWindow(args); })) << what;
    // The width in use is written back to the caller's arguments, so 0 reads 24 afterwards.
    EXPECT_EQ(args.FieldWidth, c.field_width_after) << what;
    const int field_width = c.field_width_after;
    // Trailing blanks are part of the result: "42" in a field of 10 comes back with eight blanks.
    EXPECT_EQ(outcome.InputResult,
              "42" + std::string(static_cast<std::size_t>(field_width) - 2, ' '))
        << what;
    EXPECT_EQ(outcome.ResultCode, ui::EditResult::kAccepted) << what;
    EXPECT_EQ(rig.toolkit.LastArea.AreaLeft, c.left) << what;
    EXPECT_EQ(rig.toolkit.LastArea.AreaRight, c.left + c.width + 2) << what;

    const Snapshot& s = rig.Snap("s");
    ExpectBox(s, c.left, c.width, what);
    if (!c.title.empty()) {
      EXPECT_EQ(s.TextAt(12, c.title_column, 5), c.title) << what;
    }
    EXPECT_EQ(s.TextAt(13, c.prompt_column, static_cast<int>(c.prompt.size())), c.prompt) << what;
    EXPECT_EQ(s.At(13, c.prompt_column - 1).ch, ' ') << what;
    // The field: grey on black blanks, the cursor on its first cell.
    EXPECT_EQ(s.At(14, c.field_column - 1).attr, kWindow) << what;
    for (int k = 0; k < field_width; ++k)
      EXPECT_EQ(s.At(14, c.field_column + k), (Cell{' ', kGrey})) << what << ": field cell " << k;
    EXPECT_EQ(s.At(14, c.field_column + field_width).attr, kWindow) << what;
    EXPECT_EQ(s.cursor_row, 14) << what;
    EXPECT_EQ(s.cursor_column, c.field_column) << what;
    EXPECT_TRUE(s.cursor_visible) << what;

    ExpectErased(rig.Snap(), what);
    // Later output must use the screen's colours again, not those of the window or field.
    EXPECT_EQ(rig.machine.screen().Attribute(), kScreen) << what;
  }
}

TEST(InputWindow, EscAndEmptyEntry) {
  // An entry of blanks alone comes back as "", unlike "42", which keeps its trailing blanks. {Esc}
  // gives "" too, so only ResultCode tells a cancelled entry from an empty one.
  const struct {
    std::string keys;
    ui::EditResult result_code;
  } cases[] = {{"42{Esc}", ui::EditResult::kCancelled},
               {"{Enter}", ui::EditResult::kAccepted},
               {"  {Enter}", ui::EditResult::kAccepted}};
  for (const auto& c : cases) {
    Rig rig(c.keys);
    UseBlueScreen(rig);
    ui::InputArgs args{.WinPrompt = "Name", .FieldWidth = 8};
    ui::InputOutcome outcome;
    ASSERT_TRUE(rig.Run([&] { outcome = rig.toolkit.InputWindow(args); })) << c.keys;
    EXPECT_EQ(outcome.InputResult, "") << c.keys;
    EXPECT_EQ(outcome.ResultCode, c.result_code) << c.keys;
    ExpectErased(rig.Snap(), c.keys);
  }
}

TEST(InputWindow, TooWideIsAnErrorThatKeepsTheTitle) {
  Rig rig("");
  ui::InputArgs args{.WinTitle = "Sample", .WinPrompt = std::string(69, 'p'), .FieldWidth = 4};
  try {
    rig.toolkit.InputWindow(args);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
  }
  EXPECT_EQ(rig.toolkit.TakeInterruptedTitle(), "Sample");
  EXPECT_EQ(rig.toolkit.TakeInterruptedTitle(), "");
  EXPECT_EQ(rig.Snap().Text(10), std::string(80, ' '));
}

TEST(InputWindow, WidestThatFits) {
  Rig rig("{Enter}");
  ui::InputArgs args{.WinPrompt = std::string(68, 'p'), .FieldWidth = 4};
  ASSERT_TRUE(rig.Run([&] { rig.toolkit.InputWindow(args); }));
  EXPECT_EQ(rig.toolkit.LastArea.AreaLeft, 1);
  EXPECT_EQ(rig.toolkit.LastArea.AreaRight, 79);
  EXPECT_EQ(rig.toolkit.TakeInterruptedTitle(), "");
}

TEST(MessageWindow, EmptyTextsAndClosingKeys) {
  const struct {
    std::string key;
    bool closed_by_esc;
  } cases[] = {{"{Esc}", true}, {"x", false}, {"{Enter}", false}, {"{Down}", false}};
  for (const auto& c : cases) {
    Rig rig("{snap s}" + c.key);
    UseBlueScreen(rig);
    // Starts as the opposite of the expected answer, so a result that was not set fails the check.
    bool closed_by_esc = !c.closed_by_esc;
    ASSERT_TRUE(rig.Run([&] { closed_by_esc = rig.toolkit.MessageWindow("", ""); })) << c.key;
    EXPECT_EQ(closed_by_esc, c.closed_by_esc) << c.key;
    const Snapshot& s = rig.Snap("s");
    ExpectBox(s, 34, 15, c.key);
    EXPECT_EQ(s.TextAt(14, 36, 11), "Press Enter") << c.key;
    EXPECT_EQ(s.At(14, 36).attr, kWindow) << c.key;
    EXPECT_EQ(s.TextAt(13, 35, 15), std::string(15, ' ')) << c.key;
    ExpectErased(rig.Snap(), c.key);
  }
}

TEST(MessageWindow, TwoLines) {
  Rig rig("{snap s}{Enter}");
  UseBlueScreen(rig);
  const std::string second = "Error found # 53 Reference: 2000";  // 32 characters
  ASSERT_TRUE(rig.Run([&] { rig.toolkit.MessageWindow("Oops", second); }));
  const Snapshot& s = rig.Snap("s");
  ExpectBox(s, 18, 42, "two lines");               // (80 - 32 - 12) \ 2 = 18; 32 + 10 = 42
  EXPECT_EQ(s.TextAt(12, 37, 4), "Oops");          // 19 + 18
  EXPECT_EQ(s.TextAt(13, 23, 32), second);         // 5 + 18
  EXPECT_EQ(s.TextAt(14, 34, 11), "Press Enter");  // 15.5 + 18 = 33.5 -> 34
  // A window that closes normally leaves no title behind, though "Oops" was given.
  EXPECT_EQ(rig.toolkit.TakeInterruptedTitle(), "");
}

TEST(ShowMessage, StaysUntilClearArea) {
  Rig rig("{Esc}");
  UseBlueScreen(rig);
  // Dots let the later loop tell erased cells from untouched ones.
  FillScreen(rig.machine, '.', kScreen);
  // No key is read: the script's key is still there afterwards.
  ASSERT_TRUE(rig.Run([&] { rig.toolkit.ShowMessage("Generating Database... ", "TEST"); }));
  EXPECT_EQ(rig.front.KeysLeft(), 1u);
  EXPECT_FALSE(rig.toolkit.NoWait);
  Snapshot s = rig.Snap();
  // w 23: left (80 - 23 - 12) \ 2 = 22, width 33.
  EXPECT_EQ(s.TextAt(10, 22, 35), "┌" + Repeat("─", 33) + "┐");
  EXPECT_EQ(s.TextAt(12, 27, 23), "Generating Database... ");  // 5 + 22
  EXPECT_EQ(s.TextAt(13, 36, 4), "TEST");                      // 14.5 + 22 = 36.5 -> 36
  EXPECT_EQ(s.TextAt(14, 23, 33), std::string(33, ' '));       // no "Press Enter"
  EXPECT_EQ(rig.toolkit.LastArea.AreaTop, 10);
  EXPECT_EQ(rig.toolkit.LastArea.AreaBottom, 17);

  // Takes no arguments: the rectangle is the one ShowMessage left in LastArea.
  rig.toolkit.ClearArea();
  s = rig.Snap();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Columns 22 to 57 are the box and its shadow, 22 + 33 + 2 = 57. They become blanks; the
      // dots that were under the window do not come back.
      const bool erased = row >= 10 && row <= 17 && column >= 22 && column <= 57;
      ASSERT_EQ(s.At(row, column), (erased ? Cell{' ', kScreen} : Cell{'.', kScreen}))
          << "row " << row << ", column " << column;
    }
  }
  // The next message window waits again.
  bool closed_by_esc = false;
  // The {Esc} that ShowMessage left in the script closes this window, hence the result true.
  ASSERT_TRUE(rig.Run([&] { closed_by_esc = rig.toolkit.MessageWindow("", "Done"); }));
  EXPECT_TRUE(closed_by_esc);
}

TEST(ShowMessage, AnErrorLeavesNoWaitClear) {
  Rig rig("");
  EXPECT_THROW(rig.toolkit.ShowMessage(std::string(70, 't'), ""), RuntimeError);
  EXPECT_FALSE(rig.toolkit.NoWait);
}

}  // namespace
}  // namespace lv::test
