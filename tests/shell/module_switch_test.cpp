// Module switching: the announcement, the pass.zed hand-over, the start of the module program
// and the swap-disk prompt after a failed start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db/dbf_format.h"
#include "shell/lvsimu.h"
#include "tests/support/driver.h"
#include "tests/support/text.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

// A module name that is neither in the test folder nor on PATH.
const std::string kMissing = "LVNOSUCHMODULE";
// 47 characters long, so the cursor waits for the answer in column 48.
const std::string kPrompt = "Please choose (C)ancel request or (T)ry again :";

// The added owner permissions include the execute bit; without it the start fails, as
// FileThatCannotBeStartedFailsLikeAMissingOne shows.
void WriteProgram(const TempDir& dir, const std::string& name) {
  dir.Write(name, "#!/bin/sh\nexit 0\n");
  fs::permissions(dir.PathOf(name), fs::perms::owner_all, fs::perm_options::add);
}

// Whole lines are compared, so "exec LVSTAT" does not count a longer line that merely begins that
// way.
int CountEvents(const std::vector<std::string>& events, const std::string& line) {
  int count = 0;
  for (const std::string& event : events) count += event == line ? 1 : 0;
  return count;
}

// LVSIMU's module switch driven directly, with a database open or not.
struct Switch {
  Switch(const TempDir& dir, const std::string& keys, bool database_open)
      : rig(keys, dir.path()), simu(rig.machine) {
    if (database_open) {
      // Chosen followed by Opened with empty lists is enough for the program to regard a database
      // as open. No TEST.dbf exists in the folder; the hand-over needs just the name.
      simu.CurrentDatabase.Chosen("TEST.dbf");
      simu.CurrentDatabase.Opened({}, {});
    }
  }

  // True when SwitchModule came back (the user cancelled).
  bool Run(const std::string& module) {
    // The result is that of Rig::Run: false when the body did not return, which here means that
    // the module program was started.
    return rig.Run([&] { simu.SwitchModule(module); });
  }
  const std::vector<std::string>& Events() const { return rig.front.Events(); }
  const Snapshot& Snap(const std::string& name) const { return rig.Snap(name); }

  // The order of these two members matters: simu is built on rig.machine, so rig has to be
  // constructed first and destroyed last.
  Rig rig;
  shell::LvSimu simu;
};

TEST(ModuleSwitch, StartsModuleFoundInCurrentFolderRegardlessOfCase) {
  TempDir dir;
  WriteProgram(dir, "lvstat");
  Switch sw(dir, "", false);
  EXPECT_FALSE(sw.Run("LVSTAT"));
  // The event carries the name that was asked for, LVSTAT, although the file found is called
  // lvstat.
  EXPECT_NE(std::find(sw.Events().begin(), sw.Events().end(), "exec LVSTAT"), sw.Events().end());
  EXPECT_EQ(CountEvents(sw.Events(), "tune o1a16"), 0);
  EXPECT_EQ(sw.rig.Snap().Text(1), Padded("Swapping to LVSTAT module..."));
  EXPECT_FALSE(dir.Exists("pass.zed"));
}

TEST(ModuleSwitch, FileThatCannotBeStartedFailsLikeAMissingOne) {
  TempDir dir;
  dir.Write("lvdata", "not a program\n");  // there, but not executable
  // A failed start leads to the swap-disk prompt, and the single Enter is an empty answer, which
  // cancels it. SwitchModule then returns, hence the true below.
  Switch sw(dir, "{Enter}", false);
  EXPECT_TRUE(sw.Run("LVDATA"));
  EXPECT_EQ(CountEvents(sw.Events(), "tune o1a16"), 1);
  EXPECT_EQ(CountEvents(sw.Events(), "exec LVDATA"), 0);
}

struct HandOverCase {
  std::string name;
  bool database_open;
  bool old_file;         // a pass.zed from an earlier hand-over is there
  bool module_exists;    // the start succeeds
  std::string expected;  // pass.zed afterwards ("" when there is none)
};

// With this operator a failing case is printed by its name; googletest would otherwise dump the
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const HandOverCase& c) { return out << c.name; }

class HandOver : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, WritesPassZedOnlyWithDatabaseOpen) {
  const HandOverCase& c = GetParam();
  TempDir dir;
  WriteProgram(dir, "LvStat");
  if (c.old_file) dir.Write("pass.zed", "OLD.dbf\r\n");
  // The Enter is used just by the cases whose start fails, to cancel the prompt; a successful
  // start leaves it unread.
  Switch sw(dir, "{Enter}", c.database_open);
  sw.Run(c.module_exists ? "LVSTAT" : kMissing);
  EXPECT_EQ(dir.Exists("pass.zed") ? dir.Read("pass.zed") : "", c.expected);
}

