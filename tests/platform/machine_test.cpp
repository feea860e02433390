// The machine's file channels over the host's own files: what may be read as text, and what a
// name with a control character does.
#include "platform/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_files.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::NamesIn;
using test::TempDir;

// A machine on the headless device whose current folder is a test's folder.
struct MachineRig {
  explicit MachineRig(const TempDir& dir)
      : front({}),
        host(std::make_shared<PosixFileSystem>()),
        machine(front, host, {.current_dir = dir.path()}) {}
  // The order of these members matters: the machine is built from the other two, so it must be
  // declared after them, and it is then also the first to be destroyed.
  HeadlessDevice front;
  FilesOnlyHost host;
  Machine machine;
};

// The error number that `action` fails with, or 0 when it does not fail.
int ErrorOf(const std::function<void()>& action) {
  // Only RuntimeError is turned into a number. Another exception passes through and fails the
  // calling test.
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

TEST(MachineTextFiles, OnlyASmallRegularFileIsReadAsText) {
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> make;  // makes "lvcfg.ini"
    int error;
  };
  // Makes a file of exactly `size` bytes that still begins with a readable line: resize_file fills
  // the added part with zeros. The inner lambda captures the size by value because it runs after
  // the outer call has returned.
  const auto sized = [](std::uint64_t size) {
    return [size](const TempDir& dir) {
      dir.Write("lvcfg.ini", "path\r\n");
      fs::resize_file(dir.PathOf("lvcfg.ini"), size);
    };
  };
  // Opening a FIFO without a writer can block, and /dev/zero has no end, so a missing check would
  // show as a hang and not as a wrong error. The sizes bracket the limit: 1,048,576 bytes are
  // accepted and 1,048,577 are refused.
  const Case cases[] = {
      {"a FIFO", [](const TempDir& d) { ::mkfifo(d.PathOf("lvcfg.ini").c_str(), 0644); }, 75},
      {"a link to /dev/zero",
       [](const TempDir& d) { fs::create_symlink("/dev/zero", d.PathOf("lvcfg.ini")); }, 75},
      {"a link to /dev/null",
       [](const TempDir& d) { fs::create_symlink("/dev/null", d.PathOf("lvcfg.ini")); }, 75},
      {"a folder", [](const TempDir& d) { fs::create_directory(d.PathOf("lvcfg.ini")); }, 75},
      {"2 MiB", sized(2 << 20), 75},
      {"one byte more than 1 MiB", sized((1 << 20) + 1), 75},
      {"exactly 1 MiB", sized(1 << 20), 0},
      {"missing", [](const TempDir&) {}, kFileNotFound},
  };
  ::alarm(60);  // a guard against a hang, not a time limit of the test
  for (const Case& c : cases) {
    // A new folder for each case, since they all make the same name and several could not be made
    // over the one before.
    TempDir dir;
    c.make(dir);
    MachineRig rig(dir);
    EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextRead(1, "lvcfg.ini"); }), c.error) << c.what;
    if (c.error == 0) {
      // Opening without an error is not enough: the first line must come back without its line
      // end.
      EXPECT_EQ(rig.machine.ReadLineFrom(1), "path") << c.what;
    }
  }
  ::alarm(0);
}

TEST(MachineFiles, ANameWithAControlCharacterOpensNothing) {
  TempDir dir;
  dir.Write("victim", "keep");
  MachineRig rig(dir);
  // The length is given because the constructor would otherwise stop at the NUL. All 11 bytes are
  // kept, yet code that took the name as a C string would see just "victim", the file made above.
  const std::string name("victim\0.dbf", 11);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenBlockFile(1, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextWrite(2, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextRead(3, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.StartProgram("victim\n"); }), kBadFileName);
  // Had the name been cut at the NUL, opening it for writing could have emptied this file.
  EXPECT_EQ(dir.Read("victim"), "keep");
}

// --- replacements ----------------------------------------------------------------------------

Block Filled(char c) {
  // A block is 32 bytes, as the lengths expected after closing show, so one repeated letter makes
  // a block easy to recognise in the file.
  Block block;
  block.fill(static_cast<std::uint8_t>(c));
  return block;
}

TEST(MachineReplacement, TheOldFileStaysUntilTheNewOneIsClosed) {
  TempDir dir;
  dir.Write("OLD.dbf", "the earlier database");
  MachineRig rig(dir);
  // The name differs in case from the file on disk. It must be matched to OLD.dbf, and the closed
  // replacement keeps that spelling.
  rig.machine.OpenBlockReplacement(1, "old.dbf");
  EXPECT_EQ(rig.machine.Blocks(1).Size(), 0u) << "a new, empty file";
  // Blocks are numbered from 1: block 1 fills bytes 0 to 31 and block 2 bytes 32 to 63.
  rig.machine.WriteBlock(1, 1, Filled('n'));
  rig.machine.WriteBlock(1, 2, Filled('e'));
  // Flushing sends out what is pending for the new file but must not put it in the old one's
  // place; only Close does that.
  rig.machine.Blocks(1).Flush();
  EXPECT_EQ(dir.Read("OLD.dbf"), "the earlier database");
  rig.machine.Close(1);
  EXPECT_EQ(dir.Read("OLD.dbf"), std::string(32, 'n') + std::string(32, 'e'));
  // The folder holds one name, so no working file is left beside the result.
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"OLD.dbf"});
}

