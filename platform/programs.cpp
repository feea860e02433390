// Finding the program file for a program name, the command tail of a started program, running
// commands through the shell, and running a program to its exit status.
#include "platform/programs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace lv {
namespace {

// The entries of a folder; none when it cannot be read (a PATH may name folders that are gone).
std::vector<DirectoryEntry> EntriesOf(FileSystem& fs, const std::string& dir) {
  try {
    return fs.List(dir);
  } catch (const RuntimeError&) {
    return {};
  }
}

// The executable file of `dir` called `name`: the exact name, or with any_case one that differs
// only in case (the lowest in byte order when there are several).
std::optional<std::string> FindIn(FileSystem& fs, const std::string& dir, const std::string& name,
                                  bool any_case) {
  const std::vector<DirectoryEntry> entries = EntriesOf(fs, dir);
  const DirectoryEntry* best = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.is_executable) continue;
    if (entry.name == name) return JoinHostPath(dir, entry.name);
    if (any_case && SameIgnoringCase(entry.name, name) &&
        (best == nullptr || entry.name < best->name)) {
      best = &entry;
    }
  }
  if (best != nullptr) return JoinHostPath(dir, best->name);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProgram(FileSystem& fs, const std::string& current_dir,
                                       const std::string& name) {
  if (name.empty()) return std::nullopt;

  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    // A path: no search, but it must still name a program file.
    const std::string path = name.front() == '/' ? name : JoinHostPath(current_dir, name);
    const std::size_t cut = path.find_last_of('/');
    const std::string dir = cut == 0 ? std::string("/") : path.substr(0, cut);
    const std::string file = path.substr(cut + 1);
    if (file.empty()) return std::nullopt;
    if (FindIn(fs, dir, file, false)) return path;
    return std::nullopt;
  }

  if (auto found = FindIn(fs, current_dir, name, true)) return found;

  const char* path_variable = std::getenv("PATH");
  if (path_variable == nullptr) return std::nullopt;
  const std::string_view search = path_variable;
  std::size_t pos = 0;
  while (pos <= search.size()) {
    std::size_t end = search.find(':', pos);
    if (end == std::string_view::npos) end = search.size();
    const std::string dir(search.substr(pos, end - pos));
    // An empty element would mean the host's working folder, which is not the program's.
    if (!dir.empty()) {
      if (auto found = FindIn(fs, dir, name, false)) return found;
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

int RunShellCommand(const std::string& line, int in_fd, int out_fd) {
  if (::access("/bin/sh", X_OK) != 0)
    throw RuntimeError(kIllegalFunctionCall, "cannot run the shell /bin/sh");
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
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
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

int RunToExit(const std::function<void()>& program, std::string& error) {
  try {
    program();
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& failure) {
    error = failure.what();
  } catch (...) {
    error = "unexpected error";
  }
  for (char& c : error) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return 1;
}

}  // namespace lv
