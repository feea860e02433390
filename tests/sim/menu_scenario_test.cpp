// The demonstrations as the user reaches them: from the main menu of the whole program.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver.h"

namespace lv::sim {
namespace {

TEST(MenuScenario, EachDemonstrationRunsFromItsMenuLetterAndReturns) {
  const struct {
    std::string keys;
    int row;
    int column;
    std::string text;    // on the graphics screen at the question
    std::size_t pauses;  // the activity's own pauses: "mfp32" per flip, "mfp1p1" per plot
  } cases[] = {
      {"b{Enter}{snap plot}q{Enter}{snap menu}", 1, 26, "Plot of 95% CI of 100 samples", 0},
      {"c{Enter}{snap plot}q{Enter}{snap menu}", 1, 13,
       "Relative Cumulative Frequency of Heads- Fair Coin Flip", 100},
      {"d{Enter}{Enter}{snap plot}q{Enter}{snap menu}", 1, 7, "Based on Normal Distribution", 5},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
    const test::RunResult run = test::RunLvsimu(dir.path(), c.keys);
    EXPECT_EQ(run.status, 3) << "keys " << c.keys;
    const Snapshot& plot = run.Snap("plot");
    EXPECT_EQ(plot.mode, 2) << "keys " << c.keys;
    EXPECT_EQ(plot.TextAt(c.row, c.column, static_cast<int>(c.text.size())), c.text)
        << "keys " << c.keys;
    EXPECT_EQ(run.EventsStartingWith("tune mfp").size(), c.pauses) << "keys " << c.keys;
    // Back at the menu, on the text screen.
    EXPECT_EQ(run.Snap("menu").mode, 0) << "keys " << c.keys;
  }
}

}  // namespace
}  // namespace lv::sim
