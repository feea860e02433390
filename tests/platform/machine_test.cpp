// The machine's file channels over the host's own files: what may be read as text, and what a
// name with a control character does.
#include "platform/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/frontends/headless/headless.h"
#include "platform/hosts/posix/posix_files.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A machine on the headless device whose current folder is a test's folder.
struct MachineRig {
  explicit MachineRig(const TempDir& dir)
      : front({}),
        host(std::make_shared<PosixFileSystem>()),
        machine(front, host, {.current_dir = dir.path()}) {}
  HeadlessDevice front;
  FilesOnlyHost host;
  Machine machine;
};

// The error number that `action` fails with, or 0 when it does not fail.
int ErrorOf(const std::function<void()>& action) {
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
  const auto sized = [](std::uint64_t size) {
    return [size](const TempDir& dir) {
      dir.Write("lvcfg.ini", "path\r\n");
      fs::resize_file(dir.PathOf("lvcfg.ini"), size);
    };
  };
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
    TempDir dir;
    c.make(dir);
    MachineRig rig(dir);
    EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextRead(1, "lvcfg.ini"); }), c.error) << c.what;
    if (c.error == 0) EXPECT_EQ(rig.machine.ReadLineFrom(1), "path") << c.what;
  }
  ::alarm(0);
}

TEST(MachineFiles, ANameWithAControlCharacterOpensNothing) {
  TempDir dir;
  dir.Write("victim", "keep");
  MachineRig rig(dir);
  const std::string name("victim\0.dbf", 11);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenBlockFile(1, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextWrite(2, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.OpenTextRead(3, name); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { rig.machine.StartProgram("victim\n"); }), kBadFileName);
  EXPECT_EQ(dir.Read("victim"), "keep");
}

}  // namespace
}  // namespace lv
