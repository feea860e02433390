#include "platform/frontends/terminal/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace lv::terminal {
namespace {

// One mode: how it is turned on and off. Kept in a fixed array so that signal handlers can run
// it: they use nothing but write() and tcsetattr(), which are async-signal-safe.
struct Setup {
  enum class Kind { kBytes, kTermios };
  Kind kind = Kind::kBytes;
  int fd = -1;
  const char* apply = "";  // kBytes: what turns the mode on
  const char* undo = "";   // kBytes: what turns it off
  DuringCommands during_commands = DuringCommands::kUndone;
  termios apply_termios{};
  termios undo_termios{};
};

constexpr int kMaxSetups = 8;
Setup g_setups[kMaxSetups];
volatile std::sig_atomic_t g_setup_count = 0;
int g_pipe[2] = {-1, -1};

constexpr int kTerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction g_saved[std::size(kTerminalSignals)];
bool g_installed = false;
// The host's step that stops the process as the stop signal would; set before any handler.
void (*g_take_default_action)(int) = nullptr;

void ApplySetup(const Setup& setup) {
  if (setup.kind == Setup::Kind::kTermios) {
    ::tcsetattr(setup.fd, TCSANOW, &setup.apply_termios);
  } else {
    WriteAll(setup.fd, setup.apply, std::strlen(setup.apply));
  }
}

void UndoSetup(const Setup& setup) {
  if (setup.kind == Setup::Kind::kTermios) {
    ::tcsetattr(setup.fd, TCSANOW, &setup.undo_termios);
  } else {
    WriteAll(setup.fd, setup.undo, std::strlen(setup.undo));
  }
}

void Push(const Setup& setup) {
  if (g_setup_count >= kMaxSetups) return;
  // Listed before it is applied, and undone before it is unlisted: a signal in between undoes
  // a mode twice or one not yet on, which is harmless, never leaves one on.
  g_setups[g_setup_count] = setup;
  g_setup_count = g_setup_count + 1;
  ApplySetup(setup);
}

void Notify(char event) {
  if (g_pipe[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &event, 1);
    errno = saved;
  }
}

void InstallHandler(int signal_number, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, old);
}

// Stops the process the way the terminal's suspend key would, with the terminal given back
// meanwhile (the modes undone but kept); on continuing turns them on again and notifies.
extern "C" void OnStopSignal(int signal_number) {
  int saved = errno;
  for (int i = g_setup_count - 1; i >= 0; --i) UndoSetup(g_setups[i]);
  g_take_default_action(signal_number);
  // Continued.
  InstallHandler(signal_number, OnStopSignal, nullptr);
  for (int i = 0; i < g_setup_count; ++i) ApplySetup(g_setups[i]);
  Notify('C');
  errno = saved;
}

extern "C" void OnContinueSignal(int) { Notify('C'); }
extern "C" void OnResizeSignal(int) { Notify('W'); }

void CreatePipe() {
  if (g_pipe[0] >= 0) return;
  if (::pipe(g_pipe) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  for (int fd : g_pipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

bool WriteAll(int fd, const char* bytes, std::size_t length) {
  int stalls = 0;
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A terminal that takes nothing for seconds: the rest is dropped, the terminal stays.
        if (++stalls > 50) return true;
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void PushBytes(int fd, const char* apply, const char* undo, DuringCommands during_commands) {
  Push(Setup{Setup::Kind::kBytes, fd, apply, undo, during_commands, {}, {}});
}

void PushTermios(int fd, const termios& apply, const termios& undo) {
  Push(Setup{Setup::Kind::kTermios, fd, "", "", DuringCommands::kUndone, apply, undo});
}

bool ModesOn() { return g_setup_count > 0; }

extern "C" void UndoModes() {
  while (g_setup_count > 0) {
    UndoSetup(g_setups[g_setup_count - 1]);
    g_setup_count = g_setup_count - 1;
  }
}

void PauseModes() {
  for (int i = g_setup_count - 1; i >= 0; --i) {
    if (g_setups[i].during_commands == DuringCommands::kUndone) UndoSetup(g_setups[i]);
  }
}

void ResumeModes() {
  for (int i = 0; i < g_setup_count; ++i) ApplySetup(g_setups[i]);
}

void InstallTerminalSignals(void (*take_default_action)(int)) {
  if (g_installed) return;
  CreatePipe();
  g_take_default_action = take_default_action;
  void (*handlers[])(int) = {OnStopSignal, OnContinueSignal, OnResizeSignal};
  for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
    // Saved even where left alone, so that uninstalling puts back exactly what was found.
    ::sigaction(kTerminalSignals[i], nullptr, &g_saved[i]);
    if (kTerminalSignals[i] == SIGTSTP && take_default_action == nullptr) continue;
    InstallHandler(kTerminalSignals[i], handlers[i], nullptr);
  }
  g_installed = true;
}

void UninstallTerminalSignals() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i)
    ::sigaction(kTerminalSignals[i], &g_saved[i], nullptr);
  g_installed = false;
}

int NotificationFd() { return g_pipe[0]; }

bool TakeNotifications() {
  if (g_pipe[0] < 0) return false;
  char bytes[64];
  bool any = false;
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
  return any;
}

}  // namespace lv::terminal
