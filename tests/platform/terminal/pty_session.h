// A program run on a pseudo-terminal (80 x 25 unless told otherwise), for the terminal front
// end's end-to-end tests and its benchmark. Every wait is bounded; the child is killed when the
// session ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lv::test {

// The pseudo-terminal's size in cells, and in pixels where a terminal with pixels would say.
struct PtySize {
  int rows = 25;
  int columns = 80;
  int x_pixels = 0;
  int y_pixels = 0;
};

class PtySession {
 public:
  using Sink = std::function<void(const char*, std::size_t)>;

  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // Starts `program` (argv[0] `name`, then `args`) in `dir` on a new pseudo-terminal, with the
  // environment changes given ("" as a value unsets the variable). No core files: a test may
  // end it with a signal that dumps core. False with a message when it cannot.
  bool Start(const std::string& program, const std::string& name, const std::string& dir,
             const std::vector<std::pair<std::string, std::string>>& env, std::string* error,
             const PtySize& pty_size = {}, const std::vector<std::string>& args = {}) {
    winsize size = WinsizeOf(pty_size);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      *error = "openpty failed";
      return false;
    }
    ::tcgetattr(slave_, &original_);
    pid_ = ::fork();
    if (pid_ < 0) {
      *error = "fork failed";
      return false;
    }
    if (pid_ == 0) {
      ::close(master_);
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      if (slave_ > 2) ::close(slave_);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      for (const auto& [variable, value] : env) {
        if (value.empty()) {
          ::unsetenv(variable.c_str());
        } else {
          ::setenv(variable.c_str(), value.c_str(), 1);
        }
      }
      std::vector<std::string> words{name};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      argv.reserve(words.size() + 1);
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  // Reads what the program writes for up to `timeout_ms`, or until `done` holds (checked after
  // every read). Returns whether `done` held.
  bool ReadUntil(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (done && done()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      ReadOnce(static_cast<int>(std::min<long long>(left.count(), 100)));
      if (exited_ || CheckExit()) {
        ReadOnce(0);
        return done && done();
      }
    }
  }

  // Reads what is there, waiting up to `timeout_ms` for the first byte.
  void ReadOnce(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      if (sink_) sink_(buffer, static_cast<std::size_t>(n));
    }
  }

  // Changes the terminal's size (the program is told by SIGWINCH, as a terminal emulator's
  // resize does).
  void Resize(const PtySize& pty_size) {
    winsize size = WinsizeOf(pty_size);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void Send(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  // Waits up to `timeout_ms` for the program to end, reading its output meanwhile.
  bool WaitExit(int timeout_ms) {
    ReadUntil([this] { return exited_; }, timeout_ms);
    return exited_;
  }

  bool CheckExit() {
    if (exited_ || pid_ <= 0) return exited_;
    rusage usage{};
    if (::wait4(pid_, &status_, WNOHANG, &usage) == pid_) {
      exited_ = true;
      usage_ = usage;
    }
    return exited_;
  }

  void SetSink(Sink sink) { sink_ = std::move(sink); }
  pid_t pid() const { return pid_; }
  int status() const { return status_; }
  bool exited() const { return exited_; }
  const rusage& usage() const { return usage_; }
  const std::string& output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int slave() const { return slave_; }
  const termios& original_termios() const { return original_; }

 private:
  static winsize WinsizeOf(const PtySize& pty_size) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(pty_size.rows);
    size.ws_col = static_cast<unsigned short>(pty_size.columns);
    size.ws_xpixel = static_cast<unsigned short>(pty_size.x_pixels);
    size.ws_ypixel = static_cast<unsigned short>(pty_size.y_pixels);
    return size;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  rusage usage_{};
  termios original_{};
  std::string output_;
  Sink sink_;
};

}  // namespace lv::test
