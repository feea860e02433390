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
#include <optional>

#include "platform/errors.h"
#include "platform/frontends/terminal/capabilities.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/screen_fit.h"
#include "platform/frontends/terminal/terminal_fonts.h"
#include "platform/frontends/terminal/terminal_modes.h"
#include "platform/programs.h"

namespace lv {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point then) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then);
  return static_cast<int>(std::min<long long>(elapsed.count(), 1 << 30));
}

// How long the terminal is given, once, to say what it can show. A terminal that does not
// answer (most answer at once) costs the program this much at its start: with the rest of the
// start, less than 100 ms.
constexpr int kAnswerTimeoutMs = 90;

// The cell size taken for a sixel terminal that does not say.
constexpr int kDefaultCellWidth = 8;
constexpr int kDefaultCellHeight = 16;

// The questions: the cell's size in pixels (CSI 16 t) where sixel pictures may be drawn; the
// colour of an entry of the 256-colour palette (OSC 4) where TERM says 16 colours; last the
// primary device attributes (CSI c). Terminals answer in order and nearly all answer the last,
// so its answer ends the wait.
constexpr char kCellSizeQuestion[] = "\x1b[16t";
constexpr char kPaletteQuestion[] = "\x1b]4;130;?\x1b\\";
constexpr char kAttributesQuestion[] = "\x1b[c";
static_assert(terminal::kPaletteQuestionEntry == 130);

// How long the rest of an answer is waited for after the question's wait, so that its late
// pieces are dropped rather than typed as keys.
constexpr int kLateAnswerMs = 2000;

// Leaving the alternate screen (see Take); the colours were reset just before.
constexpr char kClearAndLeave[] = "\x1b[2J\x1b[999;1H\x1b[?1049l";

}  // namespace

struct TerminalDevice::Impl {
  explicit Impl(TerminalOptions opts)
      : options(std::move(opts)),
        env(terminal::ProcessEnvironment()),
        decoder(terminal::ParseEscDelay(std::getenv("ESCDELAY"))) {
    render.colours = terminal::ColourModeFor(env);
    render.charset = terminal::CharsetFor(env);
    const std::optional<terminal::Terminfo> entry = terminal::TerminfoFor(env);
    render.erase_fills = terminal::EraseFills(env, entry);
    if (render.charset == terminal::Charset::kAscii && entry) {
      render.line_drawing = terminal::LineDrawingOf(*entry);
    }
    renderer = std::make_unique<terminal::Renderer>(render);
  }

  TerminalOptions options;
  terminal::Environment env;
  terminal::RenderOptions render;
  std::unique_ptr<terminal::Renderer> renderer;
  terminal::KeyDecoder decoder;
  std::deque<Key> held;  // keys typed while the size notice shows

  bool have_original = false;
  termios original{};
  bool resize_asked = false;
  bool asked = false;  // the terminal was asked what it can show
  std::optional<raster::FontSet> fonts;

  terminal::Fit fit = terminal::Fit::kWhole;
  int rows = 0;
  int columns = 0;
  int x_pixels = 0;
  int y_pixels = 0;
  int hidden_row = 0;  // at 24 rows: the model's row left out
  bool notice_shown = false;
  // The screen's version last drawn; none after anything that makes the terminal's picture
  // unknown.
  std::optional<std::uint64_t> shown_version;
  std::string leave_message;  // why the device ended the program, for after the terminal is back
  Clock::time_point last_byte = Clock::now();
  Clock::time_point asked_at = Clock::now();

  // Both steps do nothing when done already.
  void InstallHandlers() {
    terminal::InstallTerminalSignals(options.signals.take_default_action);
    if (!options.signals.Empty()) options.signals.add_ending_step(terminal::UndoModes);
  }

  void UninstallHandlers() {
    terminal::UninstallTerminalSignals();
    if (!options.signals.Empty()) options.signals.remove_ending_step(terminal::UndoModes);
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
    // A command keeps the alternate screen: what it writes goes with the redraw after it.
    // Before leaving, the screen is cleared in the terminal's default colours and the cursor
    // put on the last line: a terminal without an alternate screen (GNU screen's default)
    // then shows the shell's prompt below, not in the middle of the last menu; one with it
    // clears only the alternate screen it leaves.
    terminal::PushBytes(options.out_fd, "", "\x1b[?25h");
    terminal::PushBytes(options.out_fd, "\x1b[?1049h", kClearAndLeave,
                        terminal::DuringCommands::kKept);
    terminal::PushBytes(options.out_fd, "", "\x1b[0m");
    CheckSize();
    if (fit == terminal::Fit::kTooSmall && !resize_asked) {
      // xterm and its kin resize their window on request; give the old size back at the end.
      resize_asked = true;
      // A mode like the others, so that it is asked again after a suspension.
      static char undo_resize[32];
      std::snprintf(undo_resize, sizeof undo_resize, "\x1b[8;%d;%dt", rows, columns);
      static char ask[32];
      std::snprintf(ask, sizeof ask, "\x1b[8;%d;%dt", kScreenRows, kScreenColumns);
      terminal::PushBytes(options.out_fd, ask, undo_resize, terminal::DuringCommands::kKept);
    }
    AskTerminal();
    if (render.graphics == terminal::Graphics::kSixel) {
      // After a picture on the last row the cursor stays on that row, right of the picture,
      // rather than moving below it and scrolling the screen.
      terminal::PushBytes(options.out_fd, "\x1b[?8452h", "\x1b[?8452l");
    }
    Invalidate();
  }

