// The ending signals: whatever signal ends the program, the registered steps run first and the
// unfinished files are gone, and the exit status still names the signal.
#include "platform/hosts/posix/signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace lv::posix {
namespace {

int g_report_fd = -1;

extern "C" void ReportEnding() {
  const char mark = 'x';
  [[maybe_unused]] ssize_t n = ::write(g_report_fd, &mark, 1);
}

struct Ending {
  int signal_number;
  bool ignored_before;  // the program started with the signal ignored
  std::string what;
};

// Runs a child that guards a file, registers ReportEnding and then gets the signal; returns how
// the child ended and whether the step ran.
int EndChild(const Ending& ending, const std::string& file, bool& reported) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    g_report_fd = fds[1];
    if (ending.ignored_before) ::signal(ending.signal_number, SIG_IGN);
    {
      EndingSignalScope scope;
      AddEndingAction(ReportEnding);
      GuardUnfinishedFile(file);
      ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
      ::raise(ending.signal_number);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  char mark = 0;
  reported = ::read(fds[0], &mark, 1) == 1;
  ::close(fds[0]);
  return status;
}

TEST(EndingSignals, StepsRunAndUnfinishedFilesGoBeforeTheSignalEndsTheProgram) {
  const Ending endings[] = {
      {SIGTERM, false, "terminated"},     {SIGHUP, false, "hung up"},
      {SIGINT, false, "interrupted"},     {SIGPIPE, false, "broken pipe"},
      {SIGXFSZ, false, "file too large"}, {SIGUSR1, false, "user signal"},
      {SIGALRM, false, "alarm"},          {SIGPWR, false, "power failure"},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    test::TempDir dir;
    bool reported = false;
    const int status = EndChild(ending, dir.PathOf("unfinished.dbf.tmp"), reported);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), ending.signal_number);
    EXPECT_TRUE(reported) << "the ending step ran";
    EXPECT_FALSE(dir.Exists("unfinished.dbf.tmp")) << "the unfinished file is gone";
  }
}

TEST(EndingSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  test::TempDir dir;
  bool reported = true;
  const int status = EndChild({SIGHUP, true, "nohup"}, dir.PathOf("kept"), reported);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(reported);
}

TEST(EndingSignals, AForgottenFileIsKept) {
  test::TempDir dir;
  const std::string path = dir.PathOf("finished.dbf");
  dir.Write("finished.dbf", "data");
  GuardUnfinishedFile(path);
  ForgetUnfinishedFile(path);
  RunEndingActionsForTest();
  EXPECT_TRUE(dir.Exists("finished.dbf"));
}

}  // namespace
}  // namespace lv::posix
