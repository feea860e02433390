/*
 * Checks how a program name typed by a user becomes the path of a file to run. The cases through
 * PosixHost give a current folder and leave the further folders to the host, while those through
 * the free FindProgram pass the folders as a list, so that the test sets their order. WriteProgram
 * fills temporary folders with the candidates. The last two cases check the helpers that split a
 * search path and join arguments into a command tail.
 */
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/hosts/posix/posix_files.h"
#include "platform/hosts/posix/posix_host.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

using test::TempDir;

// The content is the same script either way, so only the mode tells a program (0755) from a plain
// file (0644). A failed ASSERT_EQ leaves this helper only, not the test that called it.
void WriteProgram(const TempDir& dir, const std::string& name, bool executable) {
  dir.Write(name, "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(dir.PathOf(name).c_str(), executable ? 0755 : 0644), 0);
}

TEST(FindProgram, CurrentFolderRegardlessOfCase) {
  TempDir dir;
  WriteProgram(dir, "LvStat", true);
  WriteProgram(dir, "LVPLOT", false);
  PosixHost host;
  // The result carries the name as it is on the disk, not as it was asked for.
  EXPECT_EQ(host.FindProgram(dir.path(), "LVSTAT"), dir.PathOf("LvStat"));
  EXPECT_EQ(host.FindProgram(dir.path(), "lvstat"), dir.PathOf("LvStat"));
  EXPECT_EQ(host.FindProgram(dir.path(), "LVPLOT"), std::nullopt);  // not executable
  EXPECT_EQ(host.FindProgram(dir.path(), "NOSUCHPROGRAM_LV"), std::nullopt);
  EXPECT_EQ(host.FindProgram(dir.path(), ""), std::nullopt);
}

TEST(FindProgram, ExactCaseWins) {
  TempDir dir;
  // Two files only where the file system tells case apart; elsewhere the second write would land
  // on the first.
  WriteProgram(dir, "Tool", true);
  WriteProgram(dir, "TOOL", true);
  PosixHost host;
  EXPECT_EQ(host.FindProgram(dir.path(), "Tool"), dir.PathOf("Tool"));
  EXPECT_EQ(host.FindProgram(dir.path(), "TOOL"), dir.PathOf("TOOL"));
}

TEST(FindProgram, SearchesPathAfterTheCurrentFolder) {
  TempDir dir;
  PosixHost host;
  const auto sh = host.FindProgram(dir.path(), "sh");
  ASSERT_TRUE(sh.has_value());
  // Only the ending is compared, since the folder that holds sh differs between machines.
  EXPECT_EQ(sh->substr(sh->size() - 3), "/sh");
  EXPECT_EQ(host.FindProgram(dir.path(), "SH"), sh);  // a DOS name finds it in any case
  WriteProgram(dir, "sh", true);
  EXPECT_EQ(host.FindProgram(dir.path(), "sh"), dir.PathOf("sh"));
}

TEST(FindProgram, NamesWithASlashArePaths) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("bin").c_str(), 0755), 0);
  WriteProgram(dir, "bin/run", true);
  WriteProgram(dir, "bin/text", false);
  PosixHost host;
  EXPECT_EQ(host.FindProgram(dir.path(), "bin/run"), dir.PathOf("bin/run"));
  // An absolute name is taken as it is, whatever the current folder.
  EXPECT_EQ(host.FindProgram("/", dir.PathOf("bin/run")), dir.PathOf("bin/run"));
  // Case is ignored for bare names only; with a slash the name must match exactly.
  EXPECT_EQ(host.FindProgram(dir.path(), "bin/RUN"), std::nullopt);
  EXPECT_EQ(host.FindProgram(dir.path(), "bin/text"), std::nullopt);
  // The folder's mode is 0755, so the execute bit alone would let it through. The bare name and
  // "./bin" cover both ways of looking up.
  EXPECT_EQ(host.FindProgram(dir.path(), "bin"), std::nullopt);  // a folder is no program
  EXPECT_EQ(host.FindProgram(dir.path(), "./bin"), std::nullopt);
}

TEST(FindProgram, TheSearchPathInItsOrder) {
  TempDir first, second;
  WriteProgram(first, "tool", true);
  WriteProgram(second, "tool", true);
  WriteProgram(second, "other", true);
  // Stays empty, so that what is found below can come only from the listed folders.
  TempDir here;
  PosixFileSystem fs;
  EXPECT_EQ(FindProgram(fs, here.path(), "tool", {first.path(), second.path()}),
            first.PathOf("tool"));
  EXPECT_EQ(FindProgram(fs, here.path(), "other", {first.path(), second.path()}),
            second.PathOf("other"));
  // A folder that does not exist is passed over, and the search goes on.
  EXPECT_EQ(FindProgram(fs, here.path(), "tool", {"/no/such/folder", second.path()}),
            second.PathOf("tool"));
  EXPECT_EQ(FindProgram(fs, here.path(), "tool", {}), std::nullopt);
}

TEST(FindProgram, TheSearchPathByDosName) {
  TempDir first, second, here;
  WriteProgram(first, "lvdemo", true);
  WriteProgram(second, "LVDEMO", true);
  WriteProgram(second, "Lvdemo", true);
  WriteProgram(second, "lvplot", false);
  PosixFileSystem fs;
  // The fourth case has no exact match: LVDEMO comes before Lvdemo because 'V' (0x56) is below 'v'
  // (0x76).
  const struct {
    std::string name;
    std::vector<std::string> path;
    std::optional<std::string> found;
  } cases[] = {
      {"LVDEMO", {first.path()}, first.PathOf("lvdemo")},
      {"LvDemo", {first.path(), second.path()}, first.PathOf("lvdemo")},   // the first folder
      {"LVDEMO", {second.path(), first.path()}, second.PathOf("LVDEMO")},  // the exact name
      {"lvDEMO", {second.path()}, second.PathOf("LVDEMO")},  // else the lowest in byte order
      {"LVPLOT", {second.path()}, std::nullopt},             // not executable
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindProgram(fs, here.path(), c.name, c.path), c.found) << c.name;
  }
}

TEST(SplitSearchPath, FoldersInOrderWithoutEmptyOnes) {
  EXPECT_EQ(SplitSearchPath("/a:/b/c"), (std::vector<std::string>{"/a", "/b/c"}));
  // Leading, doubled and trailing colons each make an empty piece, which is dropped.
  EXPECT_EQ(SplitSearchPath(":/a::/b:"), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(SplitSearchPath(""), std::vector<std::string>{});
}

TEST(CommandTail, WordsJoinedByOneBlank) {
  // The count includes the program's name, which is left out of the tail: 4 gives three words, 1
  // gives none. The blank inside "two words" can't be told from a joining one afterwards.
  const char* const argv[] = {"LVDEMO", "/0", "two words", "x"};
  EXPECT_EQ(CommandTail(4, argv), "/0 two words x");
  EXPECT_EQ(CommandTail(2, argv), "/0");
  EXPECT_EQ(CommandTail(1, argv), "");
}

}  // namespace
}  // namespace lv
