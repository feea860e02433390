// Frames, shadows, centring and area clearing, checked cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver.h"
#include "tests/ui/ui_test_helpers.h"

namespace lv::test {
namespace {

// An attribute holds the background in the high four bits and the foreground in the low four: 14
// on 4 is 4 * 16 + 14 = 78 = 0x4e.
constexpr std::uint8_t kBackground = 0x1f;  // what the screen held before: '.' white on blue
constexpr std::uint8_t kWindow = 0x70;      // WindowPair 0 on 7
constexpr std::uint8_t kShadow = 0x07;
constexpr std::uint8_t kCleared = 0x4e;  // ScreenPair 14 on 4 in these tests

// What each cell holds after DrawShadowBox(10, 5, 20, 30) over a screen of '.' in 0x1f.
Cell ExpectedAfterBox(int row, int column) {
  // Five rows and 30 columns of text inside a border cover rows 10..16 and columns 20..51. The
  // shadow takes the column to the right from the top row down, and the row below from one column
  // in.
  const bool in_box = row >= 10 && row <= 16 && column >= 20 && column <= 51;
  const bool in_shadow =
      (column == 52 && row >= 10 && row <= 16) || (row == 17 && column >= 21 && column <= 52);
  // Tested before the background case because shadow cells lie outside the box too. The shadow
  // changes the attribute and leaves the '.' showing.
  if (in_shadow) return {'.', kShadow};
  if (!in_box) return {'.', kBackground};
  const bool top = row == 10;
  const bool bottom = row == 16;
  // Code page 437 line characters: 218, 191, 192 and 217 are the corners, 179 the vertical line
  // and 196 the horizontal one.
  if (column == 20) return {static_cast<std::uint8_t>(top ? 218 : bottom ? 192 : 179), kWindow};
  if (column == 51) return {static_cast<std::uint8_t>(top ? 191 : bottom ? 217 : 179), kWindow};
  return {static_cast<std::uint8_t>(top || bottom ? 196 : ' '), kWindow};
}

TEST(Frames, ShadowBoxCellByCellThenClearArea) {
  Rig rig("");
  rig.settings.Colours.ScreenPair = {14, 4};
  FillScreen(rig.machine, '.', kBackground);
  rig.toolkit.SetPair(rig.settings.Colours.WindowPair);
  rig.toolkit.DrawShadowBox(10, 5, 20, 30);

  // LastArea takes in the shadow: bottom 16 + 1 = 17, right 51 + 1 = 52.
  const ui::Area& area = rig.toolkit.LastArea;
  EXPECT_EQ(area.AreaTop, 10);
  EXPECT_EQ(area.AreaBottom, 17);
  EXPECT_EQ(area.AreaLeft, 20);
  EXPECT_EQ(area.AreaRight, 52);
  // The shadow leaves WindowPair in force.
  EXPECT_EQ(rig.machine.screen().Attribute(), kWindow);

  Snapshot s = rig.Snap();
  // The 33 cells are the 32 of the box and the shadow cell after it, whose '.' is kept.
  EXPECT_EQ(s.TextAt(10, 20, 33), "┌" + Repeat("─", 30) + "┐.");
  EXPECT_EQ(s.TextAt(13, 20, 33), "│" + std::string(30, ' ') + "│.");
  EXPECT_EQ(s.TextAt(16, 20, 33), "└" + Repeat("─", 30) + "┘.");
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      ASSERT_EQ(s.At(row, column), ExpectedAfterBox(row, column))
          << "row " << row << ", column " << column;

  // ClearArea works from LastArea, so the shadow goes with the box, and it leaves ScreenPair in
  // force.
  rig.toolkit.ClearArea();
  EXPECT_EQ(rig.machine.screen().Attribute(), kCleared);
  s = rig.Snap();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool cleared = row >= 10 && row <= 17 && column >= 20 && column <= 52;
      ASSERT_EQ(s.At(row, column), (cleared ? Cell{' ', kCleared} : Cell{'.', kBackground}))
          << "row " << row << ", column " << column;
    }
  }
}

TEST(Frames, ShadowCellKeepsTheLetterAndMovesOn) {
  Rig rig("");
  rig.machine.PutText(5, 5, "Q", 0x1e);
  rig.machine.MoveCursor(5, 5);
  // Works on the cell under the cursor: 0x1e becomes 0x07, the cursor steps to column 6 and
  // WindowPair is in force afterwards.
  rig.toolkit.ShadowCell();
  EXPECT_EQ(rig.Snap().At(5, 5), (Cell{'Q', kShadow}));
  EXPECT_EQ(rig.machine.CursorColumn(), 6);
  EXPECT_EQ(rig.machine.screen().Attribute(), kWindow);
}

