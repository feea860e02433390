#include "platform/frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>

#include "platform/errors.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/programs.h"
#include "platform/snapshot.h"

namespace lv {
namespace {

using Clock = std::chrono::steady_clock;

// At most this often PollKey shows the screen, so a plot grows while the user watches.
constexpr auto kPollPresentInterval = std::chrono::milliseconds(33);

// --- What we set up, and how to undo it ----------------------------------------------------
//
// The terminal modes this program turns on, each with the step that undoes it, kept in a fixed
// array so that signal handlers can run it: they use nothing but write() and tcsetattr(), which
// are async-signal-safe. This, the self-pipe and the descriptors are process-wide by nature
// (signal handlers reach them), hence file-scope state; there is one terminal per process.
struct Setup {
  enum class Kind { kBytes, kTermios };
  Kind kind = Kind::kBytes;
  int fd = -1;
  const char* apply = "";  // kBytes: what turns the mode on
  const char* undo = "";   // kBytes: what turns it off
  termios apply_termios{};
  termios undo_termios{};
};

constexpr int kMaxSetups = 8;
Setup g_setups[kMaxSetups];
volatile std::sig_atomic_t g_setup_count = 0;
// True while the terminal is ours (between taking it and giving it back).
volatile std::sig_atomic_t g_taken = 0;
int g_pipe[2] = {-1, -1};

void WriteRaw(int fd, const char* bytes, std::size_t length) {
  int stalls = 0;
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && ++stalls <= 50) {
        // A descriptor in non-blocking mode: wait a little, but never for ever (a signal
        // handler may be writing).
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      return;  // the terminal is gone: nothing left to show it
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void ApplySetup(const Setup& setup) {
  if (setup.kind == Setup::Kind::kTermios) {
    ::tcsetattr(setup.fd, TCSANOW, &setup.apply_termios);
  } else {
    WriteRaw(setup.fd, setup.apply, std::strlen(setup.apply));
  }
}

void UndoSetup(const Setup& setup) {
  if (setup.kind == Setup::Kind::kTermios) {
    ::tcsetattr(setup.fd, TCSANOW, &setup.undo_termios);
  } else {
    WriteRaw(setup.fd, setup.undo, std::strlen(setup.undo));
  }
}

void PushSetup(const Setup& setup) {
  if (g_setup_count >= kMaxSetups) return;
  ApplySetup(setup);
  g_setups[g_setup_count] = setup;
  g_setup_count = g_setup_count + 1;
}

// Undoes everything, newest first, but keeps the list so that it can be applied again (after a
// suspension).
void UndoAllKeep() {
  for (int i = g_setup_count - 1; i >= 0; --i) UndoSetup(g_setups[i]);
}
void ApplyAll() {
  for (int i = 0; i < g_setup_count; ++i) ApplySetup(g_setups[i]);
}
// Undoes everything and forgets it.
void UndoAll() {
  while (g_setup_count > 0) {
    g_setup_count = g_setup_count - 1;
    UndoSetup(g_setups[g_setup_count]);
  }
  g_taken = 0;
}

void Notify(char event) {
  if (g_pipe[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &event, 1);
    errno = saved;
  }
}

// The default action of a signal, now: for an ending signal the exit status then tells how the
// program ended, for a crash the core dump happens as usual.
void RaiseWithDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

extern "C" void OnEndingSignal(int signal_number) {
  UndoAll();
  RaiseWithDefault(signal_number);
}

extern "C" void OnStopSignal(int signal_number);

extern "C" void OnContinueSignal(int) { Notify('C'); }
extern "C" void OnResizeSignal(int) { Notify('W'); }

void InstallHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

// Stops the process the way the terminal's suspend key would, with the terminal given back
// meanwhile; on continuing takes it again, and the main loop redraws.
extern "C" void OnStopSignal(int signal_number) {
  int saved = errno;
  bool taken = g_taken != 0;
  if (taken) UndoAllKeep();
  RaiseWithDefault(signal_number);
  // Continued.
  InstallHandler(signal_number, OnStopSignal);
  if (taken) ApplyAll();
  Notify('C');
  errno = saved;
}

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGABRT, SIGBUS,  SIGFPE, SIGILL};

struct SavedHandlers {
  struct sigaction ending[std::size(kEndingSignals)];
  struct sigaction stop, cont, winch;
};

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

int MillisecondsSince(Clock::time_point then) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
  return static_cast<int>(std::min<long long>(elapsed.count(), 1 << 30));
}

}  // namespace

