// The screen model: writing, wrapping, scrolling, modes and positions.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace lv {
namespace {

// Gives one row as text without its trailing blanks; leading ones stay, so text that starts at
// column 78 comes back after 77 spaces. On a row of blanks find_last_not_of gives npos, and npos +
// 1 wraps to 0, so the result is "".
std::string RowText(const Screen& s, int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(s.At(row, c).ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Turns an expected failure into a number that EXPECT_EQ can compare. 0 means the action ran to
// its end; an exception other than RuntimeError passes through and fails the test.
int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& e) {
    return e.code;
  }
  return 0;
}

TEST(Screen, WriteMovesTheCursorAndWrapsPastTheLastColumn) {
  Screen s;
  // Columns 78, 79 and 80 take "abc"; "de" goes on at column 1 of the next row and leaves the
  // cursor at column 3.
  s.MoveCursor(3, 78);
  s.Write("abcde", false);
  EXPECT_EQ(RowText(s, 3), std::string(77, ' ') + "abc");
  EXPECT_EQ(RowText(s, 4), "de");
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorColumn(), 3);
  s.Write("x", true);
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(Screen, ALineEndAfterAFullRowAddsNoEmptyRow) {
  Screen s;
  // Exactly 80 characters fill row 1. The wrap and the line end must count as one move: the cursor
  // belongs on row 2, not 3.
  s.Write(std::string(80, '-'), true);
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 1);
  s.Write("", true);
  EXPECT_EQ(s.CursorRow(), 3) << "an empty line still ends a line";
}

TEST(Screen, ALineEndOnTheLastRowScrollsEverythingUp) {
  Screen s;
  s.MoveCursor(1, 1);
  s.Write("top", false);
  s.MoveCursor(25, 1);
  // Foreground 4 and background 1 pack into one attribute as 1 * 16 + 4 = 0x14, the value expected
  // below in the row that scrolls in.
  s.SetColours(4, 1);
  s.Write("bottom", true);
  EXPECT_EQ(RowText(s, 24), "bottom");
  EXPECT_EQ(RowText(s, 25), "");
  EXPECT_EQ(s.At(25, 1).attr, 0x14) << "the new row takes the colours in force";
  EXPECT_NE(RowText(s, 1), "top");
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST(Screen, WritingTheLastCellOfRow25Scrolls) {
  Screen s;
  s.MoveCursor(25, 79);
  // The "b" fills cell (25,80), and the screen scrolls without any line end. That is why the text
  // is found on row 24 afterwards.
  s.Write("ab", false);
  EXPECT_EQ(RowText(s, 24), std::string(78, ' ') + "ab");
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(Screen, PositionsAndColoursOffTheScreenAreError5) {
  Screen s;
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(0, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(26, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(1, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { (void)s.CellCharacter(1, 0); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { s.SetColours(16, 0); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { s.SetColours(7, 8); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorOf([&] { s.SetMode(3); }), kIllegalFunctionCall);
  // The largest accepted values sit right beside the refused ones: row 25 and column 80 here,
  // foreground 15 and background 7 below.
  EXPECT_EQ(ErrorOf([&] { s.MoveCursor(25, 80); }), 0);
  EXPECT_EQ(ErrorOf([&] { s.SetColours(15, 7); }), 0);
}

TEST(Screen, ModesHaveTheirSizesColoursAndCells) {
  struct Case {
    int mode, width, height, colours, columns, cell_height;
  } cases[] = {{1, 320, 200, 4, 40, 8},    {2, 640, 200, 2, 80, 8},   {7, 320, 200, 16, 40, 8},
               {8, 640, 200, 16, 80, 8},   {9, 640, 350, 16, 80, 14}, {11, 640, 480, 2, 80, 16},
               {12, 640, 480, 16, 80, 16}, {13, 320, 200, 256, 40, 8}};
  for (const Case& c : cases) {
    // A new screen for each mode, so no case depends on the mode set before it.
    Screen s;
    s.SetMode(c.mode);
    EXPECT_EQ(s.Pixels().width, c.width) << "mode " << c.mode;
    EXPECT_EQ(s.Pixels().height, c.height) << "mode " << c.mode;
    EXPECT_EQ(s.Info().colours, c.colours) << "mode " << c.mode;
    EXPECT_EQ(s.Info().columns, c.columns) << "mode " << c.mode;
    EXPECT_EQ(s.Info().cell_height, c.cell_height) << "mode " << c.mode;
  }
}

TEST(Screen, SettingTheModeInForceChangesNothingAndAChangeClears) {
  Screen s;
  s.SetMode(2);
  s.Pixels().Set(10, 10, 1);
  s.Write("kept", false);
  s.SetMode(2);
  EXPECT_EQ(s.Pixels().At(10, 10), 1);
  EXPECT_EQ(s.At(1, 1).ch, 'k');
  // Going through mode 0 makes the next SetMode(2) a real change, which clears both the pixels and
  // the text that the repeated call had kept.
  s.SetMode(0);
  s.SetMode(2);
  EXPECT_EQ(s.Pixels().At(10, 10), 0);
  EXPECT_EQ(s.At(1, 1).ch, ' ');
  EXPECT_EQ(ErrorOf([&] { s.SetColours(2, 0); }), kIllegalFunctionCall) << "mode 2 has 2 colours";
}

TEST(Screen, TextInAGraphicsModeClearsThePixelsOfItsCells) {
  Screen s;
  s.SetMode(2);
  // Lights 40 by 24 pixels, which is cells (1,1) to (3,5), so the two cells written below have lit
  // neighbours on all four sides.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) s.Pixels().Set(x, y, 1);
  s.MoveCursor(2, 2);
  s.Write("  ", false);  // cells (2,2) and (2,3): x 8..23, y 8..15
  // Two opposite corners of the cleared block, then one pixel just outside each of its left,
  // right, upper and lower edges.
  EXPECT_EQ(s.Pixels().At(8, 8), 0);
  EXPECT_EQ(s.Pixels().At(23, 15), 0);
  EXPECT_EQ(s.Pixels().At(7, 8), 1);
  EXPECT_EQ(s.Pixels().At(24, 8), 1);
  EXPECT_EQ(s.Pixels().At(8, 7), 1);
  EXPECT_EQ(s.Pixels().At(8, 16), 1);
}

TEST(Screen, PutCellWritesWithoutMovingTheCursor) {
  Screen s;
  s.MoveCursor(5, 5);
  // Write would scroll after filling this cell; PutCell must leave both the rows and the cursor
  // where they are.
  s.PutCell(25, 80, 'z', 0x1f);
  EXPECT_EQ(s.At(25, 80).ch, 'z');
  EXPECT_EQ(s.At(25, 80).attr, 0x1f);
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(RowText(s, 24), "") << "no scrolling";
}

}  // namespace
}  // namespace lv
