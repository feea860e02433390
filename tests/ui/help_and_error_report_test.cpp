// The help key's command line and the general error report, on a program object driven
// directly.
#include <gtest/gtest.h>

#include <string>

#include "shell/lvsimu.h"
#include "tests/support/driver.h"
#include "tests/ui/ui_test_helpers.h"

namespace lv::test {
namespace {

// Runs ShowHelp and ErrorReport on an LvSimu built directly on a rig's machine, with a key script
// standing in for the keyboard. The help test compares the logged viewer command with the screen
// colours. In the error tests Reporting installs ErrorReport as the handler, so a RuntimeError
// thrown inside Machine::Step opens the report window, which waits for a key. Step then returns
// false and the following step can run. Snapshots named in the script show the window while it is
// open, and a later Snap() shows what it left behind.
struct HelpCase {
  ui::ColourPair screen;
  std::string command;
};

TEST(ShowHelp, CommandCarriesTheScreenAttribute) {
  // The number is background * 16 + foreground: 15 on 1 gives 31 and 14 on 4 gives 78.
  const HelpCase cases[] = {
      {{15, 1}, "run ovhelp lumavero.hlp / 31"},
      {{14, 4}, "run ovhelp lumavero.hlp / 78"},
      {{7, 0}, "run ovhelp lumavero.hlp / 7"},
  };
  for (const HelpCase& c : cases) {
    Rig rig("");
    shell::LvSimu app(rig.machine);
    app.settings.Colours.ScreenPair = c.screen;
    // Dots everywhere, so that a blank row 1 afterwards can only come from clearing.
    FillScreen(rig.machine, '.', 0x1f);
    ASSERT_TRUE(rig.Run([&] { app.ShowHelp(); })) << c.command;
    EXPECT_EQ(rig.CountEvents(c.command), 1) << c.command;
    // The screen is cleared before the viewer runs.
    EXPECT_EQ(rig.Snap().Text(1), std::string(80, ' ')) << c.command;
  }
}

// A program object with ErrorReport installed as the handler, as after start-up.
struct Reporting {
  explicit Reporting(const std::string& keys) : rig(keys), app(rig.machine) {
    app.settings.Colours.ScreenPair = {15, 1};
    // Paints the screen in the pair just set; the checks for attribute 1f after a report rely on
    // it.
    app.toolkit.ResetScreen();
  }
  // The order of the members matters: app is built on rig.machine, and handler, declared last, is
  // removed before the app it calls is destroyed.
  Rig rig;
  shell::LvSimu app;
  // The handler keeps `this`, so a Reporting object has to stay where it was built.
  HandlerScope handler{rig.machine.handlers(),
                       [this](const RuntimeError& error) { app.ErrorReport(error); }};
};

TEST(ErrorReport, ShowsTheErrorAndGoesOnWithTheNextStep) {
  Reporting r("{snap report}x");
  // Starts as true, so that false can only be Step's own return value.
  bool failed_step_done = true;
  bool next_step_ran = false;
  ASSERT_TRUE(r.rig.Run([&] {
    failed_step_done = r.rig.machine.Step(2000, [] { throw RuntimeError(kFileNotFound); });
    r.rig.machine.Step(2001, [&] { next_step_ran = true; });
  }));
  EXPECT_FALSE(failed_step_done);
  EXPECT_TRUE(next_step_ran);

  const Snapshot& s = r.rig.Snap("report");
  EXPECT_EQ(s.TextAt(13, 23, 32), "Error found # 53 Reference: 2000");
  EXPECT_EQ(s.TextAt(14, 34, 11), "Press Enter");
  // Row 12 is for the title of an interrupted window; without one it stays blank over the whole
  // inner width, columns 19 to 60.
  EXPECT_EQ(s.TextAt(12, 19, 42), std::string(42, ' '));
  EXPECT_EQ(s.At(13, 23).attr, 0x70);
  // After the key the window is gone.
  const Snapshot after = r.rig.Snap();
  for (int row = 10; row <= 17; ++row) {
    EXPECT_EQ(after.Text(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(after.Attributes(row), Repeat("1f", 80)) << "row " << row;
  }
}

TEST(ErrorReport, ReferenceOfTheFailingStep) {
  Reporting r("{snap report}{Enter}");
  ASSERT_TRUE(r.rig.Run(
      [&] { r.rig.machine.Step(2310, [] { throw RuntimeError(kIllegalFunctionCall); }); }));
  const Snapshot& s = r.rig.Snap("report");
  // 31 characters: left (80 - 31 - 12) \ 2 = 18, width 41; text at 5 + 18 = 23.
  EXPECT_EQ(s.TextAt(13, 23, 31), "Error found # 5 Reference: 2310");
}

TEST(ErrorReport, TitleOfAnInterruptedWindowIsItsFirstLine) {
  Reporting r("{snap report}{Enter}");
  bool next_step_ran = false;
  ASSERT_TRUE(r.rig.Run([&] {
    r.rig.machine.Step(2002, [&] {
      ui::InputArgs args{
          .WinTitle = "Sample size", .WinPrompt = std::string(70, 'p'), .FieldWidth = 4};
      r.app.toolkit.InputWindow(args);
    });
    r.rig.machine.Step(2003, [&] { next_step_ran = true; });
  }));
  EXPECT_TRUE(next_step_ran);
  const Snapshot& s = r.rig.Snap("report");
  // 31 characters: left 18, width 41; the title at (41 - 11) / 2 + 18.
  EXPECT_EQ(s.TextAt(12, 33, 11), "Sample size");
  EXPECT_EQ(s.TextAt(13, 23, 31), "Error found # 5 Reference: 2002");
  // Taken once: a later report has no first line.
  EXPECT_EQ(r.app.toolkit.TakeInterruptedTitle(), "");
}

TEST(ErrorReport, OverlongInterruptedTitleIsCut) {
  Reporting r("{snap report}{Enter}");
  ASSERT_TRUE(r.rig.Run([&] {
    // Too long for a message window itself, so the title passed to the report is 70 characters and
    // has to be shortened before it can be shown.
    r.rig.machine.Step(2004, [&] { r.app.toolkit.MessageWindow(std::string(70, 't'), ""); });
  }));
  const Snapshot& s = r.rig.Snap("report");
  // 66 characters: left (80 - 66 - 12) \ 2 = 1, width 76.
  EXPECT_EQ(s.TextAt(12, 6, 66), std::string(66, 't'));
}

TEST(ErrorReport, ErrorWhileReportingEndsTheProgram) {
  Reporting r("{Enter}");
  // Window colours that cannot be shown make the report's own window fail.
  r.app.settings.Colours.WindowPair = ui::ColourPair{0, 9};
  // The second error, raised inside the handler, is not reported again: it leaves Step as a
  // FatalError.
  EXPECT_THROW(r.rig.machine.Step(2005, [] { throw RuntimeError(kFileNotFound); }), FatalError);
}

TEST(ErrorReport, FortyColumnModeGivesWayToTheTextMode) {
  Reporting r("{snap report}{Enter}");
  // The report's text runs from column 23 to 54 and would not fit a row of 40 columns, so the mode
  // has to change before the window is drawn.
  r.rig.machine.SetScreenMode(1);
  ASSERT_TRUE(
      r.rig.Run([&] { r.rig.machine.Step(2006, [] { throw RuntimeError(kFileNotFound); }); }));
  const Snapshot& s = r.rig.Snap("report");
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.TextAt(13, 23, 32), "Error found # 53 Reference: 2006");
}

}  // namespace
}  // namespace lv::test
