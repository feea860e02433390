// LVDEMO scenarios: the banner as the user sees it, the title option and the screen it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

constexpr std::uint8_t kBlue = 0x1f;
constexpr std::uint8_t kBox = 0x3f;
constexpr std::uint8_t kShadow = 0x07;

// The attribute each cell should have with the banner shown: box at rows 10..17, columns
// L..L+W+1; shadow in column L+W+2 on rows 11..17 and on row 18, columns L+1..L+W+2.
std::uint8_t BannerAttr(int row, int column, int left, int width) {
  const int shadow_column = left + width + 2;
  if (row >= 10 && row <= 17 && column >= left && column <= left + width + 1) return kBox;
  if (row >= 11 && row <= 17 && column == shadow_column) return kShadow;
  if (row == 18 && column >= left + 1 && column <= shadow_column) return kShadow;
  return kBlue;
}

void ExpectBannerAttributes(const Snapshot& snap, int left, int width, const std::string& what) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(snap.At(row, column).attr, BannerAttr(row, column, left, width))
          << what << ": row " << row << ", column " << column;
    }
  }
}

void ExpectAllBlueBlanks(const Snapshot& snap, const std::string& what) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(snap.At(row, column), (Cell{' ', kBlue}))
          << what << ": row " << row << ", column " << column;
    }
  }
}

TEST(LvDemo, DefaultBanner) {
  TempDir dir;
  const RunResult run = RunLvdemo(dir.path(), "{snap banner}{Enter}", "");
  const Snapshot& s = run.Snap("banner");

  const std::string rule = Repeat("─", 59);
  EXPECT_EQ(s.TextAt(10, 9, 61), "┌" + rule + "┐");
  EXPECT_EQ(s.TextAt(11, 9, 61), "│" + std::string(11, ' ') + "Orvandel Lumavero Simulations Demo" +
                                     std::string(14, ' ') + "│");
  EXPECT_EQ(s.TextAt(12, 22, 33), std::string(33, '-'));
  EXPECT_EQ(s.TextAt(13, 15, 46), "This demo illustrates the Lumavero Simulations");
  EXPECT_EQ(s.TextAt(14, 14, 49), "Module. This module is an add-on for your current");
  EXPECT_EQ(s.TextAt(15, 14, 31), "Lumavero Data Analysis program.");
  EXPECT_EQ(s.TextAt(16, 9, 61), "│" + std::string(59, ' ') + "│");
  EXPECT_EQ(s.TextAt(17, 9, 61), "└" + Repeat("─", 4) + "Press Enter" + Repeat("─", 44) + "┘");
  // Left of the box, the shadow cells and below: blanks.
  EXPECT_EQ(s.Text(9), std::string(80, ' '));
  EXPECT_EQ(s.TextAt(11, 70, 11), std::string(11, ' '));
  EXPECT_EQ(s.Text(18), std::string(80, ' '));
  EXPECT_EQ(s.TextAt(10, 1, 8), std::string(8, ' '));

  ExpectBannerAttributes(s, 9, 59, "default banner");
  EXPECT_EQ(s.cursor_row, 17);
  EXPECT_EQ(s.cursor_column, 25);
  EXPECT_EQ(s.mode, 0);
}

struct TitleCase {
  std::string tail;
  std::string title;  // what row 11 shows inside the box ("" for nothing)
  int title_column;   // where it starts
  int left;           // L
  int width;          // W
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) {
  return out << "tail \"" << c.tail << "\"";
}

class LvDemoTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(LvDemoTitle, ShowsTitleAndBox) {
  const TitleCase& c = GetParam();
  TempDir dir;
  const RunResult run = RunLvdemo(dir.path(), "{snap banner}{Enter}", c.tail);
  const Snapshot& s = run.Snap("banner");

  const int right = c.left + c.width + 1;
  EXPECT_EQ(s.TextAt(10, c.left, c.width + 2), "┌" + Repeat("─", c.width) + "┐");
  // Row 11 inside the frame: the title on blanks.
  std::string inner(static_cast<std::size_t>(c.width), ' ');
  inner.replace(static_cast<std::size_t>(c.title_column - c.left - 1), c.title.size(), c.title);
  EXPECT_EQ(s.TextAt(11, c.left, c.width + 2), "│" + inner + "│");
  // Lines 4 and 7 start in the same column, centred by line 4's length.
  const int line4_column = (c.width - 49) / 2 + c.left;
  EXPECT_EQ(s.TextAt(14, line4_column, 49), "Module. This module is an add-on for your current");
  EXPECT_EQ(s.TextAt(17, line4_column, 11), "Press Enter");
  EXPECT_EQ(s.TextAt(17, right, 1), "┘");
  ExpectBannerAttributes(s, c.left, c.width, "tail \"" + c.tail + "\"");
  EXPECT_EQ(s.cursor_row, 17);
  EXPECT_EQ(s.cursor_column, 11 + c.left + 5);

