// The built program ovhelp: beside lvsimu in the build folder, found on PATH, and run on a
// pseudo-terminal as the help key runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/platform/terminal/pty_session.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kBuildFolder = LV_BINARY_DIR;
const std::string kViewer = kBuildFolder + "/ovhelp";
constexpr int kTimeoutMs = 10000;
constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l";

// Runs a shell command; its exit status, -1 when it did not end normally.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OvhelpProgram, IsBesideLvsimuAndFoundOnPath) {
  struct stat info {};
  ASSERT_EQ(::stat(kViewer.c_str(), &info), 0) << kViewer;
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0);
  EXPECT_EQ(::stat((kBuildFolder + "/lvsimu").c_str(), &info), 0);

  TempDir dir;
  const std::string command = "PATH='" + kBuildFolder + "':/usr/bin:/bin; command -v ovhelp >'" +
                              dir.PathOf("found.txt") + "'";
  ASSERT_EQ(Shell(command), 0);
  EXPECT_EQ(dir.Read("found.txt"), kViewer + "\n");
}

TEST(OvhelpProgram, WithoutATerminalItSaysSo) {
  TempDir dir;
  EXPECT_EQ(Shell("cd '" + dir.path() + "' && '" + kViewer +
                  "' lumavero.hlp / 31 </dev/null >out.txt 2>err.txt"),
            1);
  EXPECT_EQ(dir.Read("err.txt"), "ovhelp: needs a terminal: standard input is not one\n");
}

// The viewer started by a small script on a pseudo-terminal, as the command processor starts
// it for the help key.
struct ViewerSession {
  ViewerSession(const TempDir& dir, const std::string& arguments) {
    dir.Write("run-help", "#!/bin/sh\nexec '" + kViewer + "' " + arguments + "\n");
    ::chmod(dir.PathOf("run-help").c_str(), 0755);
    std::string error;
    started = session.Start(dir.PathOf("run-help"), "run-help", dir.path(),
                            {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}}, &error);
    EXPECT_TRUE(started) << error;
  }
  bool Shows(const std::string& text) {
    return session.ReadUntil([&] { return session.output().find(text) != std::string::npos; },
                             kTimeoutMs);
  }
  PtySession session;
  bool started = false;
};

TEST(OvhelpProgram, ShowsTheHelpBesideItselfAndLeavesWithEsc) {
  TempDir dir;  // no help file here: the build folder's copy is beside the viewer
  ViewerSession viewer(dir, "lumavero.hlp / 31");
  ASSERT_TRUE(viewer.started);
  ASSERT_TRUE(viewer.Shows("Moving around this help")) << viewer.session.output();
  viewer.session.Send("\x1b");
  ASSERT_TRUE(viewer.session.WaitExit(kTimeoutMs));
  EXPECT_TRUE(WIFEXITED(viewer.session.status()));
  EXPECT_EQ(WEXITSTATUS(viewer.session.status()), 0);
  EXPECT_NE(viewer.session.output().rfind(kLeaveAlternateScreen), std::string::npos);
}

TEST(OvhelpProgram, AMissingHelpFileIsAMessageAndAFailingStatus) {
  TempDir dir;
  ViewerSession viewer(dir, "nothere.hlp / 31");
  ASSERT_TRUE(viewer.started);
  ASSERT_TRUE(viewer.Shows("was not found.")) << viewer.session.output();
  viewer.session.Send("\r");
  ASSERT_TRUE(viewer.session.WaitExit(kTimeoutMs));
  EXPECT_TRUE(WIFEXITED(viewer.session.status()));
  EXPECT_EQ(WEXITSTATUS(viewer.session.status()), 1);
  EXPECT_NE(viewer.session.output().rfind(kLeaveAlternateScreen), std::string::npos);
}

}  // namespace
}  // namespace lv::test
