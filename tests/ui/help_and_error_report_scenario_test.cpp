// The help key and the error report in the running program.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

struct ScenarioCase {
  std::string colours;  // line 3 of lvcfg.ini
  std::string command;
};

TEST(HelpScenario, F1AtTheMenuRunsTheViewerWithTheScreenColours) {
  const ScenarioCase cases[] = {
      {"15,1,0,7", "run ovhelp lumavero.hlp / 31"},
      {"14,4,0,7", "run ovhelp lumavero.hlp / 78"},
      {"7,0,0,7", "run ovhelp lumavero.hlp / 7"},
  };
  for (const ScenarioCase& c : cases) {
    TempDir dir;
    dir.Write("lvcfg.ini", "\r\n2\r\n" + c.colours + "\r\n");
    dir.Write("LVMENU.INI", "OTHER,\"Another module\"\r\n");
    const RunResult run = RunLvsimu(dir.path(), "{F1}{snap after}{Esc}");
    EXPECT_EQ(run.EventsStartingWith("run "), std::vector<std::string>{c.command}) << c.colours;
    // The menu is shown again afterwards.
    EXPECT_EQ(run.Snap("after").TextAt(1, 1, 6), "Choose") << c.colours;
  }
}

// A help viewer that the command processor cannot find: the program's own message says so and
// waits for a key; then the menu is back.
TEST(HelpScenario, F1WithoutTheViewerSaysItWasNotFound) {
  TempDir dir;
  dir.Write("LVMENU.INI", "OTHER,\"Another module\"\r\n");
  RunOptions options;
  options.command_status = 127;
  const RunResult run =
      RunLvsimu(dir.path(), "{F1}{snap message}{Enter}{snap after}{Esc}", options);
  const Snapshot& message = run.Snap("message");
  const std::string text = "The help viewer (ovhelp) was not found.";
  bool shown = false;
  for (int row = 10; row <= 17; ++row)
    shown = shown || message.Text(row).find(text) != std::string::npos;
  EXPECT_TRUE(shown) << message.Text(13);
  EXPECT_EQ(run.Snap("after").TextAt(1, 1, 6), "Choose");

  // A viewer that ran and failed in its own way is its own to report.
  options.command_status = 1;
  const RunResult failed = RunLvsimu(dir.path(), "{F1}{snap after}{Esc}", options);
  EXPECT_EQ(failed.Snap("after").TextAt(1, 1, 6), "Choose");
}

TEST(ErrorReportScenario, AModeTheDisplayCannotUseIsReportedStepByStep) {
  // Screen mode 3 does not exist: the confidence-interval plot fails where it switches modes,
  // and every failing step is reported once, in a window on rows 10..17.
  TempDir dir;
  dir.Write("lvcfg.ini", "\r\n3\r\n15,1,0,7\r\n");
  dir.Write("LVMENU.INI", "OTHER,\"Another module\"\r\n");
  const RunResult run = RunLvsimu(dir.path(), "B{Enter}{snap first}{Enter}{snap second}{Enter}");
  const Snapshot& first = run.Snap("first");
  const Snapshot& second = run.Snap("second");
  const std::string text = "Error found # 5 Reference:";
  EXPECT_EQ(first.TextAt(13, 23, static_cast<int>(text.size())), text) << first.Text(13);
  EXPECT_EQ(first.TextAt(14, 33, 11), "Press Enter") << first.Text(14);
  EXPECT_EQ(first.At(13, 23).attr, 0x70);
  EXPECT_EQ(first.Text(9), std::string(80, ' '));
  // After the key the program went on: the next step failed in its turn (another reference).
  EXPECT_EQ(second.TextAt(13, 23, static_cast<int>(text.size())), text) << second.Text(13);
  EXPECT_NE(second.Text(13), first.Text(13));
}

}  // namespace
}  // namespace lv::test
