// Replacing a file's content as careful editors do: renamed over the old file only where the new
// one keeps everything the old one had, written in place where it would not or where the folder
// refuses the way beside, and what killed writers left beside a file removed when it is written
// again. Cases that need another user run in a child that drops root's privileges; without root
// they run where the case can be had as this user, and are skipped with a message elsewhere.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/hosts/posix/posix_files.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::TempDir;

// Ids no account of the machine needs to have: the owner of the file, the user who regenerates
// it, and the group they share.
constexpr uid_t kOwner = 4001;
constexpr uid_t kWriter = 4002;
constexpr gid_t kGroup = 4000;

bool IsRoot() { return ::geteuid() == 0; }

// Runs `check` in a child process, as `uid` with the group `gid` (the ids are changed only when
// this process is root); returns what `check` found wrong, "" when nothing.
std::string InChild(const std::function<std::string()>& check, uid_t uid = ::geteuid(),
                    gid_t gid = ::getegid()) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string found;
    if (IsRoot() && (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                     ::setresuid(uid, uid, uid) != 0)) {
      found = std::string("cannot change user: ") + std::strerror(errno);
    } else {
      try {
        found = check();
      } catch (const std::exception& error) {
        found = std::string("threw: ") + error.what();
      }
    }
    const ssize_t written = ::write(pipe_fds[1], found.data(), found.size());
    ::_exit(written == static_cast<ssize_t>(found.size()) ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string found;
  char chunk[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) found.append(chunk, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) found += " (the child did not end well)";
  return found;
}

// Replaces the file's content as the programs do; the error number, or 0.
int Replace(const std::string& path, const std::string& bytes) {
  PosixFileSystem files;
  try {
    std::unique_ptr<FileHandle> file = files.OpenReplacement(path);
    file->Write(0, bytes.data(), bytes.size());
    file->Sync();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// What must hold after a replacement in place: the new content, the same file with the same
// owner, group and permissions, and nothing left beside it.
std::string CheckedInPlace(const std::string& path, const struct stat& before,
                           const std::string& bytes) {
  struct stat after {};
  if (::stat(path.c_str(), &after) != 0) return path + " is gone";
  if (test::ReadFile(path) != bytes) return "not the new content";
  if (after.st_ino != before.st_ino) return "another file took its place";
  if (after.st_uid != before.st_uid || after.st_gid != before.st_gid) return "another owner";
  if ((after.st_mode & 07777) != (before.st_mode & 07777)) return "other permissions";
  const std::vector<std::string> names = NamesIn(fs::path(path).parent_path());
  if (names.size() != 1) return "something was left beside it";
  return "";
}

TEST(Replacing, AnotherUsersGroupWritableFileKeepsItsOwner) {
  if (!IsRoot()) GTEST_SKIP() << "needs two users: run as root to have them";
  for (const mode_t folder_mode : {0777, 01777}) {  // an open folder, a sticky one
    SCOPED_TRACE(folder_mode);
    TempDir dir;
    const std::string path = dir.PathOf("SHARED.dbf");
    dir.Write("SHARED.dbf", "the owner's data set");
    Own(dir.path(), 0, 0, folder_mode);
    Own(path, kOwner, kGroup, 0660);
    const struct stat before = StatOf(path);
    EXPECT_EQ(InChild(
                  [&] {
                    if (const int error = Replace(path, "regenerated"); error != 0) {
                      return "error " + std::to_string(error);
                    }
                    return CheckedInPlace(path, before, "regenerated");
                  },
                  kWriter, kGroup),
              "");
    // The owner can go on with it.
    EXPECT_EQ(InChild([&] { return test::ReadFile(path) == "regenerated" ? "" : "unreadable"; },
                      kOwner, kGroup),
              "");
  }
}

// Runs `check` as a user who owns what the test made: this user, or a user root gives the files.
std::string AsTheFilesOwner(const TempDir& dir, const std::function<std::string()>& check) {
  if (!IsRoot()) return InChild(check);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (::lchown(entry.path().c_str(), kWriter, kGroup) != 0) return "cannot give away the files";
  }
  if (::chown(dir.path().c_str(), kWriter, kGroup) != 0) return "cannot give away the folder";
  return InChild(check, kWriter, kGroup);
}

TEST(Replacing, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir.PathOf("data/OLD.dbf");
  dir.Write("data/OLD.dbf", "the earlier data set, longer than the new");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.PathOf("data").c_str(), 0555), 0);
  EXPECT_EQ(AsTheFilesOwner(dir,
                            [&] {
                              const struct stat before = StatOf(path);
                              if (const int error = Replace(path, "new"); error != 0) {
                                return "error " + std::to_string(error);
                              }
                              return CheckedInPlace(path, before, "new");
                            }),
            "");
  ::chmod(dir.PathOf("data").c_str(), 0755);
}