  // Once, with the terminal raw: how graphics and colours are shown. Keys typed meanwhile are
  // kept.
  void AskTerminal() {
    if (asked) return;
    asked = true;
    const std::optional<terminal::Graphics> chosen = terminal::GraphicsOverride(env);
    const bool ask_cell_size = !chosen || *chosen == terminal::Graphics::kSixel;
    const bool ask_palette = terminal::AskForPalette(env);
    terminal::TerminalReplies replies;
    if (ask_cell_size || ask_palette) replies = Ask(ask_cell_size, ask_palette);
    render.colours = terminal::ColourModeFor(env, replies);
    render.graphics = terminal::GraphicsFor(env, replies);
    if (render.graphics == terminal::Graphics::kSixel) {
      render.cell_width = replies.cell_width;
      render.cell_height = replies.cell_height;
      if (render.cell_width <= 0 || render.cell_height <= 0) {
        const bool told = columns > 0 && rows > 0 && terminal::CellWidth(x_pixels / columns) > 0 &&
                          terminal::CellHeight(y_pixels / rows) > 0;
        render.cell_width = told ? x_pixels / columns : kDefaultCellWidth;
        render.cell_height = told ? y_pixels / rows : kDefaultCellHeight;
      }
      std::string error;
      fonts = terminal::LoadTerminalFonts(options.font_folder, error);
      // Without a font the text of the picture cannot be drawn: characters it is.
      if (!fonts) render.graphics = terminal::Graphics::kBraille;
      render.fonts = fonts ? &*fonts : nullptr;
    }
    renderer = std::make_unique<terminal::Renderer>(render);
  }

  terminal::TerminalReplies Ask(bool cell_size, bool palette) {
    std::string questions;
    if (cell_size) questions += kCellSizeQuestion;
    if (palette) questions += kPaletteQuestion;
    questions += kAttributesQuestion;
    if (!terminal::WriteAll(options.out_fd, questions.data(), questions.size())) return {};
    asked_at = Clock::now();
    // The key decoder tells the answers, however they are split, from the keys typed meanwhile.
    decoder.AwaitReplies(true);
    std::string answer;
    terminal::TerminalReplies replies;
    while (!replies.device_attributes) {
      const int left = kAnswerTimeoutMs - MillisecondsSince(asked_at);
      if (left <= 0) break;
      pollfd fd{options.in_fd, POLLIN, 0};
      if (::poll(&fd, 1, left) <= 0) continue;
      unsigned char bytes[256];
      const ssize_t n = ::read(options.in_fd, bytes, sizeof bytes);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) decoder.Add(bytes[i]);
      last_byte = Clock::now();
      for (const std::string& reply : decoder.TakeReplies()) answer += reply;
      replies = terminal::ParseReplies(answer);
    }
    // An answer completed from now on comes too late: the decoder drops it, never types it.
    return replies;
  }

  // Gives up on answers that have not come by now; their pieces still to come are dropped
  // only while a sequence of theirs is unfinished.
  void StopAwaitingLateAnswers() {
    if (decoder.AwaitingReplies() && MillisecondsSince(asked_at) >= kLateAnswerMs) {
      decoder.AwaitReplies(false);
    }
    (void)decoder.TakeReplies();
  }

  void GiveBack() { terminal::UndoModes(); }

  void Invalidate() {
    renderer->Invalidate();
    notice_shown = false;
    shown_version.reset();
  }

  void CheckSize() {
    winsize size{};
    if (::ioctl(options.out_fd, TIOCGWINSZ, &size) != 0 &&
        ::ioctl(options.in_fd, TIOCGWINSZ, &size) != 0) {
      fit = terminal::Fit::kWhole;  // size unknown: assume it fits
      return;
    }
    rows = size.ws_row;
    columns = size.ws_col;
    x_pixels = size.ws_xpixel;
    y_pixels = size.ws_ypixel;
    fit = terminal::FitOf(rows, columns);
  }

  // Writes to the terminal; one that has gone (hung up, a broken pipe) ends the program.
  void Write(const std::string& bytes) {
    if (!bytes.empty() && !terminal::WriteAll(options.out_fd, bytes.data(), bytes.size())) {
      throw ProgramExit{1};
    }
  }

  void Show(const Screen& screen) {
    if (!terminal::ModesOn()) return;
    if (fit == terminal::Fit::kTooSmall) {
      if (!notice_shown) {
        std::string notice = "\x1b[0m\x1b[2J\x1b[?25l";
        const std::vector<std::string> lines = terminal::SizeNotice(columns, rows);
        for (std::size_t i = 0; i < lines.size(); ++i) {
          notice += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
        }
        Write(notice);
        notice_shown = true;
        renderer->Invalidate();
        shown_version.reset();
      }
      return;
    }
    notice_shown = false;
    if (screen.Version() == shown_version) return;
    hidden_row =
        fit == terminal::Fit::kLessOneRow ? terminal::ChooseHiddenRow(screen, hidden_row) : 0;
    renderer->SetTerminalRows(rows);
    // One write per update: the terminal never shows half a frame for long.
    Write(renderer->Update(screen, hidden_row));
    shown_version = screen.Version();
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
  // keys (the raw mode turned their signals off); other keys wait while the size notice shows,
  // where Esc leaves the program.
  void TakeKeys(std::vector<InputEvent>& events) {
    while (std::optional<Key> key = decoder.Next()) {
      if (*key == keys::kCtrlC) {
        events.push_back({InputEvent::Kind::kInterrupt, {}});
      } else if (*key == keys::kCtrlZ) {
        events.push_back({InputEvent::Kind::kSuspend, {}});
      } else if (*key == keys::kEsc && fit == terminal::Fit::kTooSmall) {
        leave_message = "the terminal is smaller than " + std::to_string(terminal::kLeastColumns) +
                        " x " + std::to_string(terminal::kLeastRows) + " (" +
                        std::to_string(columns) + " x " + std::to_string(rows) + ")";
        throw ProgramExit{1};
      } else {
        held.push_back(std::move(*key));
      }
    }
    if (fit == terminal::Fit::kTooSmall) return;
    for (Key& key : held) events.push_back({InputEvent::Kind::kKey, std::move(key)});
    held.clear();
  }

  // Waits up to `timeout_ms` (-1: no limit) for input or a notification and takes them in;
  // a pending Esc is given its delay.
  void Pump(int timeout_ms, std::vector<InputEvent>& events) {
    if (decoder.Pending()) {
      const int left = std::max(0, decoder.DelayMs() - MillisecondsSince(last_byte));
      timeout_ms = timeout_ms < 0 ? left : std::min(left, timeout_ms);
    }
    if (decoder.AwaitingReplies()) {
      const int left = std::max(0, kLateAnswerMs - MillisecondsSince(asked_at));
      timeout_ms = timeout_ms < 0 ? left : std::min(left, timeout_ms);
    }
    pollfd fds[2] = {{options.in_fd, POLLIN, 0}, {terminal::NotificationFd(), POLLIN, 0}};
    if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms) > 0) {
      if (fds[1].revents & POLLIN) TakeNotifications(events);
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    }
    if (decoder.Pending()) decoder.Timeout(MillisecondsSince(last_byte));
    StopAwaitingLateAnswers();
    TakeKeys(events);
  }
};