struct CentreCase {
  ui::Centring rule;
  int length;
  int column;
};

// Both rules add half the free width to the left column, the pick-list rule one more, and round
// the finished sum. Rounding half up would turn 30.5 into 31 and fail the first case; rounding
// 10.5 before adding would give 31 in the second.
TEST(Frames, CentreTextRoundsHalvesToEven) {
  const CentreCase cases[] = {
      {ui::Centring::kPrompt, 9, 30},     // 10.5 + 20 = 30.5
      {ui::Centring::kPickList, 9, 32},   // 20 + 1 + 10.5 = 31.5
      {ui::Centring::kPrompt, 10, 30},    // 10 + 20
      {ui::Centring::kPickList, 10, 31},  // 20 + 1 + 10
      {ui::Centring::kPrompt, 7, 32},     // 11.5 + 20 = 31.5
  };
  for (const CentreCase& c : cases) {
    Rig rig("");
    const std::string text(static_cast<std::size_t>(c.length), 'T');
    rig.toolkit.CentreText(text, 12, 20, 30, c.rule);
    const Snapshot s = rig.Snap();
    EXPECT_EQ(s.TextAt(12, c.column, c.length), text)
        << "rule " << static_cast<int>(c.rule) << ", length " << c.length;
    // The letters are all the same, so the blanks on both sides show that no extra one was
    // written.
    EXPECT_EQ(s.At(12, c.column - 1).ch, ' ') << "length " << c.length;
    EXPECT_EQ(s.At(12, c.column + c.length).ch, ' ') << "length " << c.length;
  }
}

TEST(Frames, ClearAreaWithTopBelowBottomWritesNothing) {
  Rig rig("");
  FillScreen(rig.machine, '.', kBackground);
  const Snapshot before = rig.Snap();
  // Rows 12..11 are an empty range although the columns span the whole screen.
  rig.toolkit.LastArea = {.AreaTop = 12, .AreaBottom = 11, .AreaLeft = 1, .AreaRight = 80};
  rig.toolkit.ClearArea();
  EXPECT_EQ(rig.Snap().cells, before.cells);
  // Nothing drawn yet: the initial area is empty too.
  Rig fresh("");
  FillScreen(fresh.machine, '.', kBackground);
  fresh.toolkit.ClearArea();
  EXPECT_EQ(fresh.Snap().cells, before.cells);
}

TEST(Frames, BoxOffTheScreenIsRefusedBeforeDrawing) {
  // In order: right border at 60 + 31 = 91, past column 80; bottom border at 20 + 6 = 26, past row
  // 25; top row 0; left column 0.
  const struct {
    int top, rows, left, width;
  } cases[] = {{10, 5, 60, 30}, {20, 5, 10, 10}, {0, 5, 10, 10}, {10, 5, 0, 10}};
  for (const auto& c : cases) {
    Rig rig("");
    FillScreen(rig.machine, '.', kBackground);
    const Snapshot before = rig.Snap();
    try {
      rig.toolkit.DrawShadowBox(c.top, c.rows, c.left, c.width);
      ADD_FAILURE() << "no error for top " << c.top << ", left " << c.left;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, kIllegalFunctionCall) << "top " << c.top << ", left " << c.left;
    }
    // A box that failed halfway would leave some of its cells behind and be caught here.
    EXPECT_EQ(rig.Snap().cells, before.cells) << "top " << c.top << ", left " << c.left;
  }
}

TEST(Frames, BoxReachingTheLastCellDoesNotScroll) {
  // Shadow on row 25 up to column 80: the bottom-right cell is written without scrolling.
  Rig rig("");
  FillScreen(rig.machine, '.', kBackground);
  rig.toolkit.SetPair(rig.settings.Colours.WindowPair);
  // The box covers rows 18..24 and columns 48..79, which leaves row 25 and column 80 for the
  // shadow.
  rig.toolkit.DrawShadowBox(18, 5, 48, 30);
  const Snapshot s = rig.Snap();
  EXPECT_EQ(s.At(25, 80), (Cell{'.', kShadow}));
  EXPECT_EQ(s.At(18, 80), (Cell{'.', kShadow}));
  EXPECT_EQ(s.TextAt(18, 48, 32), "┌" + Repeat("─", 30) + "┐");
  // A scroll would have moved the top border up into row 17.
  EXPECT_EQ(s.At(17, 48), (Cell{'.', kBackground}));
}

}  // namespace
}  // namespace lv::test
