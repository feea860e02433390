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
#include "platform/frontends/terminal/terminal_modes.h"
#include "platform/hosts/posix/signals.h"
#include "platform/programs.h"

namespace lv {
namespace {

using Clock = std::chrono::steady_clock;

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
    terminal::InstallTerminalSignals();
    posix::AddEndingAction(terminal::UndoModes);
    handlers_installed = true;
  }

  void UninstallHandlers() {
    if (!handlers_installed) return;
    terminal::UninstallTerminalSignals();
    posix::RemoveEndingAction(terminal::UndoModes);
    handlers_installed = false;
  }

  // Raw keyboard, alternate screen, cursor and colours: each pushed with its undo step.
  void Take() {
    if (terminal::ModesOn()) return;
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
      terminal::PushTermios(options.in_fd, raw, original);
    }
    // Undone last, so the output ends by leaving the alternate screen and showing the cursor.
    terminal::PushBytes(options.out_fd, "", "\x1b[?25h");
    terminal::PushBytes(options.out_fd, "\x1b[?1049h", "\x1b[?1049l");
    terminal::PushBytes(options.out_fd, "", "\x1b[0m");
    CheckSize();
    if (too_small && !resize_asked) {
      // xterm and its kin resize their window on request; give the old size back at the end.
      resize_asked = true;
      static char undo_resize[32];
      std::snprintf(undo_resize, sizeof undo_resize, "\x1b[8;%d;%dt", rows, columns);
      char ask[32];
      std::snprintf(ask, sizeof ask, "\x1b[8;%d;%dt", kScreenRows, kScreenColumns);
      terminal::PushBytes(options.out_fd, "", undo_resize);
      terminal::WriteAll(options.out_fd, ask, std::strlen(ask));
    }
    Invalidate();
  }

  void GiveBack() { terminal::UndoModes(); }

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
    if (!terminal::ModesOn()) return;
    if (too_small) {
      if (!notice_shown) {
        char notice[160];
        std::snprintf(notice, sizeof notice,
                      "\x1b[0m\x1b[2J\x1b[H\x1b[?25lPlease make this terminal at least %d x %d "
                      "(now %d x %d)",
                      kScreenColumns, kScreenRows, columns, rows);
        terminal::WriteAll(options.out_fd, notice, std::strlen(notice));
        notice_shown = true;
        renderer.Invalidate();
      }
      return;
    }
    notice_shown = false;
    std::string bytes = renderer.Update(screen);
    // One write per update: the terminal never shows half a frame for long.
    if (!bytes.empty()) terminal::WriteAll(options.out_fd, bytes.data(), bytes.size());
  }

  // Events from the signal handlers: after a resize or a continuation the picture is redrawn.
  void TakeNotifications(std::vector<InputEvent>& events) {
    if (terminal::TakeNotifications() && terminal::ModesOn()) {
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
    pollfd fds[2] = {{options.in_fd, POLLIN, 0}, {terminal::NotificationFd(), POLLIN, 0}};
    if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms) > 0) {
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
  if (terminal::ModesOn()) terminal::WriteAll(impl_->options.out_fd, "\a", 1);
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
