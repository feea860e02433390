// Settings files that are no files: a FIFO, a device, a huge file as lvcfg.ini or LVMENU.INI
// count as files that cannot be read, and the program starts with the fallbacks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/driver.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

// The path gives a line of 27 characters, and (80 - 27) / 2 = 26.5 rounds to column 26, which is
// index 25 in the row's text.
const std::string kGoodSettings = "DATA\\\r\n2\r\n15,1,0,7\r\n";
const std::string kGoodModules = "LVSTAT,\"Statistics\"\r\n";

// One kind of unusable file. The same maker serves both tests, since it receives the full path of
// the file to create.
struct Unreadable {
  std::string what;
  std::function<void(const std::string& path)> make;
};

// Lets gtest print the kind by name in its messages instead of the bytes of the object.
std::ostream& operator<<(std::ostream& out, const Unreadable& u) { return out << u.what; }

class UnreadableSettings : public testing::TestWithParam<Unreadable> {
 protected:
  // Opening a FIFO for reading can block until a writer appears, and /dev/zero has no end. SIGALRM
  // then kills the process by default, so a hang becomes a failure.
  void SetUp() override { ::alarm(60); }  // a guard against a hang, not a time limit
  // Cancels the pending alarm, which would otherwise strike during a later test in the same
  // process.
  void TearDown() override { ::alarm(0); }
};

TEST_P(UnreadableSettings, SettingsFileFallsBackAsWhenMissing) {
  TempDir dir;
  GetParam().make(dir.PathOf("lvcfg.ini"));
  dir.Write("LVMENU.INI", kGoodModules);
  RunResult run = RunLvsimu(dir.path(), "{snaptune title}{snap menu}{Esc}");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Snap("title").Text(20), std::string(80, ' ')) << "no path line";
  const Snapshot& menu = run.Snap("menu");
  EXPECT_EQ(menu.At(6, 17).attr, 0x07);
  EXPECT_EQ(menu.At(1, 1).attr, 0x70);
  bool listed = false;
  for (int row = 1; row <= 25; ++row)
    listed |= menu.Text(row).find("1) Statistics") != std::string::npos;
  EXPECT_TRUE(listed) << "the module list was read";
}

// The good lvcfg.ini must still take effect: its path line fills row 20, which moves the message
// from row 19 to row 21, and its colours reach the menu.
TEST_P(UnreadableSettings, ModuleListFallsBackAsWhenMissing) {
  TempDir dir;
  dir.Write("lvcfg.ini", kGoodSettings);
  GetParam().make(dir.PathOf("LVMENU.INI"));
  RunResult run = RunLvsimu(dir.path(), "{snap message}{Enter}{snap menu}{Esc}");
  EXPECT_EQ(run.status, 0);
  const Snapshot& message = run.Snap("message");
  EXPECT_EQ(message.TextAt(21, 1, 51), "The file LVMENU.INI is missing or bad...Press Enter");
  EXPECT_EQ(message.Text(20).find("Default file path is :DATA\\"), 25u);
  const Snapshot& menu = run.Snap("menu");
  EXPECT_EQ(menu.At(1, 1).attr, 0x70);
  EXPECT_EQ(menu.At(6, 17).attr, 0x1f);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableSettings,
    testing::Values(
        Unreadable{"Fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
        Unreadable{"DevZero",
                   [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        Unreadable{"TwoMebibytes",
                   [](const std::string& path) {
                     {
                       // The inner block closes the stream, so the text is on disk before the file
                       // is resized.
                       std::ofstream out(path, std::ios::binary);
                       out << "DATA\\\r\n2\r\n15,1,0,7\r\n";
                     }
                     // Growing the file to 2 MiB fills the rest with zero bytes. It still begins
                     // with valid settings, so a program that read just the start would show the
                     // path line and fail the test.
                     fs::resize_file(path, 2 << 20);
                   }},
        Unreadable{"Folder", [](const std::string& path) { fs::create_directory(path); }}),
    [](const testing::TestParamInfo<Unreadable>& param_info) { return param_info.param.what; });

}  // namespace
}  // namespace lv::test
