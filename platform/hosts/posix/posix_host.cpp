/*
 * Finds programs, replaces this process with one, or runs a command line in a child shell and
 * waits for it. The two ways of starting treat signals differently: a replacement gets back the
 * dispositions saved by signals.cpp, while a command leaves them in place except interrupt and
 * quit, which this process ignores until the child ends.
 */
#include "platform/hosts/posix/posix_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/hosts/posix/posix_files.h"
#include "platform/hosts/posix/signals.h"
#include "platform/programs.h"

namespace lv {

PosixHost::PosixHost(std::shared_ptr<FileSystem> files)
    : files_(files ? std::move(files)
                   : std::make_shared<PosixFileSystem>(UnfinishedFileGuard{
                         posix::GuardUnfinishedFile, posix::ForgetUnfinishedFile})) {}

std::optional<std::string> PosixHost::FindProgram(const std::string& current_dir,
                                                  const std::string& name) {
  const char* path = std::getenv("PATH");
  return lv::FindProgram(*files_, current_dir, name, SplitSearchPath(path != nullptr ? path : ""));
}

void PosixHost::StartProgram(const std::string& program, const std::string& name) {
  // Must come before execv, which does not return when it succeeds.
  posix::RestoreOriginalDispositions();
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  ::execv(program.c_str(), argv);
  // Saved first, since the sigaction calls in ReinstallHandlers may change errno.
  const int error = errno;
  posix::ReinstallHandlers();
  throw RuntimeError(kFileNotFound, "cannot start " + program + ": " + std::strerror(error));
}

std::optional<std::string> PosixHost::ProgramFile() {
  // With a null buffer realpath allocates the result, so it is freed here once copied.
  char* real = ::realpath("/proc/self/exe", nullptr);
  if (real == nullptr) return std::nullopt;
  std::string path = real;
  std::free(real);
  return path;
}

int PosixHost::RunCommand(const std::string& line, const CommandIo& io) {
  return RunShellCommand(line, io.in_fd, io.out_fd);
}

int RunShellCommand(const std::string& line, int in_fd, int out_fd) {
  if (::access("/bin/sh", X_OK) != 0)
    throw RuntimeError(kIllegalFunctionCall, "cannot run the shell /bin/sh");
  // Ignored before the fork, so that no key press can end this process between fork and waitpid.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Ignored signals stay ignored across exec, so the child must set them back to default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGINT, &fallback, nullptr);
    ::sigaction(SIGQUIT, &fallback, nullptr);
    if (in_fd >= 0 && in_fd != 0) ::dup2(in_fd, 0);
    if (out_fd >= 0 && out_fd != 1) ::dup2(out_fd, 1);
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child > 0) {
    // A signal handled meanwhile only interrupts the wait; any other failure counts as exit status
    // 0.
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 0;
        break;
      }
    }
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  if (child < 0) throw RuntimeError(kIllegalFunctionCall, "cannot start the shell");
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A command ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

}  // namespace lv
