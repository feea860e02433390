// Finding the help file (the current folder, beside the viewer, the share folder) and reading
// it, refusing what is no help file.
#include "help/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/hosts/posix/posix_files.h"
#include "tests/support/driver.h"
#include "tests/support/program_at.h"

namespace lv::help {
namespace {

using test::ProgramAt;
using test::TempDir;

// The three places, in the order the viewer searches them.
struct Places {
  // Temporary folders take the place of the real ones, so no test depends on the folder it is run
  // from. Each test that builds a Places starts with three empty folders.
  TempDir current;
  TempDir beside_program;
  TempDir share;
  // The order of this list is the order of the search. The tests below count on it when they
  // expect the current folder to win over the share folder.
  std::vector<std::string> Folders() const {
    return {current.path(), beside_program.path(), share.path()};
  }
};

// Gives the host path of the file found, or nothing. The file system object is made anew for each
// call, so a file written between two calls is seen by the second.
std::optional<std::string> Find(const Places& places, const std::string& name) {
  PosixFileSystem fs;
  return FindHelpFile(fs, name, places.Folders());
}

// Takes a host path, such as Find returns, and does no searching. The result carries either the
// bytes or the reason for refusing them in problem, which is empty on success.
HelpFileReading Read(const std::string& host_path) {
  PosixFileSystem fs;
  return ReadHelpFile(fs, host_path);
}

TEST(FindHelpFile, TheFirstPlaceThatHasItWins) {
  const struct {
    bool current, beside_program, share;
    int expected;  // 0 current, 1 beside the program, 2 share, -1 none
  } cases[] = {
      {true, true, true, 0},  {false, true, true, 1},    {false, false, true, 2},
      {true, false, true, 0}, {false, false, false, -1},
  };
  for (const auto& c : cases) {
    Places places;
    const TempDir* dirs[] = {&places.current, &places.beside_program, &places.share};
    const bool has[] = {c.current, c.beside_program, c.share};
    // The index i numbers the places as expected does, so dirs and has must keep the same order.
    // With {false, true, true, 1} the viewer's folder and the share folder both get the file, and
    // the path under dirs[1] must come back.
    for (int i = 0; i < 3; ++i) {
      if (has[i]) dirs[i]->Write("lumavero.hlp", "place " + std::to_string(i));
    }
    const std::optional<std::string> found = Find(places, "lumavero.hlp");
    const std::string what = "in the current folder " + std::to_string(c.current) +
                             ", beside the program " + std::to_string(c.beside_program) +
                             ", in the share folder " + std::to_string(c.share);
    if (c.expected < 0) {
      EXPECT_FALSE(found) << what;
    } else {
      ASSERT_TRUE(found) << what;
      EXPECT_EQ(*found, dirs[c.expected]->PathOf("lumavero.hlp")) << what;
    }
  }
}

TEST(FindHelpFile, NamesMatchWithoutRegardToCase) {
  Places places;
  places.share.Write("Lumavero.Hlp", "text");
  // The path that comes back carries the name as it is spelled on disk, not as it was asked for.
  // On a host that tells cases apart, the asked spelling would not open.
  EXPECT_EQ(Find(places, "LUMAVERO.HLP"), places.share.PathOf("Lumavero.Hlp"));
  EXPECT_EQ(Find(places, "lumavero.hlp"), places.share.PathOf("Lumavero.Hlp"));
}

TEST(FindHelpFile, ANameWithAFolderIsTakenAsGiven) {
  Places places;
  places.share.Write("docs/lumavero.hlp", "text");
  EXPECT_FALSE(Find(places, "docs/lumavero.hlp")) << "not searched for beside the program";
  EXPECT_FALSE(Find(places, "docs\\lumavero.hlp"));
  // The same relative name is found once it lies under the first folder. Backslashes count as
  // separators, and the folder's name is matched without regard to case as well.
  places.current.Write("docs/lumavero.hlp", "text");
  EXPECT_EQ(Find(places, "DOCS\\LUMAVERO.HLP"), places.current.PathOf("docs/lumavero.hlp"));

  const std::string absolute = places.share.PathOf("docs/lumavero.hlp");
  EXPECT_EQ(Find(places, absolute), absolute);
  EXPECT_FALSE(Find(places, "C:\\LUMAVERO.HLP")) << "a drive letter names no folder here";
  EXPECT_FALSE(Find(places, ""));
}

TEST(FindHelpFile, AFolderOfThatNameIsFoundAndRefusedWhenRead) {
  Places places;
  // The folder stands in the first place and a readable file in the last. If the search passed
  // over folders, Read would return "text" with no problem and the mistake would go unnoticed.
  std::filesystem::create_directory(places.current.PathOf("lumavero.hlp"));
  places.share.Write("lumavero.hlp", "text");
  const std::optional<std::string> found = Find(places, "lumavero.hlp");
  ASSERT_TRUE(found);
  EXPECT_EQ(Read(*found).problem, "is a folder, not a file.");
}

TEST(StandardHelpFolders, CurrentFolderProgramFolderShareFolder) {
  ProgramAt host("/opt/lv/bin/ovhelp");
  EXPECT_EQ(StandardHelpFolders(host, "/opt/lv/share/lumavero"),
            (std::vector<std::string>{".", "/opt/lv/bin", "/opt/lv/share/lumavero"}));
  // When the program's own path is unknown its folder is left out of the list, with no empty entry
  // in its place.
  ProgramAt unknown(std::nullopt);
  EXPECT_EQ(StandardHelpFolders(unknown, "/opt/lv/share/lumavero"),
            (std::vector<std::string>{".", "/opt/lv/share/lumavero"}));
}

TEST(ReadHelpFile, ReadsAPlainFileWhole) {
  TempDir dir;
  dir.Write("lumavero.hlp", "line 1\r\nline 2\r\n");
  const HelpFileReading reading = Read(dir.PathOf("lumavero.hlp"));
  EXPECT_EQ(reading.problem, "");
  // The CR LF pairs come through unchanged, because splitting into lines is left to HelpLines.
  EXPECT_EQ(reading.bytes, "line 1\r\nline 2\r\n");
}

TEST(ReadHelpFile, RefusesWhatIsNoHelpFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("folder"));
  ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {dir.PathOf("missing.hlp"), "was not found."},
      {dir.PathOf("no-folder/lumavero.hlp"), "was not found."},
      {dir.PathOf("folder"), "is a folder, not a file."},
      // A pipe with no writer would keep a plain read waiting for ever.
      {dir.PathOf("pipe"), "is a device or a pipe, not a file."},
      {"/dev/null", "is a device or a pipe, not a file."},
  };
  for (const auto& c : cases) {
    const HelpFileReading reading = Read(c.path);
    EXPECT_EQ(reading.problem, c.problem) << c.path;
    EXPECT_EQ(reading.bytes, "") << c.path;
  }
}

