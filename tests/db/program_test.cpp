// The database activities in the running program, reached from the main menu: generation,
// then the listing of what was generated, the status row naming the open database, and a file
// that cannot be written reported once by the program's error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/driver.h"
#include "tests/support/text.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

struct ProgramFolder {
  explicit ProgramFolder(const std::string& data_path) {
    dir.Write("lvcfg.ini", data_path + "\r\n2\r\n7,0,0,7\r\n");
    dir.Write("LVMENU.INI", "");
  }
  TempDir dir;
};

// Follows one name through the program: typed as test, written as TEST.dbf, offered with its data
// path as the next selection's default, and shown in the status row once opened.
TEST(DatabasesInTheProgram, GenerateThenListTheOfferedName) {
  ProgramFolder folder("data/");
  fs::create_directory(folder.dir.PathOf("data"));
  const RunResult run = RunLvsimu(
      folder.dir.path(),
      "{Enter}a2{Enter}{Enter}10,2.2{Enter}e3{Enter}test{Enter}{snap done}{Enter}{snap menu1}"
      "e{snap select}{Enter}{snap list}{Enter}{snap menu2}{Esc}");
  EXPECT_NE(run.Snap("done").Text(13).find("Database contains 3 records."), std::string::npos);
  // Generation only names the database, so the status row still reports none open. A search from
  // position 0 that returns 0 means the row starts with the text.
  EXPECT_EQ(run.Snap("menu1").Text(25).rfind("No database currently open", 0), 0u);
  const Snapshot& select = run.Snap("select");
  EXPECT_EQ(select.Text(3), Padded("Database files data/*.DBF"));
  EXPECT_EQ(select.Text(5), Padded("TEST.dbf"));
  // The bare Enter that follows accepts this default, so the listing depends on the name kept from
  // generation.
  EXPECT_EQ(select.Text(8), Padded("Enter database to use (.DBF):(data/TEST):"));
  const Snapshot& list = run.Snap("list");
  EXPECT_EQ(list.Text(1), Padded("RECNO  FIELD1     FIELD2"));
  // Three records fill rows 3 to 5, which puts the prompt in row 6.
  EXPECT_EQ(list.Text(6), Padded("Press Enter"));
  EXPECT_EQ(run.Snap("menu2").Text(25).rfind("Database currently open is:data/TEST.dbf", 0), 0u);
  EXPECT_TRUE(folder.dir.Exists("data/TEST.dbf"));
}

TEST(DatabasesInTheProgram, FileThatCannotBeCreatedIsReportedOnceThenTheMenu) {
  // This folder is deliberately not created, so opening the output file fails.
  ProgramFolder folder("nosuchdir/");
  const RunResult run = RunLvsimu(
      folder.dir.path(), "{Enter}a1{Enter}e5{Enter}bad{Enter}{snap report}{Enter}{snap menu}{Esc}");
  const Snapshot& report = run.Snap("report");
  EXPECT_NE(report.Text(13).find("Error found #"), std::string::npos) << report.Text(13);
  EXPECT_NE(report.Text(13).find("Reference: 4500"), std::string::npos) << report.Text(13);
  const Snapshot& menu = run.Snap("menu");
  EXPECT_EQ(menu.Text(1).rfind("Choose menu option", 0), 0u);
  // One Enter must dismiss the report and reach the menu; a second report of the same failure
  // would show up in this snapshot.
  EXPECT_EQ(menu.Text(13).find("Error found"), std::string::npos);
  EXPECT_EQ(menu.Text(25).rfind("No database currently open", 0), 0u);
}

}  // namespace
}  // namespace lv::test