// With a database open the file is replaced, not extended, and a failed start does not take it
// back. With none open an earlier pass.zed stays as it was, whether the start succeeds or not. The
// lambda at the end turns the case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOver,
    testing::Values(HandOverCase{"open_new", true, false, true, "TEST.dbf\r\n"},
                    HandOverCase{"open_replaces_old", true, true, true, "TEST.dbf\r\n"},
                    HandOverCase{"open_start_fails", true, false, false, "TEST.dbf\r\n"},
                    HandOverCase{"closed_none", false, false, true, ""},
                    HandOverCase{"closed_old_untouched", false, true, true, "OLD.dbf\r\n"},
                    HandOverCase{"closed_old_start_fails", false, true, false, "OLD.dbf\r\n"}),
    [](const auto& test_info) { return test_info.param.name; });

TEST(ModuleSwitch, FailedStartShowsSwapDiskPromptAndRetriesOnT) {
  TempDir dir;
  // The first prompt is answered with t, which starts a second attempt; that fails as well, and
  // the empty answer cancels. Both snapshots are taken while a prompt waits for its answer.
  Switch sw(dir, "{snap first}t{Enter}{snap second}{Enter}", true);
  EXPECT_TRUE(sw.Run(kMissing));

  // The same rows are expected after the retry as after the first failure: the screen is cleared
  // for a new attempt, so the second announcement is on row 1 again and not below the first
  // prompt.
  for (const std::string name : {"first", "second"}) {
    const Snapshot& s = sw.Snap(name);
    EXPECT_EQ(s.Text(1), Padded("Swapping to " + kMissing + " module...")) << name;
    EXPECT_EQ(s.Text(2), Padded("")) << name;
    EXPECT_EQ(s.Text(3),
              Padded("The program requested may not be on disk. You may SWAP DISKS now."))
        << name;
    EXPECT_EQ(s.Text(4), Padded("")) << name;
    EXPECT_EQ(s.Text(5), Padded(kPrompt)) << name;
    EXPECT_EQ(s.Text(6), Padded("")) << name;
    EXPECT_EQ(s.cursor_row, 5) << name;
    EXPECT_EQ(s.cursor_column, 48) << name;
  }
  // One low tone per failed attempt, no error report, and the hand-over written each time.
  EXPECT_EQ(CountEvents(sw.Events(), "tune o1a16"), 2);
  // Two attempts with the database open still leave one line, because the second hand-over
  // overwrites the first.
  EXPECT_EQ(dir.Read("pass.zed"), "TEST.dbf\r\n");
}

struct AnswerCase {
  std::string answer;
  bool retries;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) {
  return out << "answer \"" << c.answer << "\"";
}

class SwapDiskAnswer : public testing::TestWithParam<AnswerCase> {};