TEST(Replacing, ALinkIntoAFolderThatTakesNoNewFileReplacesItsTargetsContent) {
  TempDir dir;
  const std::string target = dir.PathOf("locked/DATA.dbf");
  dir.Write("locked/DATA.dbf", "old");
  fs::create_symlink(target, dir.PathOf("DATA.dbf"));
  ASSERT_EQ(::chmod(dir.PathOf("locked").c_str(), 0555), 0);
  EXPECT_EQ(AsTheFilesOwner(dir,
                            [&] {
                              const struct stat before = StatOf(target);
                              if (const int error = Replace(dir.PathOf("DATA.dbf"), "a new one");
                                  error != 0) {
                                return "error " + std::to_string(error);
                              }
                              if (!fs::is_symlink(dir.PathOf("DATA.dbf")))
                                return std::string("no link now");
                              return CheckedInPlace(target, before, "a new one");
                            }),
            "");
  ::chmod(dir.PathOf("locked").c_str(), 0755);
}

TEST(Replacing, AFileOfTwoNamesStaysOneFile) {
  TempDir dir;
  dir.Write("OLD.dbf", "old");
  ASSERT_EQ(::link(dir.PathOf("OLD.dbf").c_str(), dir.PathOf("COPY.dbf").c_str()), 0);
  const struct stat before = StatOf(dir.PathOf("OLD.dbf"));
  ASSERT_EQ(Replace(dir.PathOf("OLD.dbf"), "new"), 0);
  EXPECT_EQ(dir.Read("COPY.dbf"), "new");
  EXPECT_EQ(StatOf(dir.PathOf("OLD.dbf")).st_ino, before.st_ino);
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"COPY.dbf", "OLD.dbf"}));
}

TEST(Replacing, AFileOfOneNameAndOneOwnerIsRenamedOverWithItsMode) {
  TempDir dir;
  dir.Write("OLD.dbf", "old");
  ASSERT_EQ(::chmod(dir.PathOf("OLD.dbf").c_str(), 0604), 0);
  const struct stat before = StatOf(dir.PathOf("OLD.dbf"));
  ASSERT_EQ(Replace(dir.PathOf("OLD.dbf"), "new"), 0);
  const struct stat after = StatOf(dir.PathOf("OLD.dbf"));
  EXPECT_NE(after.st_ino, before.st_ino) << "a whole new file, so an interruption loses nothing";
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(dir.Read("OLD.dbf"), "new");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"OLD.dbf"});
}

const std::string kOldContent(150 * 1024, 'o');

// A disk with room for one copy of the data set only: a small tmpfs of a mount namespace of the
// child's own, so nothing outlives the test.
std::string OnASmallDisk(const TempDir& dir,
                         const std::function<std::string(const std::string&)>& check) {
  return InChild([&]() -> std::string {
    const std::string disk = dir.PathOf("disk");
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      return std::string("skip: no tmpfs: ") + std::strerror(errno);
    }
    const std::string path = disk + "/OLD.dbf";
    {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr) return "cannot write the old file";
      std::fwrite(kOldContent.data(), 1, kOldContent.size(), out);
      std::fclose(out);
    }
    return check(path);
  });
}