TerminalDevice::TerminalDevice(TerminalOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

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

void TerminalDevice::Release(HandOver why) {
  if (why == HandOver::kCommand) {
    // The terminal's own signals are the shell's meanwhile: Ctrl+Z stops the command too. The
    // modes stay listed, so a signal that ends the program meanwhile still undoes them.
    terminal::UninstallTerminalSignals();
    terminal::PauseModes();
  } else {
    // A program started in this one's place finds the terminal as it was.
    impl_->UninstallHandlers();
    impl_->GiveBack();
  }
}

void TerminalDevice::Reclaim(HandOver why) {
  impl_->InstallHandlers();
  if (why == HandOver::kCommand && terminal::ModesOn()) {
    // Back on the alternate screen (a full-screen command left it) and drawn anew.
    terminal::ResumeModes();
    impl_->CheckSize();
    impl_->Invalidate();
  } else {
    impl_->Take();
  }
}

CommandIo TerminalDevice::CommandStreams() const {
  // The command talks to the same terminal as the program.
  return {impl_->options.in_fd, impl_->options.out_fd};
}

bool TerminalDevice::Suspend() {
  // A session leader has no shell to stop it for (xterm -e, ssh -t): the stop would be
  // thrown away.
  if (::getsid(0) == ::getpid()) return false;
  // The stop handler gives the terminal back, stops, and takes it again on continuing; its
  // notice of the continuation is taken here, so the console's redraw is the only one.
  ::kill(0, SIGTSTP);
  terminal::TakeNotifications();
  impl_->CheckSize();
  impl_->Invalidate();
  return true;
}

int RunInTerminal(TerminalDevice& device, const std::string& program_name,
                  const std::function<void()>& program) {
  TerminalDevice::Impl& impl = *device.impl_;
  std::string refusal;
  if (!::isatty(impl.options.in_fd)) {
    refusal = "needs a terminal: standard input is not one";
  } else if (!::isatty(impl.options.out_fd)) {
    refusal = "needs a terminal: standard output is not one";
  } else {
    refusal = terminal::TerminalRefusal(impl.env);
  }
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), refusal.c_str());
    return 1;
  }
  std::string error;
  int status = 0;
  impl.InstallHandlers();
  impl.Take();
  status = RunToExit(program, error);
  impl.GiveBack();
  impl.UninstallHandlers();
  // After the terminal is back, so that it stays readable.
  if (error.empty()) error = impl.leave_message;
  if (!error.empty()) std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.c_str());
  return status;
}

}  // namespace lv