// Tones and unread keys together tell a retry from a cancel. "Try" takes its three letters and the
// first Enter, fails a second time and uses the last Enter to cancel: 2 tones, 0 keys left. For "
// t" the first character is a blank, so it cancels: 1 tone, 1 key left.
TEST_P(SwapDiskAnswer, OnlyTheFirstCharacterCounts) {
  const AnswerCase& c = GetParam();
  TempDir dir;
  // A retry fails again and is then cancelled with an empty answer.
  Switch sw(dir, c.answer + "{Enter}{Enter}", false);
  EXPECT_TRUE(sw.Run(kMissing));
  EXPECT_EQ(CountEvents(sw.Events(), "tune o1a16"), c.retries ? 2 : 1);
  // A cancel leaves the script's last Enter unread when there was no retry.
  EXPECT_EQ(sw.rig.front.KeysLeft(), c.retries ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, SwapDiskAnswer,
                         testing::Values(AnswerCase{"", false}, AnswerCase{"c", false},
                                         AnswerCase{"C", false}, AnswerCase{"x", false},
                                         AnswerCase{" t", false}, AnswerCase{"t", true},
                                         AnswerCase{"T", true}, AnswerCase{"Try", true},
                                         AnswerCase{"tc", true}));

TEST(ModuleSwitch, FailingHandOverIsReportedAndTheStartStillAttempted) {
  TempDir dir;
  WriteProgram(dir, "lvstat");
  // A folder of that name makes creating the file fail even for root, which a permission bit would
  // not.
  fs::create_directory(dir.PathOf("pass.zed"));  // cannot be created as a file
  Switch sw(dir, "", true);
  // Declared before the handler scope because the lambda refers to it; locals are destroyed in
  // reverse order, so the list outlives the handler.
  std::vector<RuntimeError> reported;
  HandlerScope report(sw.rig.machine.handlers(),
                      [&](const RuntimeError& error) { reported.push_back(error); });
  // False means the module was started in spite of the failed hand-over, and the empty key script
  // shows that no prompt had to be answered on the way.
  EXPECT_FALSE(sw.Run("LVSTAT"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].reference, 1403);
  EXPECT_EQ(CountEvents(sw.Events(), "exec LVSTAT"), 1);
}

TEST(ModuleSwitch, FailedStartIsNotReportedAsAnError) {
  TempDir dir;
  Switch sw(dir, "{Enter}", false);
  std::vector<RuntimeError> reported;
  HandlerScope report(sw.rig.machine.handlers(),
                      [&](const RuntimeError& error) { reported.push_back(error); });
  EXPECT_TRUE(sw.Run(kMissing));
  // The handler is in place during the whole switch and hears nothing: a failed start shows itself
  // by the tone and the prompt alone.
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(CountEvents(sw.Events(), "tune o1a16"), 1);
}

// Through the menu: a module entry is chosen with its digit.
struct MenuFolder {
  explicit MenuFolder(const std::string& modules) {
    // An empty path, screen mode 2, then the four colours: 15 on 1 for the screen (0x1f) and 0 on
    // 7 for the window (0x70).
    dir.Write("lvcfg.ini", "\r\n2\r\n15,1,0,7\r\n");
    dir.Write("LVMENU.INI", modules);
  }
  TempDir dir;
};

TEST(ModuleSwitchFromMenu, CancelReturnsToTheMenu) {
  MenuFolder folder(kMissing + ",\"Not on this disk\"\r\n");
  const RunResult run = RunLvsimu(folder.dir.path(), "1{snap prompt}c{Enter}{snap menu}{Esc}");
  const Snapshot& prompt = run.Snap("prompt");
  EXPECT_EQ(prompt.Text(1), Padded("Swapping to " + kMissing + " module..."));
  EXPECT_EQ(prompt.Text(5), Padded(kPrompt));
  // Cleared in the menu's screen colours.
  EXPECT_EQ(prompt.At(1, 1).attr, 0x1f);
  // The last cell of the screen is checked too, so the clearing has to reach the corner and not
  // just the rows with text.
  EXPECT_EQ(prompt.At(25, 80).attr, 0x1f);
  EXPECT_EQ(run.Snap("menu").TextAt(1, 1, 34), "Choose menu option with arrow keys");
  EXPECT_EQ(CountEvents(run.events, "tune o1a16"), 1);
  EXPECT_TRUE(run.EventsStartingWith("exec ").empty());
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(folder.dir.Exists("pass.zed"));
}

TEST(ModuleSwitchFromMenu, StartReplacesTheProgram) {
  MenuFolder folder("LVSTAT,\"Statistics\"\r\n");
  WriteProgram(folder.dir, "lvstat");
  folder.dir.Write("pass.zed", "OLD.dbf\r\n");
  const RunResult run = RunLvsimu(folder.dir.path(), "1");
  EXPECT_EQ(run.Last().Text(1), Padded("Swapping to LVSTAT module..."));
  // Keeps size() - 2 from wrapping around when there are fewer than two events.
  ASSERT_GE(run.events.size(), 2u);
  // Under the test driver a start is recorded as an event and the run still ends with its own exit
  // line, so the exec is the last but one.
  EXPECT_EQ(run.events[run.events.size() - 2], "exec LVSTAT");
  EXPECT_EQ(run.events.back(), "exit 0");
  EXPECT_EQ(run.status, 0);
  // No database was opened in this run, so the earlier hand-over must come through unchanged.
  EXPECT_EQ(folder.dir.Read("pass.zed"), "OLD.dbf\r\n");
}

// A one-field database of one record, written with the format code.
void WriteDatabase(const TempDir& dir, const std::string& name) {
  // A rig without keys, used just for its machine's file access. Everything is closed at the end,
  // before the program under test opens the database.
  Rig writer("", dir.path());
  writer.machine.OpenBlockFile(1, name);
  const db::FieldTable fields = {{.Name = "X", .Type = "N", .Width = 8, .Decimals = 2}};
  const db::DatabaseInfo info =
      db::WriteDatabaseHeader(writer.machine.Blocks(1), fields, 1, TestDate());
  // Nine characters: a blank for the deletion mark that starts a dBASE record, then the value
  // right-aligned in the field's width of 8.
  db::WriteRecordText(writer.machine.Blocks(1), info, 1, "     1.50");
  writer.machine.CloseAll();
}

TEST(ModuleSwitchFromMenu, HandsOverTheDatabaseOpenedByTheListing) {
  MenuFolder folder("LVSTAT,\"Statistics\"\r\n");
  WriteProgram(folder.dir, "lvstat");
  WriteDatabase(folder.dir, "t.dbf");
  // The listing is given the name "t" and opens t.dbf, which stays open on the return to the menu.
  // The digit then starts the module, and the same name goes into pass.zed.
  const RunResult run = RunLvsimu(folder.dir.path(), "et{Enter}{Enter}{snap menu}1");
  EXPECT_EQ(run.Snap("menu").TextAt(25, 1, 32), "Database currently open is:t.dbf");
  EXPECT_TRUE(run.HasEvent("exec LVSTAT"));
  EXPECT_EQ(folder.dir.Read("pass.zed"), "t.dbf\r\n");
}

}  // namespace
}  // namespace lv::test
