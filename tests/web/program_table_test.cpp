// The program table and its host, as a page without processes uses them: starting a program
// runs another program of the table in this one's place; a command line runs one on the same
// screen and comes back. Then the package's own table: the help key, the module entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_files.h"
#include "platform/machine.h"
#include "platform/program_table.h"
#include "tests/support/snapshots.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "web/package_programs.h"

namespace lv {
namespace {

using test::Padded;

TEST(ProgramTable, FindsANameInAnyCase) {
  const ProgramTable table({{"LVSIMU", {}}, {"LVDEMO", {}}});
  const struct {
    std::string name;
    const char* found;
  } cases[] = {
      {"LVDEMO", "LVDEMO"}, {"lvdemo", "LVDEMO"}, {"LvSimu", "LVSIMU"},
      {"LVDEM", nullptr},   {"LVDEMO2", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    const TableProgram* program = table.Find(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(program, nullptr) << c.name;
    } else {
      ASSERT_NE(program, nullptr) << c.name;
      EXPECT_EQ(program->name, c.found) << c.name;
    }
  }
}

// A host over the headless device and a table of small programs that say what they did.
struct TableRig {
  explicit TableRig(const std::string& keys) : front(ParseScript(keys)) {}

  int Run(const std::string& name, const std::string& tail = "") {
    TableHost host(front, std::make_shared<PosixFileSystem>(), table, {.current_dir = dir.path()},
                   [this](Machine&) { ++machines; });
    status = host.Run(name, tail, error);
    return status;
  }

  test::TempDir dir;
  HeadlessDevice front;
  std::vector<std::string> said;
  int machines = 0;
  int status = -1;
  std::string error;
  ProgramTable table{{
      {"FIRST",
       [this](Machine& machine, const std::string& tail) {
         said.push_back("first:" + tail);
         machine.WriteLine("first");
         machine.StartProgram("second");
       }},
      {"SECOND",
       [this](Machine& machine, const std::string& tail) {
         said.push_back("second:" + tail);
         machine.WriteLine("second");
         machine.EndProgram(4);
       }},
      {"MISSING",
       [this](Machine& machine, const std::string&) {
         const std::optional<RuntimeError> failed =
             machine.Attempt(1, [&] { machine.StartProgram("nothing"); });
         said.push_back(failed ? "failed:" + std::to_string(failed->code) : "started");
       }},
      {"OUTER",
       [this](Machine& machine, const std::string&) {
         machine.WriteLine("outer");
         said.push_back("status:" + std::to_string(machine.RunCommand("  Second  a  b ")));
         said.push_back("status:" + std::to_string(machine.RunCommand("first")));
         said.push_back("status:" + std::to_string(machine.RunCommand("ls -l")));
         said.push_back("status:" + std::to_string(machine.RunCommand("")));
         machine.WaitKey();
       }},
      {"FAILS", [](Machine&, const std::string&) { throw FatalError("out of memory"); }},
  }};
};

TEST(TableHost, AStartedProgramRunsInThisOnesPlaceOnAMachineOfItsOwn) {
  TableRig rig("");
  EXPECT_EQ(rig.Run("first", "x y"), 4) << "the status of the last program of the chain";
  EXPECT_EQ(rig.said, (std::vector<std::string>{"first:x y", "second:"}));
  EXPECT_EQ(rig.machines, 2);
  EXPECT_EQ(rig.error, "");
}

TEST(TableHost, AProgramNotInTheTableIsNotFound) {
  TableRig rig("");
  EXPECT_EQ(rig.Run("missing"), 0);
  EXPECT_EQ(rig.said, (std::vector<std::string>{"failed:53"}));
  try {
    rig.Run("nothing");
    ADD_FAILURE() << "a name not in the table ran";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kFileNotFound);
  }
}

TEST(TableHost, ACommandRunsAProgramOnTheSameScreenAndComesBack) {
  TableRig rig("{snap after}");
  rig.Run("outer");
  // The first word names the program (any case); the other words, joined by single blanks, are
  // its tail. A program
  // started by the command goes on in its place, and the command ends with it. A command that
  // names no program of the table fails as the command processor fails; an empty one does
  // nothing.
  EXPECT_EQ(rig.said, (std::vector<std::string>{"second:a b", "status:4", "first:", "second:",
                                                "status:4", "status:127", "status:0"}));
  // The outer program's screen is shown again after each command.
  const Snapshot& after = test::SnapshotNamed(rig.front.Snapshots(), "after");
  EXPECT_EQ(after.Text(1), Padded("outer"));
  EXPECT_EQ(after.Text(2), Padded(""));
}

TEST(TableHost, AFailureEndsTheChainWithAMessage) {
  TableRig rig("");
  EXPECT_EQ(rig.Run("fails"), 1);
  EXPECT_EQ(rig.error, "out of memory");
}

// The package's table over the sample settings files, as the page runs it.
struct PackageRig {
  explicit PackageRig(const std::string& keys) : front(ParseScript(keys)) {
    for (const char* name : {"lvcfg.ini", "LVMENU.INI"})
      dir.Write(name, test::ReadFile(std::string(LV_SOURCE_DIR) + "/run/" + name));
    dir.Write("help/lumavero.hlp",
              test::ReadFile(std::string(LV_SOURCE_DIR) + "/run/lumavero.hlp"));
    const ProgramTable table = web::PackagePrograms({dir.PathOf("help")});
    TableHost host(front, std::make_shared<PosixFileSystem>(), table, {.current_dir = dir.path()});
    std::string error;
    host.Run("LVSIMU", "", error);
  }
  const Snapshot& Snap(const std::string& name) const {
    return test::SnapshotNamed(front.Snapshots(), name);
  }

  test::TempDir dir;
  HeadlessDevice front;
};

TEST(PackagePrograms, TheHelpKeyShowsTheViewerAndComesBackToTheMenu) {
  PackageRig rig("{snap menu}{F1}{snap help}{Esc}{snap back}");
  EXPECT_NE(rig.Snap("help").Text(1).find("Help: lumavero.hlp"), std::string::npos);
  EXPECT_EQ(rig.Snap("back").Text(5), rig.Snap("menu").Text(5));
  EXPECT_EQ(rig.Snap("back").Text(25), rig.Snap("menu").Text(25));
}

TEST(PackagePrograms, AModuleEntryOfTheTableStartsItWithTheHandOverFile) {
  // A database generated and listed is the open one when the module starts.
  PackageRig rig(
      "a2{Enter}{Enter}10,2.2{Enter}e3{Enter}test{Enter}{Enter}e{Enter}{Enter}4"
      "{snap banner}");
  EXPECT_NE(rig.Snap("banner").Text(11).find("Simulations Demo"), std::string::npos)
      << rig.Snap("banner").Json();
  EXPECT_EQ(rig.dir.Read("pass.zed"), "TEST.dbf\r\n");
}

TEST(PackagePrograms, AModuleThatIsNotThereGivesTheSwapDiskPrompt) {
  PackageRig rig("1{snap prompt}");
  const Snapshot& prompt = rig.Snap("prompt");
  EXPECT_EQ(prompt.Text(1), Padded("Swapping to LVDATA module..."));
  EXPECT_EQ(prompt.Text(5), Padded("Please choose (C)ancel request or (T)ry again :"));
}

}  // namespace
}  // namespace lv