struct TerminalFrontEnd::Impl {
  explicit Impl(TerminalOptions opts)
      : options(opts),
        renderer(terminal::ColourModeFromEnvironment(std::getenv("COLORTERM"))),
        decoder(terminal::ParseEscDelay(std::getenv("ESCDELAY"))) {}

  TerminalOptions options;
  const Screen* screen = nullptr;
  terminal::Renderer renderer;
  terminal::KeyDecoder decoder;
  std::deque<Key> held;  // keys decoded but not handed out yet (during a tune, a notice)

  bool handlers_installed = false;
  SavedHandlers saved_handlers{};
  bool have_original = false;
  termios original{};
  bool resize_asked = false;

  bool too_small = false;
  int rows = 0;
  int columns = 0;
  bool notice_shown = false;

  Clock::time_point last_byte = Clock::now();
  Clock::time_point last_present = Clock::now() - std::chrono::seconds(1);
  std::uint64_t presented_version = 0;
  bool presented_once = false;

  void InstallHandlers() {
    if (handlers_installed) return;
    CreatePipe();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = OnEndingSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(kEndingSignals[i], &action, &saved_handlers.ending[i]);
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnStopSignal;
    ::sigaction(SIGTSTP, &action, &saved_handlers.stop);
    action.sa_handler = OnContinueSignal;
    ::sigaction(SIGCONT, &action, &saved_handlers.cont);
    action.sa_handler = OnResizeSignal;
    ::sigaction(SIGWINCH, &action, &saved_handlers.winch);
    handlers_installed = true;
  }

