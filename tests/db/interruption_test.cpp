// Generating a database over an earlier one of the same name: whatever ends the writing early (a
// full disk, the interrupt key, a signal, a file-size limit), the earlier file stays exactly as
// it was and nothing is left beside it; a finished file always counts the records it holds.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "db/generation.h"
#include "db/listing.h"
#include "db/open_database.h"
#include "platform/hosts/posix/signals.h"
#include "tests/db/file_seams.h"
#include "tests/db/memory_file.h"
#include "tests/support/driver.h"

namespace lv::db {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::TempDir;

const std::string kEarlier = "the earlier database, which must survive";
// Three variables and 5000 records: 155 KB, written in several buffers' worth.
const std::string kGenerate = "3{Enter}eee5000{Enter}old{Enter}{Enter}";

void ExpectEarlierFileAlone(const TempDir& dir, const std::string& what) {
  EXPECT_EQ(dir.Read("OLD.dbf"), kEarlier) << what;
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"OLD.dbf"}) << what << ": nothing beside it";
}

// The host's own files, guarded against the ending signals as the POSIX host guards them.
std::shared_ptr<FileSystem> GuardedHostFiles() {
  return std::make_shared<PosixFileSystem>(
      UnfinishedFileGuard{posix::GuardUnfinishedFile, posix::ForgetUnfinishedFile});
}

TEST(Interruption, FullDiskKeepsTheEarlierFile) {
  TempDir dir;
  dir.Write("OLD.dbf", kEarlier);
  {
    DbRig r(dir, kGenerate, "", std::make_shared<FullDisk>(100000));
    r.generator.GenerateDataSets();
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].code, kDiskFull);
    EXPECT_EQ(r.errors[0].reference, 4500);
    ExpectEarlierFileAlone(dir, "right after the report");
  }
  ExpectEarlierFileAlone(dir, "after the end of the program");
}

TEST(Interruption, TheProgramEndingMidwayKeepsTheEarlierFile) {
  // The interrupt key ends the program by unwinding it: here at the second write of a buffer.
  TempDir dir;
  dir.Write("OLD.dbf", kEarlier);
  int writes = 0;
  {
    auto files = std::make_shared<WatchedWrites>([&](const std::string&) {
      if (++writes == 2) throw ProgramExit{130};
    });
    DbRig r(dir, kGenerate, "", files);
    EXPECT_FALSE(r.Run(&DataSetGenerator::GenerateDataSets));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(dir.Read("OLD.dbf"), kEarlier);
  }
  ASSERT_EQ(writes, 2);
  ExpectEarlierFileAlone(dir, "after the end of the program");
}

TEST(Interruption, AFinishedFileReplacesTheEarlierOneWithAllItsRecords) {
  TempDir dir;
  dir.Write("OLD.dbf", kEarlier);
  DbRig r(dir, kGenerate, "", std::make_shared<ForwardingFileSystem>());
  ASSERT_TRUE(r.Run(&DataSetGenerator::GenerateDataSets));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"OLD.dbf"});
  MemoryBlocks blocks(dir.Read("OLD.dbf"));
  std::optional<HeaderReading> reading = ReadDatabaseHeader(blocks.file);
  ASSERT_TRUE(reading);
  CompleteLayout(reading->info, reading->fields);
  EXPECT_EQ(reading->info.RecordCount, 5000u);
  EXPECT_TRUE(ReadRecordText(blocks.file, reading->info, 5000));
  EXPECT_FALSE(ReadRecordText(blocks.file, reading->info, 5001));
}

// Runs the generation in a child process that holds the ending-signal handling, as the
// programs do; `arm` runs in the child first. Returns the child's wait status.
int GenerateInChild(const TempDir& dir, const std::function<void()>& arm,
                    const std::function<void()>& at_second_write) {
  const pid_t child = ::fork();
  if (child == 0) {
    arm();
    posix::EndingSignalScope scope;
    int writes = 0;
    auto files = std::make_shared<WatchedWrites>(
        [&](const std::string&) {
          if (++writes == 2) at_second_write();
        },
        GuardedHostFiles());
    DbRig r(dir, kGenerate, "", files);
    r.Run(&DataSetGenerator::GenerateDataSets);
    ::_exit(r.errors.empty() ? 0 : 10 + static_cast<int>(r.errors.size()));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(Interruption, AnEndingSignalKeepsTheEarlierFile) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    dir.Write("OLD.dbf", kEarlier);
    const int status = GenerateInChild(
        dir, [] {}, [signal_number] { ::raise(signal_number); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    ExpectEarlierFileAlone(dir, strsignal(signal_number));
  }
}

TEST(Interruption, AFileSizeLimitKeepsTheEarlierFile) {
  // A limit of 100 000 bytes for every file the process writes: the default action of the
  // signal it raises ends the program; ignored, the write fails as on a full disk.
  const auto limit = [] {
    const rlimit small{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &small);
  };
  {
    TempDir dir;
    dir.Write("OLD.dbf", kEarlier);
    const int status = GenerateInChild(dir, limit, [] {});
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    ExpectEarlierFileAlone(dir, "the signal");
  }
  {
    TempDir dir;
    dir.Write("OLD.dbf", kEarlier);
    const int status = GenerateInChild(
        dir,
        [&] {
          ::signal(SIGXFSZ, SIG_IGN);
          limit();
        },
        [] {});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 11) << "one error reported";
    ExpectEarlierFileAlone(dir, "the failed write");
  }
}

}  // namespace
}  // namespace lv::db