TEST(MachineReplacement, AnUnfinishedOneLeavesNoTrace) {
  const std::vector<std::pair<std::string, std::function<void(Machine&)>>> endings = {
      {"discarded", [](Machine& machine) { machine.Discard(1); }},
      {"discarded, then all closed",
       [](Machine& machine) {
         // After a discard, closing everything must not bring the replacement back and complete
         // it.
         machine.Discard(1);
         machine.CloseAll();
       }},
      {"left open when the machine ends", [](Machine&) {}},
  };
  for (const auto& [what, ending] : endings) {
    TempDir dir;
    dir.Write("OLD.dbf", "the earlier database");
    {
      // The inner scope destroys the machine before the folder is examined. The last ending does
      // nothing itself and depends on this.
      MachineRig rig(dir);
      rig.machine.OpenBlockReplacement(1, "OLD.dbf");
      // 5000 blocks of 32 bytes make 160,000 bytes, so a sizeable replacement is abandoned and not
      // just a single block.
      for (std::int64_t k = 1; k <= 5000; ++k) rig.machine.WriteBlock(1, k, Filled('x'));
      ending(rig.machine);
    }
    EXPECT_EQ(dir.Read("OLD.dbf"), "the earlier database") << what;
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"OLD.dbf"}) << what;
  }
}

// The host's own files, whose writes fail with a full disk once `full` is set.
class FillingDisk : public FileSystem {
 public:
  // Files opened this way get the host's plain handle, so `full` has no effect on them. Only
  // replacements are wrapped.
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override {
    return host_.Open(host_path, mode);
  }
  std::vector<DirectoryEntry> List(const std::string& host_dir) override {
    return host_.List(host_dir);
  }
  FileStatus Status(const std::string& host_path) override { return host_.Status(host_path); }
  void Remove(const std::string& host_path) override { host_.Remove(host_path); }
  std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path) override {
    return std::make_unique<Handle>(host_.OpenReplacement(host_path), full);
  }
  bool full = false;

 private:
  struct Handle : FileHandle {
    // Keeps a reference to the disk's flag, not a copy, so setting `full` also affects handles
    // that are already open. The disk must therefore outlive its handles.
    Handle(std::unique_ptr<FileHandle> file, const bool& full)
        : file_(std::move(file)), full_(full) {}
    std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
      return file_->Read(offset, data, size);
    }
    void Write(std::uint64_t offset, const void* data, std::size_t size) override {
      if (full_) throw RuntimeError(kDiskFull, "disk full");
      file_->Write(offset, data, size);
    }
    std::uint64_t Size() override { return file_->Size(); }
    void Truncate(std::uint64_t size) override { file_->Truncate(size); }
    // Fails like Write, so a full disk is also noticed when the data is forced out.
    void Sync() override {
      if (full_) throw RuntimeError(kDiskFull, "disk full");
      file_->Sync();
    }

   private:
    std::unique_ptr<FileHandle> file_;
    const bool& full_;
  };
  PosixFileSystem host_;
};

TEST(MachineReplacement, AFailedWriteKeepsTheOldFile) {
  for (const bool fails_at_close : {false, true}) {
    TempDir dir;
    dir.Write("OLD.dbf", "the earlier database");
    // The test keeps its own pointer to the disk so that it can switch `full` after the machine
    // has opened the file.
    auto disk = std::make_shared<FillingDisk>();
    HeadlessDevice front({});
    FilesOnlyHost host(disk);
    Machine machine(front, host, {.current_dir = dir.path()});
    machine.OpenBlockReplacement(1, "OLD.dbf");
    // Succeeds with the block still pending, which is why the fault can be made to appear at
    // either of two later points.
    machine.WriteBlock(1, 1, Filled('a'));
    disk->full = true;
    if (fails_at_close) {
      EXPECT_EQ(ErrorOf([&] { machine.Close(1); }), kDiskFull);  // the pending block fails here
    } else {
      // Past the buffer: the write of what is pending fails at once, and is reported there.
      EXPECT_EQ(ErrorOf([&] { machine.WriteBlock(1, 100'000, Filled('b')); }), kDiskFull);
      // With room on the disk again, Close could finish the write. It must still leave the old
      // file alone, because a block of the replacement has already been lost.
      disk->full = false;
      EXPECT_EQ(ErrorOf([&] { machine.Close(1); }), 0) << "reported once, where it failed";
    }
    EXPECT_EQ(dir.Read("OLD.dbf"), "the earlier database") << fails_at_close;
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"OLD.dbf"}) << fails_at_close;
  }
}

TEST(MachineReplacement, AFileThatMayNotBeWrittenIsNotReplaced) {
  TempDir dir;
  // A folder under the wanted name stands for a target that cannot be written. It has to be
  // refused on opening, before any block is accepted.
  fs::create_directory(dir.PathOf("FOLDER.dbf"));
  MachineRig rig(dir);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenBlockReplacement(1, "FOLDER.dbf"); }),
            kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { rig.machine.Blocks(1); }), kBadFileNumber) << "the channel stays free";
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"FOLDER.dbf"});
}

}  // namespace
}  // namespace lv
