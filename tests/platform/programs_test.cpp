/*
 * Checks the free FindProgram directly on a PosixFileSystem, with no list of folders passed, and
 * the joining of program arguments into one text. A name is looked up in the given folder without
 * regard to case, then on the search path in its exact case, unless it contains a slash and so is
 * a path already. Temporary folders hold small scripts whose mode bits make them programs or plain
 * files.
 */
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/driver.h"

namespace lv {
namespace {

using test::TempDir;

// Any parent folder in the name must exist before the call, as the test with "bin/run" arranges
// with mkdir.
void WriteProgram(const TempDir& dir, const std::string& name, bool executable) {
  dir.Write(name, "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(dir.PathOf(name).c_str(), executable ? 0755 : 0644), 0);
}

TEST(FindProgram, CurrentFolderRegardlessOfCase) {
  TempDir dir;
  WriteProgram(dir, "LvStat", true);
  WriteProgram(dir, "LVPLOT", false);
  PosixFileSystem fs;
  EXPECT_EQ(FindProgram(fs, dir.path(), "LVSTAT"), dir.PathOf("LvStat"));
  EXPECT_EQ(FindProgram(fs, dir.path(), "lvstat"), dir.PathOf("LvStat"));
  EXPECT_EQ(FindProgram(fs, dir.path(), "LVPLOT"), std::nullopt);  // not executable
  // The name has to be one that no folder on the machine's PATH holds, because the search goes on
  // there after the given folder.
  EXPECT_EQ(FindProgram(fs, dir.path(), "NOSUCHPROGRAM_LV"), std::nullopt);
  EXPECT_EQ(FindProgram(fs, dir.path(), ""), std::nullopt);
}

TEST(FindProgram, ExactCaseWins) {
  TempDir dir;
  WriteProgram(dir, "Tool", true);
  WriteProgram(dir, "TOOL", true);
  PosixFileSystem fs;
  EXPECT_EQ(FindProgram(fs, dir.path(), "Tool"), dir.PathOf("Tool"));
  EXPECT_EQ(FindProgram(fs, dir.path(), "TOOL"), dir.PathOf("TOOL"));
}

TEST(FindProgram, SearchesPathAfterTheCurrentFolder) {
  TempDir dir;
  PosixFileSystem fs;
  // With the list of folders left out, sh is still found, though the given folder is empty. Once a
  // file of that name is written there, the same call returns that one instead.
  const auto sh = FindProgram(fs, dir.path(), "sh");
  ASSERT_TRUE(sh.has_value());
  EXPECT_EQ(sh->substr(sh->size() - 3), "/sh");
  EXPECT_EQ(FindProgram(fs, dir.path(), "SH"), std::nullopt);  // on PATH the case counts
  WriteProgram(dir, "sh", true);
  EXPECT_EQ(FindProgram(fs, dir.path(), "sh"), dir.PathOf("sh"));
}

TEST(FindProgram, NamesWithASlashArePaths) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.PathOf("bin").c_str(), 0755), 0);
  WriteProgram(dir, "bin/run", true);
  WriteProgram(dir, "bin/text", false);
  PosixFileSystem fs;
  EXPECT_EQ(FindProgram(fs, dir.path(), "bin/run"), dir.PathOf("bin/run"));
  EXPECT_EQ(FindProgram(fs, "/", dir.PathOf("bin/run")), dir.PathOf("bin/run"));
  // The ignoring of case holds for bare names in the given folder, not for names with a slash.
  EXPECT_EQ(FindProgram(fs, dir.path(), "bin/RUN"), std::nullopt);
  EXPECT_EQ(FindProgram(fs, dir.path(), "bin/text"), std::nullopt);
  EXPECT_EQ(FindProgram(fs, dir.path(), "bin"), std::nullopt);  // a folder is no program
  EXPECT_EQ(FindProgram(fs, dir.path(), "./bin"), std::nullopt);
}

TEST(CommandTail, WordsJoinedByOneBlank) {
  const char* const argv[] = {"LVDEMO", "/0", "two words", "x"};
  EXPECT_EQ(CommandTail(4, argv), "/0 two words x");
  EXPECT_EQ(CommandTail(2, argv), "/0");
  // A count of 1 means the program name alone, which gives an empty text.
  EXPECT_EQ(CommandTail(1, argv), "");
}

}  // namespace
}  // namespace lv