  void UninstallHandlers() {
    if (!handlers_installed) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &saved_handlers.ending[i], nullptr);
    }
    ::sigaction(SIGTSTP, &saved_handlers.stop, nullptr);
    ::sigaction(SIGCONT, &saved_handlers.cont, nullptr);
    ::sigaction(SIGWINCH, &saved_handlers.winch, nullptr);
    handlers_installed = false;
  }

  // Raw keyboard, alternate screen, cursor and colours: each pushed with its undo step.
  void Take() {
    if (g_taken) return;
    if (!have_original && ::tcgetattr(options.in_fd, &original) == 0) have_original = true;
    if (have_original) {
      termios raw = original;
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      Setup keyboard;
      keyboard.kind = Setup::Kind::kTermios;
      keyboard.fd = options.in_fd;
      keyboard.apply_termios = raw;
      keyboard.undo_termios = original;
      PushSetup(keyboard);
    }
    // Undone last, so the output ends by leaving the alternate screen and showing the cursor.
    PushSetup(Setup{Setup::Kind::kBytes, options.out_fd, "", "\x1b[?25h", {}, {}});
    PushSetup(Setup{Setup::Kind::kBytes, options.out_fd, "\x1b[?1049h", "\x1b[?1049l", {}, {}});
    PushSetup(Setup{Setup::Kind::kBytes, options.out_fd, "", "\x1b[0m", {}, {}});
    g_taken = 1;
    CheckSize();
    if (too_small && !resize_asked) {
      // xterm and its kin resize their window on request; give the old size back at the end.
      resize_asked = true;
      static char undo_resize[32];
      std::snprintf(undo_resize, sizeof undo_resize, "\x1b[8;%d;%dt", rows, columns);
      char ask[32];
      std::snprintf(ask, sizeof ask, "\x1b[8;%d;%dt", kScreenRows, kScreenColumns);
      PushSetup(Setup{Setup::Kind::kBytes, options.out_fd, "", undo_resize, {}, {}});
      WriteRaw(options.out_fd, ask, std::strlen(ask));
    }
    renderer.Invalidate();
    presented_once = false;
  }

  void GiveBack() { UndoAll(); }

  void CheckSize() {
    winsize size{};
    if (::ioctl(options.out_fd, TIOCGWINSZ, &size) != 0 &&
        ::ioctl(options.in_fd, TIOCGWINSZ, &size) != 0) {
      too_small = false;  // size unknown: assume it fits
      return;
    }
    rows = size.ws_row;
    columns = size.ws_col;
    too_small = rows > 0 && columns > 0 && (rows < kScreenRows || columns < kScreenColumns);
  }

  void Present(bool only_if_changed) {
    if (!g_taken || screen == nullptr) return;
    if (too_small) {
      if (!notice_shown) {
        char notice[160];
        std::snprintf(notice, sizeof notice,
                      "\x1b[0m\x1b[2J\x1b[H\x1b[?25lPlease make this terminal at least %d x %d "
                      "(now %d x %d)",
                      kScreenColumns, kScreenRows, columns, rows);
        WriteRaw(options.out_fd, notice, std::strlen(notice));
        notice_shown = true;
        renderer.Invalidate();
      }
      return;
    }
    notice_shown = false;
    if (only_if_changed && presented_once && screen->Version() == presented_version) return;
    std::string bytes = renderer.Update(*screen);
    // One write per update: the terminal never shows half a frame for long.
    if (!bytes.empty()) WriteRaw(options.out_fd, bytes.data(), bytes.size());
    presented_version = screen->Version();
    presented_once = true;
    last_present = Clock::now();
  }

  // Events from the signal handlers.
  void HandleNotifications() {
    char events[64];
    bool redraw = false;
    ssize_t n;
    while ((n = ::read(g_pipe[0], events, sizeof events)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (events[i] == 'C' && g_taken) {
          // Continued after a stop: whoever had the terminal meanwhile may have changed it.
          ApplyAll();
        }
        redraw = true;
      }
    }
    if (redraw && g_taken) {
      CheckSize();
      renderer.Invalidate();
      notice_shown = false;
      Present(false);
    }
  }

  void ReadInput() {
    unsigned char bytes[256];
    ssize_t n = ::read(options.in_fd, bytes, sizeof bytes);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) decoder.Add(bytes[i]);
      last_byte = Clock::now();
      return;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal has gone (hung up): nothing can be shown or read any more.
      throw ProgramExit{1};
    }
  }

  // Waits up to `timeout_ms` (-1: no limit) for input or a notification and takes them in.
  void Pump(int timeout_ms) {
    pollfd fds[2] = {{options.in_fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    int n = ::poll(fds, g_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (n > 0) {
      if (fds[1].revents & POLLIN) HandleNotifications();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
    if (decoder.Pending()) decoder.Timeout(MillisecondsSince(last_byte));
  }

  int PumpTimeout(int limit_ms) const {
    if (!decoder.Pending()) return limit_ms;
    int left = std::max(0, decoder.EscDelayMs() - MillisecondsSince(last_byte));
    return limit_ms < 0 ? left : std::min(left, limit_ms);
  }

  // F12 is the screen-picture key: the screen as it is now goes into the current folder as
  // screen-N.json (and screen-N.pbm in a graphics mode), N the first number not yet taken.
  // The program never sees the key.
  void SavePicture() {
    if (screen == nullptr) return;
    int n = 1;
    while (std::filesystem::exists("screen-" + std::to_string(n) + ".json")) ++n;
    try {
      WriteSnapshotFiles(TakeSnapshotOf(*screen), ".", "screen-" + std::to_string(n));
    } catch (const std::exception&) {
      // A folder that cannot be written to takes no picture; the program goes on.
    }
  }

  void Suspend() {
    // The stop handler gives the terminal back, stops, and takes it again on continuing.
    ::kill(0, SIGTSTP);
  }

  // The next key for the program; Ctrl+C ends the program, Ctrl+Z suspends it.
  std::optional<Key> NextKey(bool deliver) {
    for (;;) {
      std::optional<Key> key;
      if (!held.empty() && deliver) {
        key = std::move(held.front());
        held.pop_front();
      } else {
        key = decoder.Next();
      }
      if (!key) return std::nullopt;
      if (*key == "\x03") throw ProgramExit{130};
      if (*key == "\x1a") {
        Suspend();
        continue;
      }
      if (*key == keys::kF12) {
        SavePicture();
        continue;
      }
      if (deliver) return key;
      held.push_back(std::move(*key));
    }
  }

  void Sleep(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return;
      // Keys typed meanwhile are kept for later; Ctrl+C and Ctrl+Z act at once.
      Pump(PumpTimeout(static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30))));
      NextKey(false);
    }
  }
};

