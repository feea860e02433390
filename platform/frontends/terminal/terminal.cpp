#include "platform/frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/errors.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/hosts/posix/signals.h"
#include "platform/programs.h"

namespace lv {
namespace {

using Clock = std::chrono::steady_clock;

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
// Undoes everything and forgets it. Also the step a signal that ends the program takes.
extern "C" void UndoAll() {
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

void InstallHandler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

// Stops the process the way the terminal's suspend key would, with the terminal given back
// meanwhile; on continuing takes it again and asks for a redraw.
extern "C" void OnStopSignal(int signal_number) {
  int saved = errno;
  bool taken = g_taken != 0;
  if (taken) UndoAllKeep();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  // Continued.
  InstallHandler(signal_number, OnStopSignal);
  if (taken) ApplyAll();
  Notify('C');
  errno = saved;
}

extern "C" void OnContinueSignal(int) { Notify('C'); }
extern "C" void OnResizeSignal(int) { Notify('W'); }

// The terminal's own signals: suspension, continuation and resizing.
constexpr int kTerminalSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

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

struct TerminalDevice::Impl {
  explicit Impl(TerminalOptions opts)
      : options(opts),
        renderer(terminal::ColourModeFromEnvironment(std::getenv("COLORTERM"))),
        decoder(terminal::ParseEscDelay(std::getenv("ESCDELAY"))) {}

  TerminalOptions options;
  terminal::Renderer renderer;
  terminal::KeyDecoder decoder;
  std::deque<Key> held;  // keys typed while the size notice shows

  bool handlers_installed = false;
  struct sigaction saved[std::size(kTerminalSignals)]{};
  bool have_original = false;
  termios original{};
  bool resize_asked = false;

  bool too_small = false;
  int rows = 0;
  int columns = 0;
  bool notice_shown = false;
  Clock::time_point last_byte = Clock::now();

  void InstallHandlers() {
    if (handlers_installed) return;
    CreatePipe();
    void (*handlers[])(int) = {OnStopSignal, OnContinueSignal, OnResizeSignal};
    for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = handlers[i];
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      ::sigaction(kTerminalSignals[i], &action, &saved[i]);
    }
    posix::AddEndingAction(UndoAll);
    handlers_installed = true;
  }

  void UninstallHandlers() {
    if (!handlers_installed) return;
    for (std::size_t i = 0; i < std::size(kTerminalSignals); ++i)
      ::sigaction(kTerminalSignals[i], &saved[i], nullptr);
    posix::RemoveEndingAction(UndoAll);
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
    Invalidate();
  }

  void GiveBack() { UndoAll(); }

  void Invalidate() {
    renderer.Invalidate();
    notice_shown = false;
  }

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

  void Show(const Screen& screen) {
    if (!g_taken) return;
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
    std::string bytes = renderer.Update(screen);
    // One write per update: the terminal never shows half a frame for long.
    if (!bytes.empty()) WriteRaw(options.out_fd, bytes.data(), bytes.size());
  }

  // Events from the signal handlers: after a resize or a continuation the picture is redrawn.
  void TakeNotifications(std::vector<InputEvent>& events) {
    char bytes[64];
    bool redraw = false;
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) redraw = true;
    if (redraw && g_taken) {
      CheckSize();
      Invalidate();
      events.push_back({InputEvent::Kind::kRedraw, {}});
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

  // The decoded keys as events. Ctrl+C and Ctrl+Z are the terminal's interrupt and suspend
  // keys (the raw mode turned their signals off); other keys wait while the size notice shows.
  void TakeKeys(std::vector<InputEvent>& events) {
    while (std::optional<Key> key = decoder.Next()) {
      if (*key == keys::kCtrlC) {
        events.push_back({InputEvent::Kind::kInterrupt, {}});
      } else if (*key == keys::kCtrlZ) {
        events.push_back({InputEvent::Kind::kSuspend, {}});
      } else {
        held.push_back(std::move(*key));
      }
    }
    if (too_small) return;
    for (Key& key : held) events.push_back({InputEvent::Kind::kKey, std::move(key)});
    held.clear();
  }

  // Waits up to `timeout_ms` (-1: no limit) for input or a notification and takes them in;
  // a pending Esc is given its delay.
  void Pump(int timeout_ms, std::vector<InputEvent>& events) {
    if (decoder.Pending()) {
      const int left = std::max(0, decoder.EscDelayMs() - MillisecondsSince(last_byte));
      timeout_ms = timeout_ms < 0 ? left : std::min(left, timeout_ms);
    }
    pollfd fds[2] = {{options.in_fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    if (::poll(fds, g_pipe[0] >= 0 ? 2 : 1, timeout_ms) > 0) {
      if (fds[1].revents & POLLIN) TakeNotifications(events);
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
    if (decoder.Pending()) decoder.Timeout(MillisecondsSince(last_byte));
    TakeKeys(events);
  }
};

TerminalDevice::TerminalDevice(TerminalOptions options) : impl_(std::make_unique<Impl>(options)) {}

TerminalDevice::~TerminalDevice() {
  impl_->GiveBack();
  impl_->UninstallHandlers();
}

void TerminalDevice::Show(const Screen& screen) { impl_->Show(screen); }

void TerminalDevice::Wait(std::optional<double> timeout, std::vector<InputEvent>& events) {
  impl_->TakeKeys(events);
  if (!events.empty()) timeout = 0.0;
  int timeout_ms = -1;
  if (timeout) timeout_ms = static_cast<int>(std::min(std::ceil(*timeout * 1000.0), 1e9));
  impl_->Pump(timeout_ms, events);
}

void TerminalDevice::Bell() {
  if (g_taken) WriteRaw(impl_->options.out_fd, "\a", 1);
}

void TerminalDevice::Release(HandOver /*why*/) {
  impl_->GiveBack();
  // A program started in this one's place finds the terminal's signals as they were.
  impl_->UninstallHandlers();
}

void TerminalDevice::Reclaim(HandOver /*why*/) {
  impl_->InstallHandlers();
  impl_->Take();
}

CommandIo TerminalDevice::CommandStreams() const {
  // The command talks to the same terminal as the program.
  return {impl_->options.in_fd, impl_->options.out_fd};
}

bool TerminalDevice::Suspend() {
  // The stop handler gives the terminal back, stops, and takes it again on continuing.
  ::kill(0, SIGTSTP);
  impl_->CheckSize();
  impl_->Invalidate();
  return true;
}

int RunInTerminal(TerminalDevice& device, const std::string& program_name,
                  const std::function<void()>& program) {
  TerminalDevice::Impl& impl = *device.impl_;
  if (!::isatty(impl.options.in_fd)) {
    std::fprintf(stderr, "%s: needs a terminal\n", program_name.c_str());
    return 1;
  }
  std::string error;
  int status = 0;
  {
    posix::EndingSignalScope ending_signals;
    impl.InstallHandlers();
    impl.Take();
    status = RunToExit(program, error);
    impl.GiveBack();
    impl.UninstallHandlers();
  }
  // After the terminal is back, so that it stays readable.
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