TEST(Replacing, ADiskWithRoomForOneCopyIsWrittenInPlaceOrRefusedUntouched) {
  if (!IsRoot()) GTEST_SKIP() << "mounting a small disk needs root (the file-size limit case runs)";
  TempDir dir;
  fs::create_directory(dir.PathOf("disk"));
  const std::string found = OnASmallDisk(dir, [](const std::string& path) -> std::string {
    const struct stat before = StatOf(path);
    const std::string same_size(kOldContent.size(), 'n');
    if (const int error = Replace(path, same_size); error != 0) {
      return "the same size: error " + std::to_string(error);
    }
    if (std::string wrong = CheckedInPlace(path, before, same_size); !wrong.empty()) return wrong;
    // No room even in place: refused before the old content is touched.
    const std::string larger(300 * 1024, 'L');
    if (const int error = Replace(path, larger); error != kDiskFull) {
      return "larger: error " + std::to_string(error);
    }
    return CheckedInPlace(path, before, same_size);
  });
  if (found.rfind("skip:", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

TEST(Replacing, NoRoomIsKnownBeforeTheOldContentIsTouched) {
  // A file-size limit, which any user may set: neither a copy beside nor the larger content in
  // place fits, and the limit's signal is ignored as a full disk's error would be met.
  TempDir dir;
  const std::string path = dir.PathOf("OLD.dbf");
  dir.Write("OLD.dbf", std::string(50 * 1024, 'o'));
  EXPECT_EQ(InChild([&]() -> std::string {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{100 * 1024, 100 * 1024};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
              const struct stat before = StatOf(path);
              if (const int error = Replace(path, std::string(150 * 1024, 'n'));
                  error != kDiskFull) {
                return "error " + std::to_string(error);
              }
              return CheckedInPlace(path, before, std::string(50 * 1024, 'o'));
            }),
            "");
}

// --- what killed writers leave ---------------------------------------------------------------

[[noreturn]] void KillSelf(const std::string& /*path*/) {
  ::raise(SIGKILL);
  ::_exit(1);
}

std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : NamesIn(dir.path())) {
    if (name.rfind(".OLD.dbf.", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(Replacing, WhatAKilledWriterLeftIsRemovedWhenTheNameIsWrittenAgain) {
  TempDir dir;
  dir.Write("OLD.dbf", "old");
  dir.Write(".OLD.dbf.not-a-writer.tmp", "someone's own file");
  const pid_t writer = ::fork();
  if (writer == 0) {
    // Killed as soon as its new content is beside the old file.
    PosixFileSystem files({KillSelf, nullptr});
    std::unique_ptr<FileHandle> file = files.OpenReplacement(dir.PathOf("OLD.dbf"));
    file->Write(0, "unfinished", 10);
    file->Sync();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const std::vector<std::string> left = Leftovers(dir);
  ASSERT_EQ(left.size(), 2u) << "the killed writer's and the one that is no writer's";
  EXPECT_NE(left[0].find("." + std::to_string(writer) + "."), std::string::npos) << left[0];

  ASSERT_EQ(Replace(dir.PathOf("OLD.dbf"), "new"), 0);
  EXPECT_EQ(dir.Read("OLD.dbf"), "new");
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{".OLD.dbf.not-a-writer.tmp"});
}

TEST(Replacing, AWriterStillThereKeepsItsFileUnlessItsIdWasGivenAgain) {
  TempDir dir;
  dir.Write("OLD.dbf", "old");
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {  // a live process, waiting until the test lets it go
    ::close(hold[1]);
    char byte;
    const ssize_t n = ::read(hold[0], &byte, 1);
    ::_exit(static_cast<int>(n));
  }
  ::close(hold[0]);
  const std::string name = ".OLD.dbf." + std::to_string(writer) + ".AbC123.tmp";
  dir.Write(name, "being written");
  ASSERT_EQ(Replace(dir.PathOf("OLD.dbf"), "new"), 0);
  EXPECT_EQ(Leftovers(dir), std::vector<std::string>{name}) << "its writer is there";

  // Last written an hour before that process began: the id belongs to another process now.
  const timespec long_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.PathOf(name).c_str(), long_ago, 0), 0);
  ASSERT_EQ(Replace(dir.PathOf("OLD.dbf"), "newer"), 0);
  EXPECT_TRUE(Leftovers(dir).empty());
  ::close(hold[1]);
  ::waitpid(writer, nullptr, 0);
}

}  // namespace
}  // namespace lv