  ExpectAllBlueBlanks(run.Last(), "after Enter");
  EXPECT_TRUE(run.HasEvent("exit 0"));
}

const std::string kTitle60 = "Sixty characters: " + std::string(42, 'x');
const std::string kTitle70 = "Seventy characters, more than fit: " + std::string(35, 'y');

INSTANTIATE_TEST_SUITE_P(
    Tails, LvDemoTitle,
    testing::Values(
        TitleCase{"", "Orvandel Lumavero Simulations Demo", 21, 9, 59},
        TitleCase{"/0Hello World", "Hello World", 33, 9, 59},
        TitleCase{" \t /0Hello World", "Hello World", 33, 9, 59},
        TitleCase{"/0Hello/xyz", "Hello", 36, 9, 59},
        TitleCase{"other words /0Hello   / more", "Hello", 36, 9, 59},
        TitleCase{"/0MiXeD CaSe", "MiXeD CaSe", 33, 9, 59}, TitleCase{"/0", "", 10, 9, 59},
        TitleCase{"/0     ", "", 10, 9, 59},
        TitleCase{"no option at all", "Orvandel Lumavero Simulations Demo", 21, 9, 59},
        // "~~n" with n in 1..120 names an (empty) message; any other n keeps the text.
        TitleCase{"/0abc~~5", "", 10, 9, 59}, TitleCase{"/0abc~~120", "", 10, 9, 59},
        TitleCase{"/0abc~~ 1 2x", "", 10, 9, 59},
        TitleCase{"/0abc~~65541", "", 10, 9, 59},   // low 16 bits: 5
        TitleCase{"/0abc~~-65531", "", 10, 9, 59},  // low 16 bits: 5
        TitleCase{"/0abc~~0", "abc~~0", 35, 9, 59}, TitleCase{"/0abc~~121", "abc~~121", 34, 9, 59},
        TitleCase{"/0abc~~x", "abc~~x", 35, 9, 59}, TitleCase{"/0abc~~-5", "abc~~-5", 35, 9, 59},
        // A wide title widens the box; one too wide for the screen is cut to 66 characters.
        TitleCase{"/0" + kTitle60, kTitle60, 9, 4, 70},
        TitleCase{"/0" + kTitle70, kTitle70.substr(0, 66), 6, 1, 76}));

TEST(LvDemo, CutTitleKeepsBoxAndShadowOnScreen) {
  TempDir dir;
  const RunResult run = RunLvdemo(dir.path(), "{snap banner}{Enter}", "/0" + std::string(90, 'z'));
  const Snapshot& s = run.Snap("banner");
  EXPECT_EQ(s.TextAt(11, 1, 80),
            "│" + std::string(4, ' ') + std::string(66, 'z') + std::string(6, ' ') + "│" + "  ");
  EXPECT_EQ(s.At(11, 79).attr, kShadow);
  EXPECT_EQ(s.At(11, 80).attr, kBlue);
  ExpectAllBlueBlanks(run.Last(), "after Enter");
}

TEST(LvDemo, TypedTextAppearsAfterPressEnterAndIsBlankedByTheRestore) {
  TempDir dir;
  const RunResult run = RunLvdemo(dir.path(), "abc{snap typed}{Enter}", "");
  EXPECT_EQ(run.Snap("typed").TextAt(17, 14, 14), "Press Enterabc");
  const Snapshot& last = run.Last();
  ExpectAllBlueBlanks(last, "after Enter");
  EXPECT_EQ(last.cursor_row, 25);
  EXPECT_EQ(last.cursor_column, 1);
  EXPECT_EQ(run.status, 0);
}

TEST(LvDemo, LongInputStaysInItsRow) {
  TempDir dir;
  const RunResult run = RunLvdemo(dir.path(), std::string(100, 'q') + "{Enter}", "");
  const Snapshot& last = run.Last();
  // Nothing scrolled and no other row was touched; the typing stopped at column 80.
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row == 17) continue;
    EXPECT_EQ(last.Text(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(last.Attributes(row), Repeat("1f", 80)) << "row " << row;
  }
  // The saved columns are blue again; what was typed beyond them stays.
  EXPECT_EQ(last.TextAt(17, 1, 70), std::string(70, ' '));
  EXPECT_EQ(last.TextAt(17, 71, 9), std::string(9, 'q'));
  EXPECT_TRUE(run.HasEvent("exit 0"));
}

}  // namespace
}  // namespace lv::test
