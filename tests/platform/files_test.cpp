/*
 * Checks the file layer from the host upwards: opening, replacing and listing files, finding host
 * files by DOS names and patterns, reading and writing text, and access in 32-byte blocks. Tests
 * of host behaviour use real files in a temporary folder, while handles over memory serve where a
 * write must fail or be counted. Errors arrive as RuntimeError, which ErrorOf turns into a number
 * to compare. Text and block writers hold data back, so the tests look at the stored bytes after a
 * flush or after the writer is destroyed.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/errors.h"
#include "platform/hosts/posix/posix_files.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

using test::NamesIn;
using test::TempDir;

// The error number that `action` fails with, or 0 when it does not fail.
template <typename Action>
int ErrorOf(Action&& action) {
  // Only RuntimeError becomes a number. Any other exception passes through and fails the test.
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

// A failed ASSERT in a helper returns from the helper alone, so the calling test goes on and fails
// again where it needs the folder.
void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

Block BlockOf(std::uint8_t fill) {
  Block block;
  block.fill(fill);
  return block;
}

// A block whose bytes tell which block it is, so a misplaced block shows.
Block NumberedBlock(std::int64_t k) {
  Block block;
  for (int i = 0; i < kBlockSize; ++i) {
    // Block 1 starts at 7 and block 2 at 14, each byte one more than the last, modulo 256. Since 7
    // is odd, any 256 consecutive blocks all differ.
    block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((k * 7 + i) & 0xFF);
  }
  return block;
}

// --- PosixFileSystem -----------------------------------------------------------------------

TEST(PosixFileSystem, OpenErrors) {
  TempDir dir;
  dir.Write("here.txt", "x");
  PosixFileSystem fs;
  // Only the last part of the path is absent here, which gives a different error from an absent
  // folder on the way to it.
  EXPECT_EQ(ErrorOf([&] { fs.Open(dir.PathOf("missing.txt"), OpenMode::kRead); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { fs.Open(dir.PathOf("nofolder/a.txt"), OpenMode::kRead); }),
            kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { fs.Open(dir.PathOf("nofolder/a.txt"), OpenMode::kReplace); }),
            kPathNotFound);
  // A plain file used as a folder counts as a path that does not exist.
  EXPECT_EQ(ErrorOf([&] { fs.Open(dir.PathOf("here.txt/a.txt"), OpenMode::kReadWrite); }),
            kPathNotFound);
  // POSIX lets a folder be opened for reading, so the refusal has to come from the file system
  // class.
  EXPECT_EQ(ErrorOf([&] { fs.Open(dir.path(), OpenMode::kRead); }), kPathFileAccessError);
}

TEST(PosixFileSystem, OpeningAFifoNeverWaitsForAWriter) {
  TempDir dir;
  // A plain open of a FIFO for reading blocks until some program opens it for writing, and here
  // none ever does. The alarm's signal would end the test program instead of leaving it hanging.
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo").c_str(), 0644), 0);
  ::alarm(60);  // a guard against a hang, not a time limit of the test
  PosixFileSystem fs;
  EXPECT_NE(fs.Open(dir.PathOf("fifo"), OpenMode::kRead), nullptr);
  ::alarm(0);
  EXPECT_EQ(fs.Status(dir.PathOf("fifo")).kind, FileStatus::Kind::kOther);
}

TEST(PosixFileSystem, ModesKeepOrReplaceContent) {
  TempDir dir;
  PosixFileSystem fs;
  const std::string path = dir.PathOf("f.bin");
  // The handle is a temporary that is destroyed at the end of the statement, so the file is closed
  // before its content is read back.
  fs.Open(path, OpenMode::kReadWrite)->Write(0, "hello", 5);  // created
  EXPECT_EQ(dir.Read("f.bin"), "hello");
  fs.Open(path, OpenMode::kReadWrite)->Write(1, "A", 1);  // kept
  EXPECT_EQ(dir.Read("f.bin"), "hAllo");
  auto handle = fs.Open(path, OpenMode::kRead);
  char buffer[16] = {};
  // Sixteen bytes are asked for at offset 3 of a 5-byte file. A read that meets the end returns
  // the count it got, here 2, and does not fail.
  EXPECT_EQ(handle->Read(3, buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "lo");
  EXPECT_EQ(handle->Size(), 5u);
  // Opening in this mode empties the file by itself, without any write.
  fs.Open(path, OpenMode::kReplace);  // emptied
  EXPECT_EQ(dir.Read("f.bin"), "");
}

// What the file system told its guard, in order: "guard PATH", "forget PATH".
std::vector<std::string> g_guard_calls;
void RecordGuard(const std::string& path) { g_guard_calls.push_back("guard " + path); }
void RecordForget(const std::string& path) { g_guard_calls.push_back("forget " + path); }

TEST(PosixFileSystem, AReplacementTakesTheOldFilesPlaceOnlyAtSync) {
  TempDir dir;
  dir.Write("OLD.dbf", "old content");
  ASSERT_EQ(::chmod(dir.PathOf("OLD.dbf").c_str(), 0640), 0);
  // The list is global and outlives the test, so a repeated run would otherwise find old entries
  // at the indices used below.
  g_guard_calls.clear();
  PosixFileSystem fs({RecordGuard, RecordForget});
  std::unique_ptr<FileHandle> file = fs.OpenReplacement(dir.PathOf("OLD.dbf"));
  EXPECT_EQ(file->Size(), 0u) << "a new, empty file";
  file->Write(0, "new", 3);
  EXPECT_EQ(dir.Read("OLD.dbf"), "old content") << "untouched until Sync";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"OLD.dbf"}) << "held apart";
  file->Sync();
  EXPECT_EQ(dir.Read("OLD.dbf"), "new");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"OLD.dbf"});
  struct stat info {};
  ASSERT_EQ(::stat(dir.PathOf("OLD.dbf").c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions, 0640 as set above.
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the old file's permissions";
  // The new content was written beside, under a hidden name no "*.DBF" pattern matches, guarded
  // while it was there.
  const std::string real_dir = std::filesystem::canonical(dir.path()).string();
  // Exactly one guard and one forget are expected, and the indexing below relies on both being
  // there.
  ASSERT_EQ(g_guard_calls.size(), 2u);
  // Drops the six characters of "guard " to leave the path.
  const std::string beside = g_guard_calls[0].substr(6);
  // rfind with position 0 can only match at the start, so this tests a prefix: the real folder, a
  // dot, the old name, the process id and a dot, with the rest left open.
  EXPECT_EQ(beside.rfind(real_dir + "/.OLD.dbf." + std::to_string(::getpid()) + ".", 0), 0u)
      << beside;
  // The extra 1 skips the slash, so the pattern sees the bare file name.
  EXPECT_FALSE(MatchesPattern("*.DBF", beside.substr(real_dir.size() + 1)));
  EXPECT_EQ(g_guard_calls[1], "forget " + beside);
}

TEST(PosixFileSystem, AReplacementDroppedLeavesNothing) {
  TempDir dir;
  dir.Write("OLD.dbf", "old content");
  PosixFileSystem fs;
  // Covers both a name that is new and one that exists. The handle is destroyed at the end of each
  // pass without a Sync, which must abandon the new content.
  for (const std::string name : {"NEW.dbf", "OLD.dbf"}) {
    std::unique_ptr<FileHandle> file = fs.OpenReplacement(dir.PathOf(name));
    file->Write(0, "partial", 7);
  }
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"OLD.dbf"});
  EXPECT_EQ(dir.Read("OLD.dbf"), "old content");
}

TEST(PosixFileSystem, AReplacementOfALinkReplacesItsTargetsContent) {
  TempDir dir;
  MakeFolder(dir.PathOf("shared"));
  dir.Write("shared/DATA.dbf", "the old, longer content");
  // The link's target is relative to the folder that holds the link, not to the working directory
  // of the test.
  std::filesystem::create_symlink("shared/DATA.dbf", dir.PathOf("DATA.dbf"));
  struct stat before {};
  // The inode number identifies the file itself. Had a new file been renamed over the target, the
  // number would differ afterwards although the name and content looked right.
  ASSERT_EQ(::stat(dir.PathOf("shared/DATA.dbf").c_str(), &before), 0);
  PosixFileSystem fs;
  std::unique_ptr<FileHandle> file = fs.OpenReplacement(dir.PathOf("DATA.dbf"));
  file->Write(0, "new", 3);
  file->Sync();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("DATA.dbf")));
  EXPECT_EQ(dir.Read("shared/DATA.dbf"), "new");
  EXPECT_EQ(NamesIn(dir.PathOf("shared")), std::vector<std::string>{"DATA.dbf"});
  struct stat after {};
  ASSERT_EQ(::stat(dir.PathOf("shared/DATA.dbf").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "written in place: the same file";
}

TEST(PosixFileSystem, NoReplacementOfWhatIsNoWritableFile) {
  TempDir dir;
  MakeFolder(dir.PathOf("folder.dbf"));
  ASSERT_EQ(::mkfifo(dir.PathOf("fifo.dbf").c_str(), 0644), 0);
  PosixFileSystem fs;
  // The refusal must come from OpenReplacement itself, before the caller has written anything that
  // would then be lost.
  EXPECT_EQ(ErrorOf([&] { fs.OpenReplacement(dir.PathOf("folder.dbf")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs.OpenReplacement(dir.PathOf("fifo.dbf")); }), kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { fs.OpenReplacement(dir.PathOf("nofolder/x.dbf")); }), kPathNotFound);
  // None of the refused attempts may leave a file of its own in the folder.
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"fifo.dbf", "folder.dbf"}));
  if (::geteuid() != 0) {  // root may write any file
    dir.Write("locked.dbf", "x");
    ASSERT_EQ(::chmod(dir.PathOf("locked.dbf").c_str(), 0444), 0);
    EXPECT_EQ(ErrorOf([&] { fs.OpenReplacement(dir.PathOf("locked.dbf")); }), kPermissionDenied);
    EXPECT_EQ(dir.Read("locked.dbf"), "x");
  }
}

TEST(PosixFileSystem, ANewFileIsNeverMadeOverANameTaken) {
  TempDir dir;
  dir.Write("victim", "someone else's file");
  dir.Write("taken.png", "an earlier picture");
  std::filesystem::create_symlink(dir.PathOf("victim"), dir.PathOf("link.png"));
  // The target does not exist, so a check that follows links would call this name free, and
  // creating it would make a file at the link's target.
  std::filesystem::create_symlink(dir.PathOf("nothing"), dir.PathOf("dangling.png"));
  PosixFileSystem fs;
  for (const std::string name : {"taken.png", "link.png", "dangling.png"}) {
    EXPECT_EQ(ErrorOf([&] { fs.Open(dir.PathOf(name), OpenMode::kCreateNew); }), kFileAlreadyExists)
        << name;
  }
  EXPECT_EQ(dir.Read("victim"), "someone else's file");
  EXPECT_EQ(dir.Read("taken.png"), "an earlier picture");
  EXPECT_FALSE(dir.Exists("nothing")) << "a dangling link is not followed to make its target";
  // A free name shows that the mode does create files, and that the errors above come from the
  // names being taken.
  fs.Open(dir.PathOf("free.png"), OpenMode::kCreateNew)->Write(0, "made", 4);
  EXPECT_EQ(dir.Read("free.png"), "made");
}

TEST(WriteNewFile, TakesTheNextFreeNameAndRemovesWhatAFailedWriteBegan) {
  TempDir dir;
  dir.Write("N1", "first");
  // N2 is a link to a file that does not exist. It still counts as taken, so the search that
  // starts at 1 passes N1 and N2 and stops at N3.
  std::filesystem::create_symlink(dir.PathOf("victim"), dir.PathOf("N2"));
  PosixFileSystem fs;
  const auto name_of = [](int n) { return "N" + std::to_string(n); };
  EXPECT_EQ(WriteNewFile(fs, dir.path(), name_of, 1, "third"), "N3");
  EXPECT_EQ(dir.Read("N1"), "first");
  EXPECT_EQ(dir.Read("N3"), "third");
  EXPECT_FALSE(dir.Exists("victim"));
  // A folder that is not there is a different error from a taken name. It must end the search,
  // since no higher number could ever succeed.
  EXPECT_EQ(ErrorOf([&] { WriteNewFile(fs, dir.PathOf("gone"), name_of, 1, "x"); }), kPathNotFound);
}

TEST(PosixFileSystem, ListSkipsDotsAndTellsKinds) {
  TempDir dir;
  dir.Write("plain.txt", "");
  dir.Write("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(dir.PathOf("tool").c_str(), 0755), 0);
  MakeFolder(dir.PathOf("sub"));
  PosixFileSystem fs;
  auto entries = fs.List(dir.path());
  // The order of the listing is left open, so the entries are sorted here to give the indices
  // below a fixed meaning.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(std::tie(entries[0].name, entries[0].is_directory, entries[0].is_executable),
            std::make_tuple("plain.txt", false, false));
  // The folder is made with its execute bits set, yet it must not be reported as a program.
  EXPECT_EQ(std::tie(entries[1].name, entries[1].is_directory, entries[1].is_executable),
            std::make_tuple("sub", true, false));
  EXPECT_EQ(std::tie(entries[2].name, entries[2].is_directory, entries[2].is_executable),
            std::make_tuple("tool", false, true));
  EXPECT_EQ(ErrorOf([&] { fs.List(dir.PathOf("nothing")); }), kPathNotFound);
}

// --- DOS names -----------------------------------------------------------------------------

TEST(HostPath, MatchesExistingNamesRegardlessOfCase) {
  TempDir dir;
  MakeFolder(dir.PathOf("Data"));
  MakeFolder(dir.PathOf("Data/Sub"));
  dir.Write("Data/Test.dbf", "");
  dir.Write("Data/Sub/deep.DBF", "");
  // Two names that differ only in case need a host file system that tells them apart.
  dir.Write("both", "");
  dir.Write("BOTH", "");
  PosixFileSystem fs;
  const std::string& root = dir.path();
  // Each part of a path is matched on its own. In DATA\New.DBF the folder takes its existing
  // spelling, Data, while the last part matches nothing and stays as typed. "Both" equals neither
  // file exactly, and BOTH wins because capital B sorts before small b.
  const struct {
    std::string dos_name, host_path;
  } cases[] = {
      {"DATA\\TEST.DBF", root + "/Data/Test.dbf"},
      {"data/test.dbf", root + "/Data/Test.dbf"},
      {"Data\\Test.dbf", root + "/Data/Test.dbf"},
      {"DATA\\SUB\\DEEP.dbf", root + "/Data/Sub/deep.DBF"},
      {"data\\\\sub//Deep.dbf", root + "/Data/Sub/deep.DBF"},  // repeated separators collapse
      {"DATA\\New.DBF", root + "/Data/New.DBF"},               // a new file keeps its case
      {"NewDir\\X.txt", root + "/NewDir/X.txt"},
      {"DATA\\..\\Data\\.\\TEST.DBF", root + "/Data/../Data/./Test.dbf"},
      {"both", root + "/both"},  // the exact case wins
      {"BOTH", root + "/BOTH"},
      {"Both", root + "/BOTH"},                            // else the lowest in byte order
      {root + "/DATA/test.dbf", root + "/Data/Test.dbf"},  // from the host root
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPath(fs, root, c.dos_name), c.host_path) << "DOS name: " << c.dos_name;
  }
}

TEST(HostPath, DriveLettersAndEmptyNamesFail) {
  PosixFileSystem fs;
  // A colon after the first character marks a drive, even when that character is a digit as in
  // "1:x", and no drive leads to a host folder.
  for (const char* name : {"D:\\DATA\\TEST.DBF", "c:test.dbf", "A:", "1:x"}) {
    EXPECT_EQ(ErrorOf([&] { HostPath(fs, "/tmp", name); }), kPathNotFound) << name;
  }
  EXPECT_EQ(ErrorOf([&] { HostPath(fs, "/tmp", ""); }), kBadFileName);
}

TEST(HostPath, ControlCharactersMakeABadName) {
  // The host would see "victim" + NUL as "victim": such a name must never reach it.
  TempDir dir;
  dir.Write("victim", "keep");
  PosixFileSystem fs;
  // The lengths are given because a string built from a plain literal would end at the first NUL.
  // "victim", the NUL and ".dbf" make 6 + 1 + 4 = 11 bytes.
  const std::string names[] = {std::string("victim\0.dbf", 11),
                               std::string("victim\0", 7),
                               std::string("\0", 1),
                               "data\\\ty.dbf",
                               "new\nline.dbf",
                               "bell\a",
                               "del\x7f.dbf",
                               "esc\x1b[2J"};
  for (const std::string& name : names) {
    // The failure message gives the length of the name, since the name itself holds characters
    // that would garble the output.
    EXPECT_EQ(ErrorOf([&] { HostPath(fs, dir.path(), name); }), kBadFileName) << name.size();
    // The same rule holds for a name with wildcards, where the control character ends up in the
    // pattern.
    EXPECT_EQ(ErrorOf([&] { MatchingFiles(fs, dir.path(), name + "*.DBF"); }), kBadFileName);
  }
  // Code page 437 letters above 127 are names like any other.
  EXPECT_EQ(HostPath(fs, dir.path(), "caf\x82.dbf"), dir.PathOf("caf\x82.dbf"));
  EXPECT_EQ(dir.Read("victim"), "keep");
}

TEST(MatchesPattern, Table) {
  // A question mark takes exactly one character and a star takes any number, including none, so
  // "*.DBF" matches ".dbf". "*ab" against "aab" needs a second try: with the star empty, the a
  // matches but b meets the second a, so the star must take one character and matching start over
  // from there.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.DBF", "test.dbf", true},
      {"*.DBF", "TEST.DBF", true},
      {"*.DBF", "x.dbfx", false},
      {"*.DBF", ".dbf", true},
      {"*.dbf", "test.db", false},
      {"T?ST.*", "test.dbf", true},
      {"T?ST.*", "tst.dbf", false},
      {"????", "abcd", true},
      {"????", "abc", false},
      {"*", "", true},
      {"*", "anything", true},
      {"", "", true},
      {"", "a", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*ab", "aab", true},
      {"a**b", "ab", true},
      {"LV*", "lvsimu", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

TEST(MatchingFiles, FilesOnlySortedRegardlessOfCase) {
  TempDir dir;
  dir.Write("beta.dbf", "");
  dir.Write("ALPHA.DBF", "");
  dir.Write("Gamma.Dbf", "");
  dir.Write("notes.txt", "");
  // The name fits the pattern but belongs to a folder, so it must not appear in the result.
  MakeFolder(dir.PathOf("folder.dbf"));
  MakeFolder(dir.PathOf("Data"));
  dir.Write("Data/one.dbf", "");
  PosixFileSystem fs;
  // Plain byte order would put Gamma.Dbf before beta.dbf, because capitals sort before small
  // letters.
  EXPECT_EQ(MatchingFiles(fs, dir.path(), "*.DBF"),
            (std::vector<std::string>{"ALPHA.DBF", "beta.dbf", "Gamma.Dbf"}));
  // The folder part is found regardless of case, and the names come back without it.
  EXPECT_EQ(MatchingFiles(fs, dir.path(), "data\\*.dbf"), (std::vector<std::string>{"one.dbf"}));
  // No match in an existing folder is an empty list, while a folder that does not exist is an
  // error.
  EXPECT_EQ(MatchingFiles(fs, dir.path(), "*.XYZ"), std::vector<std::string>{});
  EXPECT_EQ(ErrorOf([&] { MatchingFiles(fs, dir.path(), "NOPE\\*.DBF"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { MatchingFiles(fs, dir.path(), "D:*.DBF"); }), kPathNotFound);
}

// --- text files ----------------------------------------------------------------------------

// A file in memory, and a handle over it whose writes can be made to fail.
struct MemoryFile {
  std::string bytes;
  int fail_with = 0;  // the error that writes throw, 0 for none
  // Counts every attempt, including those that fail.
  int writes = 0;
};

// Keeps only a pointer, so the MemoryFile must outlive the handle. In return a test can still
// inspect the bytes after the handle's owner has been destroyed.
class MemoryHandle : public FileHandle {
 public:
  explicit MemoryHandle(MemoryFile* file) : file_(file) {}
  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
    // Reading at or past the end gives 0 bytes. The check also keeps the subtraction below from
    // wrapping round.
    if (offset >= file_->bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, file_->bytes.size() - offset);
    std::memcpy(data, file_->bytes.data() + offset, n);
    return n;
  }
  void Write(std::uint64_t offset, const void* data, std::size_t size) override {
    ++file_->writes;
    // Throws before the bytes are touched, so a failed write changes nothing.
    if (file_->fail_with != 0) throw RuntimeError(file_->fail_with);
    // A write past the end fills the gap with zero bytes, as a host file does: 32 bytes at offset
    // 64 of an empty file make it 96 bytes long.
    if (file_->bytes.size() < offset + size) file_->bytes.resize(offset + size, '\0');
    std::memcpy(file_->bytes.data() + offset, data, size);
  }
  std::uint64_t Size() override { return file_->bytes.size(); }
  void Truncate(std::uint64_t size) override { file_->bytes.resize(size, '\0'); }

 private:
  MemoryFile* file_;
};

TextReader ReaderOf(const std::string& bytes) {
  MemoryFile file{bytes};
  return TextReader(std::make_unique<MemoryHandle>(&file));  // read whole at construction
}

TEST(TextReader, AFileLargerThanTheLimitIsRefused) {
  // A file of exactly the limit is still accepted, and one byte more is refused.
  MemoryFile file{.bytes = std::string(kTextFileLimit, 'x'), .fail_with = 0};
  EXPECT_EQ(ErrorOf([&] { TextReader(std::make_unique<MemoryHandle>(&file)); }), 0);
  file.bytes += 'x';
  EXPECT_EQ(ErrorOf([&] { TextReader(std::make_unique<MemoryHandle>(&file)); }),
            kPathFileAccessError);
}

// A device that claims to be empty but never runs out of bytes, like /dev/zero.
class EndlessHandle : public FileHandle {
 public:
  // Every request is filled completely, so a reader that waits for a short read or a 0 would never
  // stop.
  std::size_t Read(std::uint64_t, void* data, std::size_t size) override {
    std::memset(data, 'z', size);
    return size;
  }
  void Write(std::uint64_t, const void*, std::size_t) override {}
  std::uint64_t Size() override { return 0; }
  void Truncate(std::uint64_t) override {}
};

TEST(TextReader, ReadingStopsAtTheLimitWhateverTheFileClaims) {
  // The claimed size of 0 passes any check made beforehand, so the limit must also be applied to
  // the bytes as they arrive.
  EXPECT_EQ(ErrorOf([&] { TextReader(std::make_unique<EndlessHandle>(), 4096); }),
            kPathFileAccessError);
}

TEST(TextReader, SettingsLayout) {
  std::string bytes = "C:\\DATA\\, and more \r\n2\r\n7,0,0,7\r\n";
  TextReader reader = ReaderOf(bytes);
  EXPECT_EQ(reader.ReadLine(), "C:\\DATA\\, and more ");  // the whole line, commas and blanks
  // Commas and line ends both separate items, so five calls take the 2 from its own line and then
  // the four numbers of the next.
  for (double expected : {2, 7, 0, 0, 7}) EXPECT_EQ(reader.ReadItemNumber(), expected);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadItemNumber(); }), kInputPastEnd);
}

TEST(TextReader, NumbersEndAtCommasBlanksAndLineEnds) {
  // Blanks, a comma or a line end finish a number. Blanks around a comma belong to that one
  // separator, so "-1.5 , 2e2" holds two items, whereas two commas in a row enclose an empty one.
  const struct {
    std::string bytes;
    std::vector<double> numbers;
  } cases[] = {
      {"1 2 3,4", {1, 2, 3, 4}},
      {"  -1.5 , 2e2\n\n 3\r4\r\n", {-1.5, 200, 3, 4}},
      {"\t7\t,\t8", {7, 8}},
      {"1,,3", {1, 0, 3}},  // an empty item reads as 0
  };
  for (const auto& c : cases) {
    TextReader reader = ReaderOf(c.bytes);
    for (double expected : c.numbers) EXPECT_EQ(reader.ReadItemNumber(), expected) << c.bytes;
    EXPECT_TRUE(reader.AtEnd()) << c.bytes;
  }
}

TEST(TextReader, TextItemsQuotedAndPlain) {
  // A comma inside quotes is part of the text. Outside quotes it ends the item, so ",," yields an
  // empty text where the number reader yields 0.
  const struct {
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"LVSIMU,\"Data Generation, and Simulations\"\r\nLVSTAT,\"Stats\"\r\n",
       {"LVSIMU", "Data Generation, and Simulations", "LVSTAT", "Stats"}},
      {"LVSIMU,\"Sims\"\nLVSTAT,\"Stats\"", {"LVSIMU", "Sims", "LVSTAT", "Stats"}},  // LF, no end
      {"  one  ,  two  \r\nthree", {"one", "two", "three"}},  // blanks around items dropped
      {"\"a\"  ,b\r\"c\"\r\n", {"a", "b", "c"}},
      {"\"open quote\r\nnext", {"open quote", "next"}},  // an unclosed quote ends at its line
      {"a,,b", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TextReader reader = ReaderOf(c.bytes);
    for (const std::string& expected : c.items)
      EXPECT_EQ(reader.ReadItemText(), expected) << c.bytes;
    EXPECT_TRUE(reader.AtEnd()) << c.bytes;
  }
}

TEST(TextReader, MissingLastItemIsInputPastEnd) {
  std::string bytes = "LVSIMU,\"Sims\"\r\nLVSTAT\r\n";
  TextReader reader = ReaderOf(bytes);
  EXPECT_EQ(reader.ReadItemText(), "LVSIMU");
  EXPECT_EQ(reader.ReadItemText(), "Sims");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadItemText(), "LVSTAT");
  // The line end after LVSTAT was consumed with it, so the end shows before the next read. A
  // caller can thus notice the absent title without provoking the error.
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadItemText(); }), kInputPastEnd);
}

TEST(TextReader, TrailingBlankLineIsNotTheEnd) {
  // Only the last item's own line end is consumed with it: an extra empty line remains, and the
  // next item read runs past the end.
  std::string bytes = "LVSIMU,\"Sims\"\r\n\r\n";
  TextReader reader = ReaderOf(bytes);
  reader.ReadItemText();
  reader.ReadItemText();
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadItemText(); }), kInputPastEnd);
}

TEST(TextReader, LinesAndEndOfFileByte) {
  // CR LF, LF and CR alone each end one line, so the doubled CR LF gives one empty line. The byte
  // 0x1A ends the text wherever it stands, and "six" counts as a full line although no line end
  // precedes that byte.
  std::string bytes = "one\r\ntwo\nthree\rfour\r\n\r\nsix\x1Aignored\r\n";
  TextReader reader = ReaderOf(bytes);
  for (const char* expected : {"one", "two", "three", "four", "", "six"}) {
    ASSERT_FALSE(reader.AtEnd()) << expected;
    EXPECT_EQ(reader.ReadLine(), expected);
  }
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadLine(); }), kInputPastEnd);

  EXPECT_TRUE(ReaderOf("").AtEnd());
  EXPECT_TRUE(ReaderOf("\x1A").AtEnd());
}

TEST(TextWriter, LinesEndInCrLfAndReachTheFile) {
  TempDir dir;
  PosixFileSystem fs;
  {
    TextWriter writer(fs.Open(dir.PathOf("pass.zed"), OpenMode::kReplace));
    writer.WriteLine("DATA\\TEST.dbf");
    writer.Write("a");
    writer.Write("b");
    // Text may wait in the writer's buffer until now, so the file is compared only after the
    // flush.
    writer.Flush();
    EXPECT_EQ(dir.Read("pass.zed"), "DATA\\TEST.dbf\r\nab");
    writer.WriteLine("");
  }  // the destructor writes the rest
  EXPECT_EQ(dir.Read("pass.zed"), "DATA\\TEST.dbf\r\nab\r\n");
}

TEST(TextWriter, FlushReportsFailureDestructorDoesNot) {
  MemoryFile file{.bytes = {}, .fail_with = kDiskFull};
  // The disk stays full, so the writer reaches the end of its block with its line unwritten. Its
  // destructor must swallow the error: destructors are noexcept by default, and a throw would end
  // the program.
  EXPECT_NO_THROW({
    TextWriter writer(std::make_unique<MemoryHandle>(&file));
    writer.WriteLine("x");
    EXPECT_EQ(ErrorOf([&] { writer.Flush(); }), kDiskFull);
  });
}

// --- block files ---------------------------------------------------------------------------

class BlockFileTest : public ::testing::Test {
 protected:
  // Opening this way creates the file at first and keeps its content later, so a test can call
  // this again to see what an earlier BlockFile stored.
  std::unique_ptr<BlockFile> OpenBlocks() {
    return std::make_unique<BlockFile>(fs_.Open(path_, OpenMode::kReadWrite));
  }
  std::string Bytes() const { return dir_.Read("t.dbf"); }

  TempDir dir_;
  PosixFileSystem fs_;
  // Members are initialised in the order they are declared, so dir_ must stay above this line.
  std::string path_ = dir_.PathOf("t.dbf");
};

TEST_F(BlockFileTest, WriteThenReadBack) {
  auto file = OpenBlocks();
  for (std::int64_t k = 1; k <= 5; ++k) file->WriteBlock(k, NumberedBlock(k));
  // Nothing has been flushed yet, so the size must include blocks that are still held in the
  // buffer, and the reads below must see them too.
  EXPECT_EQ(file->Size(), 160u);
  for (std::int64_t k = 1; k <= 5; ++k) EXPECT_EQ(file->ReadBlock(k), NumberedBlock(k)) << k;
  file->Flush();
  const std::string bytes = Bytes();
  ASSERT_EQ(bytes.size(), 160u);
  for (std::int64_t k = 1; k <= 5; ++k) {
    const Block expected = NumberedBlock(k);
    // Blocks are numbered from 1, so block k starts at byte (k - 1) * 32: block 5 covers bytes 128
    // to 159.
    EXPECT_EQ(std::memcmp(bytes.data() + (k - 1) * 32, expected.data(), 32), 0) << k;
  }
}

TEST_F(BlockFileTest, WritePastEndLeavesZeroGap) {
  {
    auto file = OpenBlocks();
    // Block 3 covers bytes 64 to 95, so this one write makes the file 96 bytes long and leaves
    // blocks 1 and 2 as zeros.
    file->WriteBlock(3, BlockOf(0xAB));
    EXPECT_EQ(file->Size(), 96u);
    EXPECT_EQ(file->ReadBlock(1), BlockOf(0));
    EXPECT_EQ(file->ReadBlock(2), BlockOf(0));
    EXPECT_EQ(file->ReadBlock(3), BlockOf(0xAB));
  }
  EXPECT_EQ(Bytes(), std::string(64, '\0') + std::string(32, '\xAB'));
}

TEST_F(BlockFileTest, ReadPastEndIsZeroFilled) {
  dir_.Write("t.dbf", std::string(40, 'x'));  // one block and 8 bytes
  auto file = OpenBlocks();
  EXPECT_EQ(file->Size(), 40u);
  // Block 2 covers bytes 32 to 63, of which the file holds only the first 8. The rest must read as
  // zeros, not as remains of an earlier read.
  Block second = BlockOf(0);
  std::memset(second.data(), 'x', 8);
  EXPECT_EQ(file->ReadBlock(2), second);
  EXPECT_EQ(file->ReadBlock(3), BlockOf(0));
  EXPECT_EQ(file->ReadBlock(1'000'000), BlockOf(0));
  EXPECT_EQ(file->Size(), 40u);  // reading never grows the file
  // Destroys the BlockFile, so that a wrong write-back of the zero-filled blocks would show in the
  // file.
  file.reset();
  EXPECT_EQ(Bytes(), std::string(40, 'x'));
}

TEST_F(BlockFileTest, RecordStraddlingBlocksByReadModifyWrite) {
  auto file = OpenBlocks();
  for (std::int64_t k = 1; k <= 3; ++k) file->WriteBlock(k, BlockOf('.'));
  // A 21-byte record at offset 50: bytes 18..31 of block 2 and 0..6 of block 3.
  const std::string record = "*ABCDEFGHIJKLMNOPQRST";
  Block second = file->ReadBlock(2);
  Block third = file->ReadBlock(3);
  // Block 2 starts at byte 32, so offset 50 is its byte 18. It has room for 14 bytes of the
  // record, and the other 7 open block 3.
  std::memcpy(second.data() + 18, record.data(), 14);
  std::memcpy(third.data(), record.data() + 14, 7);
  file->WriteBlock(2, second);
  file->WriteBlock(3, third);
  file.reset();
  // 50 dots, 21 bytes of record and 25 dots make up the 96 bytes of three blocks, so the bytes
  // around the record were kept.
  EXPECT_EQ(Bytes(), std::string(50, '.') + record + std::string(25, '.'));
}

TEST_F(BlockFileTest, ManyBlocksAcrossWindows) {
  // A window of 64 KiB holds 2048 blocks, so 10000 blocks fill four windows and most of a fifth.
  constexpr std::int64_t kCount = 10000;  // several buffer windows
  {
    auto file = OpenBlocks();
    for (std::int64_t k = 1; k <= kCount; ++k) file->WriteBlock(k, NumberedBlock(k));
    for (std::int64_t k = 1; k <= kCount; ++k) {
      ASSERT_EQ(file->ReadBlock(k), NumberedBlock(k)) << k;
    }
    // Jumping between far blocks: each read follows the write before it.
    for (std::int64_t k : {kCount, std::int64_t{1}, kCount / 2, std::int64_t{2049}, kCount + 3}) {
      // Block 2049 starts at byte 65536, just past the first 64 KiB. The last jump goes beyond the
      // end and leaves blocks 10001 and 10002 as a gap.
      file->WriteBlock(k, BlockOf(0x5A));
      ASSERT_EQ(file->ReadBlock(k), BlockOf(0x5A)) << k;
    }
    EXPECT_EQ(file->Size(), static_cast<std::uint64_t>(kCount + 3) * 32);
  }
  auto file = OpenBlocks();  // durable after the destructor
  EXPECT_EQ(file->Size(), static_cast<std::uint64_t>(kCount + 3) * 32);
  EXPECT_EQ(file->ReadBlock(3), NumberedBlock(3));
  // The last block before the 64 KiB mark must be untouched, although its neighbour 2049 was
  // overwritten.
  EXPECT_EQ(file->ReadBlock(2048), NumberedBlock(2048));
  EXPECT_EQ(file->ReadBlock(2049), BlockOf(0x5A));
  EXPECT_EQ(file->ReadBlock(kCount + 1), BlockOf(0));
  EXPECT_EQ(file->ReadBlock(kCount + 3), BlockOf(0x5A));
}

TEST_F(BlockFileTest, Truncate) {
  auto file = OpenBlocks();
  for (std::int64_t k = 1; k <= 4; ++k) file->WriteBlock(k, BlockOf(0xFF));
  // The argument counts bytes, not blocks: 40 keeps block 1 and the first 8 bytes of block 2.
  file->Truncate(40);
  EXPECT_EQ(file->Size(), 40u);
  // The folder is read without a flush, so Truncate itself must have brought the waiting blocks to
  // the file.
  EXPECT_EQ(Bytes(), std::string(40, '\xFF'));
  Block second = BlockOf(0);
  std::memset(second.data(), 0xFF, 8);
  EXPECT_EQ(file->ReadBlock(2), second);
  EXPECT_EQ(file->ReadBlock(3), BlockOf(0));
  // Growing again must not bring back the 0xFF bytes that were cut off, neither from the file nor
  // from the buffer.
  file->Truncate(96);  // extends with zero bytes
  EXPECT_EQ(file->ReadBlock(3), BlockOf(0));
  EXPECT_EQ(Bytes(), std::string(40, '\xFF') + std::string(56, '\0'));
}

TEST_F(BlockFileTest, BadBlockNumbers) {
  auto file = OpenBlocks();
  // Numbers start at 1, so 0 and -1 are refused. For the largest number the byte offset (k - 1) *
  // 32 would overflow, so the check has to come before the multiplication.
  for (std::int64_t k :
       {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(ErrorOf([&] { file->ReadBlock(k); }), kBadRecordNumber) << k;
    EXPECT_EQ(ErrorOf([&] { file->WriteBlock(k, BlockOf(1)); }), kBadRecordNumber) << k;
  }
}

TEST(BlockFile, ReadOnlyRefusesEveryWrite) {
  MemoryFile file{.bytes = std::string(40, 'a'), .fail_with = 0};
  BlockFile blocks(std::make_unique<MemoryHandle>(&file), BlockFile::Access::kReadOnly);
  EXPECT_EQ(blocks.ReadBlock(1), BlockOf('a'));
  EXPECT_EQ(ErrorOf([&] { blocks.WriteBlock(1, BlockOf(1)); }), kBadFileMode);
  // Block 3 lies beyond the 40 bytes, so this write would have to extend the file. It is refused
  // just like a write inside it.
  EXPECT_EQ(ErrorOf([&] { blocks.WriteBlock(3, BlockOf(1)); }), kBadFileMode);
  EXPECT_EQ(ErrorOf([&] { blocks.Truncate(0); }), kBadFileMode);
  blocks.Flush();
  EXPECT_EQ(file.bytes, std::string(40, 'a'));
  // The refusals come before the handle is reached, and a flush with nothing waiting writes
  // nothing either.
  EXPECT_EQ(file.writes, 0);
  EXPECT_EQ(blocks.Size(), 40u);
}

// A file system of one file in memory, to fail its writes on demand.
class MemoryFileSystem : public FileSystem {
 public:
  // Path and mode are ignored: each handle works on the one file below, which the tests reach
  // directly to set an error or read the bytes.
  std::unique_ptr<FileHandle> Open(const std::string&, OpenMode) override {
    return std::make_unique<MemoryHandle>(&file);
  }
  std::vector<DirectoryEntry> List(const std::string&) override { return {}; }
  MemoryFile file;
};

TEST(BlockFile, WriteErrorsReachTheCaller) {
  MemoryFileSystem fs;
  // Block 1 waits in the buffer through two failures. Block 100000 lies in another window, so
  // block 1 must be written back first, and when that fails the new block is not taken. That is
  // why the file holds just the 32 bytes of block 1 once the disk has room.
  EXPECT_NO_THROW({
    BlockFile blocks(fs.Open("x", OpenMode::kReadWrite));
    blocks.WriteBlock(1, BlockOf(1));
    fs.file.fail_with = kDiskFull;
    EXPECT_EQ(ErrorOf([&] { blocks.Flush(); }), kDiskFull);
    // Moving to another window writes back first, and fails the same way.
    EXPECT_EQ(ErrorOf([&] { blocks.WriteBlock(100'000, BlockOf(2)); }), kDiskFull);
    fs.file.fail_with = 0;
    blocks.Flush();  // what was pending is still written once the disk has room
    EXPECT_EQ(fs.file.bytes, std::string(32, '\1'));
    fs.file.fail_with = kDeviceIoError;
    blocks.WriteBlock(2, BlockOf(2));
  });  // the destructor's failing write is swallowed
}

TEST(BlockFile, SequentialWritesAreBuffered) {
  MemoryFileSystem fs;
  {
    BlockFile blocks(fs.Open("x", OpenMode::kReadWrite));
    for (std::int64_t k = 1; k <= 4096; ++k) blocks.WriteBlock(k, NumberedBlock(k));
  }
  // 4096 blocks of 32 bytes are 131072 bytes, exactly two windows. The inner braces end the
  // BlockFile first, so the last window has been written by now.
  EXPECT_EQ(fs.file.bytes.size(), 4096u * 32);
  EXPECT_LE(fs.file.writes, 2);  // one write per 64 KiB window
}

}  // namespace
}  // namespace lv
