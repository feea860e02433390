#include "platform/frontends/terminal/screen_fit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/platform/terminal/screen_of.h"
#include "tests/support/driver.h"

namespace lv::terminal {
namespace {

TEST(ScreenFit, SizesThatFit) {
  struct Case {
    int rows, columns;
    Fit fit;
  };
  const Case cases[] = {
      {25, 80, Fit::kWhole},      {50, 132, Fit::kWhole},      {0, 0, Fit::kWhole},
      {24, 80, Fit::kLessOneRow}, {24, 200, Fit::kLessOneRow}, {23, 80, Fit::kTooSmall},
      {25, 79, Fit::kTooSmall},   {24, 79, Fit::kTooSmall},    {1, 1, Fit::kTooSmall},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitOf(c.rows, c.columns), c.fit) << c.columns << " x " << c.rows;
  }
}

// The notice fits any width without cutting a word that fits a line, keeps "80 x 24" together,
// says how to leave, and takes no more rows than the terminal has.
TEST(ScreenFit, SizeNoticeFitsTheTerminal) {
  const std::string words =
      "Please make this terminal at least 80 x 24 (now W x H), or press Esc or Ctrl+C to leave.";
  for (int columns = 1; columns < 80; ++columns) {
    for (int rows : {1, 3, 23, 24}) {
      const std::vector<std::string> lines = SizeNotice(columns, rows);
      const std::string where = std::to_string(columns) + " x " + std::to_string(rows);
      ASSERT_FALSE(lines.empty()) << where;
      EXPECT_LE(lines.size(), static_cast<std::size_t>(rows)) << where;
      std::string joined;
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << where << ": " << line;
        EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << where;
        joined += (joined.empty() ? "" : " ") + line;
      }
      if (columns >= 9 && rows >= 24) {
        std::string expected = words;
        const std::string now = std::to_string(columns) + " x " + std::to_string(rows);
        expected.replace(expected.find("W x H"), 5, now);
        EXPECT_EQ(joined, expected) << where;
        for (const std::string& line : lines) {
          EXPECT_EQ(line.find("80 x"), line.find("80 x 24")) << where << ": " << line;
        }
      }
    }
  }
  const std::vector<std::string> wide = SizeNotice(79, 25);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0], "Please make this terminal at least 80 x 24 (now 79 x 25), or press Esc or");
  EXPECT_EQ(wide[1], "Ctrl+C to leave.");
}

// A screen of text rows; '.' rows are blank in the row's background, 'x' rows hold text, 'm'
// rows are blanks in two backgrounds.
Screen Rows(const std::string& kinds, int cursor_row) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    const char kind = kinds[row - 1];
    for (int column = 1; column <= kScreenColumns; ++column) {
      std::uint8_t attr = 0x17;
      if (kind == 'm' && column > 40) attr = 0x70;
      screen.PutCell(row, column, kind == 'x' && column == 5 ? 'x' : ' ', attr);
    }
  }
  screen.MoveCursor(cursor_row, 1);
  return screen;
}

TEST(ScreenFit, RowLeftOutAtTwentyFourRows) {
  // Rows 1..25 as characters.
  const std::string full(25, 'x');
  struct Case {
    const char* what;
    std::string rows;
    int cursor;
    int previous;
    int hidden;
  };
  const Case cases[] = {
      {"the lowest blank row", "xxxx....xxxxxxxxxxxxxx.xx", 1, 0, 23},
      {"the last row when blank", "xxxxxxxxxxxxxxxxxxxxxxx..", 1, 0, 25},
      {"not the cursor's row", "xxxxxxxxxxxxxxxxxxxxxxx.x", 24, 0, 1},
      {"the one before, while blank", "xxxx....xxxxxxxxxxxxxx.xx", 1, 5, 5},
      {"the one before, now written on", "xxxxx...xxxxxxxxxxxxxx.xx", 1, 5, 23},
      {"the one before, now with the cursor", "xxxx....xxxxxxxxxxxxxx.xx", 5, 5, 23},
      {"blanks in two backgrounds show something", "xxxxxxxxxxxxxxxxxxxxxxxxm", 1, 0, 25},
      {"nothing blank, cursor at the top: the bottom row", full, 1, 0, 25},
      {"nothing blank, cursor at the bottom: the top row", full, 25, 0, 1},
      {"nothing blank, cursor low: the top row", full, 14, 0, 1},
      {"nothing blank, cursor in the middle: the bottom row", full, 13, 0, 25},
      {"nothing blank, cursor high: the bottom row", full, 12, 0, 25},
  };
  for (const Case& c : cases) {
    const Screen screen = Rows(c.rows, c.cursor);
    EXPECT_EQ(ChooseHiddenRow(screen, c.previous), c.hidden) << c.what;
  }
}

