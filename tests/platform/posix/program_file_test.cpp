// Where the package's shared files are: found from the running program's own file, so that an
// installation into any prefix finds its own, with the configured folder as the fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/hosts/posix/posix_files.h"
#include "platform/hosts/posix/posix_host.h"
#include "tests/support/program_at.h"
#include "tests/support/temp_dir.h"

namespace lv {
namespace {

using test::ProgramAt;
using test::TempDir;

TEST(ShareFolder, BesideTheProgramsFolderWhereItIsThereElseTheConfiguredOne) {
  TempDir prefix;
  prefix.Write("bin/lvsimu", "");
  const std::string configured = "/usr/local/share/lumavero";
  ProgramAt installed(prefix.PathOf("bin/lvsimu"));
  EXPECT_EQ(ShareFolder(installed, "../share/lumavero", configured), configured)
      << "no share folder beside it (a build folder)";
  std::filesystem::create_directories(prefix.PathOf("share/lumavero"));
  EXPECT_EQ(ShareFolder(installed, "../share/lumavero", configured),
            prefix.PathOf("share/lumavero"));
  ProgramAt unknown(std::nullopt);
  EXPECT_EQ(ShareFolder(unknown, "../share/lumavero", configured), configured);
}

TEST(PosixHost, TheProgramFileIsTheRunningExecutableWithLinksFollowed) {
  PosixHost host;
  const std::optional<std::string> program = host.ProgramFile();
  ASSERT_TRUE(program);
  EXPECT_EQ(*program, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(std::filesystem::path(*program).filename(), "posix_tests");
}

}  // namespace
}  // namespace lv