TerminalFrontEnd::TerminalFrontEnd(TerminalOptions options)
    : impl_(std::make_unique<Impl>(options)) {}

TerminalFrontEnd::~TerminalFrontEnd() {
  impl_->GiveBack();
  impl_->UninstallHandlers();
}

void TerminalFrontEnd::Present() {
  impl_->screen = screen_;
  impl_->Present(false);
}

Key TerminalFrontEnd::WaitKey() {
  impl_->screen = screen_;
  for (;;) {
    if (std::optional<Key> key = impl_->NextKey(!impl_->too_small)) return *key;
    impl_->Pump(impl_->PumpTimeout(-1));
  }
}

Key TerminalFrontEnd::PollKey() {
  impl_->screen = screen_;
  impl_->Pump(0);
  if (Clock::now() - impl_->last_present >= kPollPresentInterval) impl_->Present(true);
  if (std::optional<Key> key = impl_->NextKey(!impl_->too_small)) return *key;
  return {};
}

void TerminalFrontEnd::PlayTune(std::string_view /*music*/, const std::vector<Note>& notes,
                                bool foreground) {
  if (!foreground) return;
  impl_->screen = screen_;
  impl_->Present(false);
  impl_->Sleep(TotalDuration(notes));
}

void TerminalFrontEnd::Beep() {
  if (g_taken) WriteRaw(impl_->options.out_fd, "\a", 1);
}

void TerminalFrontEnd::StartProgram(const std::string& path, const std::string& name) {
  impl_->GiveBack();
  // The new program finds the signal dispositions as they were before us.
  bool had_handlers = impl_->handlers_installed;
  impl_->UninstallHandlers();
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  ::execv(path.c_str(), argv);
  int error = errno;
  if (had_handlers) impl_->InstallHandlers();
  impl_->Take();
  impl_->screen = screen_;
  impl_->Present(false);
  throw RuntimeError(kFileNotFound, "cannot start " + path + ": " + std::strerror(error));
}

int TerminalFrontEnd::RunCommand(const std::string& line) {
  impl_->GiveBack();
  // The terminal comes back however the command ends, also when the shell cannot be started.
  struct TakeBack {
    Impl& impl;
    const Screen* screen;
    ~TakeBack() {
      impl.Take();
      impl.screen = screen;
      impl.Present(false);
    }
  } take_back{*impl_, screen_};
  // The command talks to the same terminal as the program.
  return RunShellCommand(line, impl_->options.in_fd, impl_->options.out_fd);
}

void TerminalFrontEnd::Exit(int /*status*/) { impl_->GiveBack(); }

int RunInTerminal(TerminalFrontEnd& front, const std::string& program_name,
                  const std::function<void()>& program) {
  TerminalFrontEnd::Impl& impl = *front.impl_;
  if (!::isatty(impl.options.in_fd)) {
    std::fprintf(stderr, "%s: needs a terminal\n", program_name.c_str());
    return 1;
  }
  std::string error;
  impl.InstallHandlers();
  impl.Take();
  const int status = RunToExit(program, error);
  impl.GiveBack();
  impl.UninstallHandlers();
  // After the terminal is back, so that it stays readable.
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