TEST(ScreenFit, GraphicsRowsShowNothingWithoutPixelsOrText) {
  Screen screen;
  screen.SetMode(2);  // cells of 8 x 8
  EXPECT_TRUE(RowShowsNothing(screen, 3));
  screen.Pixels().Set(639, 23, 1);  // row 3's last pixel
  EXPECT_FALSE(RowShowsNothing(screen, 3));
  EXPECT_TRUE(RowShowsNothing(screen, 4));
  screen.MoveCursor(4, 70);
  screen.Write("a", false);
  EXPECT_FALSE(RowShowsNothing(screen, 4));
  for (int x = 0; x < 640; ++x) {
    for (int y = 40; y < 48; ++y) screen.Pixels().Set(x, y, 1);  // row 6 all lit
  }
  EXPECT_TRUE(RowShowsNothing(screen, 6)) << "one colour all over";
}

// The program's own screens, one after the other: the row left out shows nothing and never
// holds the cursor; once chosen it stays while it can (so the picture does not jump), and each
// screen on its own gets its lowest blank row.
TEST(ScreenFit, TheProgramsScreensAtTwentyFourRows) {
  test::TempDir dir;
  dir.Write("lvcfg.ini", "data/\r\n2\r\n7,0,0,7\r\n");
  dir.Write("LVMENU.INI", "");
  std::filesystem::create_directory(dir.PathOf("data"));
  const test::RunResult run = test::RunLvsimu(
      dir.path(),
      "{Enter}{snap menu}a1{Enter}{snap pdf}{Enter}{snap parameters}10,2.2{Enter}40{Enter}"
      "big{Enter}{snap done}{Enter}e{snap select}{Enter}{snap listing}{Enter}{snap listing2}"
      "{Enter}{snap listed}{Enter}b{Enter}{snap interval}q{Enter}c{Enter}{snap coin}q{Enter}"
      "d{Enter}{snap pdf2}{Enter}{snap central}q{Enter}{snap menu2}{Esc}");
  struct Case {
    const char* screen;
    int alone;  // the row left out when the screen comes first
  };
  const Case cases[] = {
      {"menu", 24},    {"pdf", 25},      {"parameters", 25}, {"done", 25},     {"select", 25},
      {"listing", 25}, {"listing2", 25}, {"listed", 25},     {"interval", 24}, {"coin", 24},
      {"pdf2", 25},    {"central", 24},  {"menu2", 24},
  };
  int previous = 0;
  for (const Case& c : cases) {
    const Screen screen = test::ScreenOf(run.Snap(c.screen));
    EXPECT_EQ(ChooseHiddenRow(screen, 0), c.alone) << c.screen;
    const int chosen = ChooseHiddenRow(screen, previous);
    EXPECT_TRUE(RowShowsNothing(screen, chosen)) << c.screen;
    EXPECT_NE(chosen, screen.CursorRow()) << c.screen;
    // Row 24 shows nothing on every one of them: chosen at the menu, it stays.
    EXPECT_EQ(chosen, 24) << c.screen << " after row " << previous;
    previous = chosen;
  }
}

}  // namespace
}  // namespace lv::terminal