TEST(ReadHelpFile, AtMostOneMebibyte) {
  TempDir dir;
  dir.Write("largest.hlp", "");
  // Resizing an empty file gives it the length without writing a mebibyte. The limit is inclusive:
  // kLargestHelpFile bytes are read, one byte more is refused.
  std::filesystem::resize_file(dir.PathOf("largest.hlp"), kLargestHelpFile);
  dir.Write("larger.hlp", "");
  std::filesystem::resize_file(dir.PathOf("larger.hlp"), kLargestHelpFile + 1);

  const HelpFileReading largest = Read(dir.PathOf("largest.hlp"));
  EXPECT_EQ(largest.problem, "");
  EXPECT_EQ(largest.bytes.size(), kLargestHelpFile);
  const HelpFileReading larger = Read(dir.PathOf("larger.hlp"));
  EXPECT_EQ(larger.problem, "is too large for a help file (over 1 MiB).");
  EXPECT_EQ(larger.bytes, "");
}

TEST(ReadHelpFile, AFileThatMayNotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may read any file";
  TempDir dir;
  dir.Write("secret.hlp", "text");
  // Mode 0 takes the right to read from the owner too, so opening fails although the file exists.
  ASSERT_EQ(::chmod(dir.PathOf("secret.hlp").c_str(), 0), 0);
  EXPECT_EQ(Read(dir.PathOf("secret.hlp")).problem, "cannot be read (permission denied).");
}

TEST(ReadHelpFile, ALinkThatLeadsToItselfIsFoundAndSaysWhyItCannotBeRead) {
  Places places;
  // A relative target is resolved from the link's own folder, so this link names itself. The
  // search must stop at it and not go on to the readable copy in the share folder.
  std::filesystem::create_symlink("lumavero.hlp", places.current.PathOf("lumavero.hlp"));
  places.share.Write("lumavero.hlp", "the installed one is not the one asked for");
  const std::optional<std::string> found = Find(places, "lumavero.hlp");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, places.current.PathOf("lumavero.hlp"));
  EXPECT_EQ(Read(*found).problem, "cannot be read (too many levels of symbolic links).");
  // A link to nothing is a file that is not there.
  std::filesystem::create_symlink("nothing", places.current.PathOf("gone.hlp"));
  EXPECT_FALSE(Find(places, "gone.hlp"));
  EXPECT_EQ(Read(places.current.PathOf("gone.hlp")).problem, "was not found.");
}

}  // namespace
}  // namespace lv::help
