// The terminal front end on a pseudo-terminal inside the test process: keys in, bytes out, and
// the terminal given back exactly as it was, however the program ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "tests/platform/terminal/scoped_env.h"

namespace lv {
namespace {

using test::ScopedEnv;

constexpr char kLeaveAndShowCursor[] = "\x1b[?1049l\x1b[?25h";

bool SameTermios(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

class TerminalDeviceTest : public ::testing::Test {
 protected:
  void Open(int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(::tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // What the terminal was sent since the last call.
  std::string Drain() {
    std::string out;
    char buffer[4096];
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios Modes() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }
  void ExpectGivenBack(const std::string& output) {
    EXPECT_EQ(output.rfind("\x1b[?1049h", 0), 0u) << "starts by entering the alternate screen";
    const std::string tail = kLeaveAndShowCursor;
    EXPECT_TRUE(output.size() >= tail.size() &&
                output.compare(output.size() - tail.size(), tail.size(), tail) == 0)
        << "ends by leaving the alternate screen and showing the cursor";
    EXPECT_TRUE(SameTermios(Modes(), original_)) << "terminal modes restored";
  }

  // The terminal as these tests expect it, whatever the machine's own settings: 16 colours,
  // UTF-8, braille graphics (so the terminal is not asked what it can show).
  ScopedEnv term_{"TERM", "xterm"};
  ScopedEnv colorterm_{"COLORTERM", ""};
  ScopedEnv no_color_{"NO_COLOR", ""};
  ScopedEnv charset_{"LV_CHARSET", "utf8"};
  ScopedEnv graphics_{"LV_GRAPHICS", "braille"};
  ScopedEnv escdelay_{"ESCDELAY", ""};
  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

// A machine on the terminal device of the pty.
struct TerminalRig {
  explicit TerminalRig(int fd) : device({fd, fd}), machine(device, host) {}
  TerminalDevice device;
  PosixHost host;
  Machine machine;
};

// Standard input and standard output must be a terminal that can move its cursor; else the
// program does not start and the terminal is left alone.
TEST_F(TerminalDeviceTest, NeedsATerminalThatCanMoveItsCursor) {
  Open();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  struct Case {
    int in_fd;
    int out_fd;
    const char* term;
    std::string message;
  };
  const Case cases[] = {
      {fds[0], slave_, "xterm", "lvsimu: needs a terminal: standard input is not one\n"},
      {slave_, fds[1], "xterm", "lvsimu: needs a terminal: standard output is not one\n"},
      {slave_, slave_, "dumb",
       "lvsimu: the terminal (TERM=dumb) cannot move its cursor: run it in a terminal that can, "
       "such as xterm\n"},
      {slave_, slave_, "",
       "lvsimu: TERM is not set, so the terminal's kind is unknown: set TERM (xterm, for one)\n"},
  };
  for (const Case& c : cases) {
    ScopedEnv term("TERM", c.term);
    TerminalDevice device({c.in_fd, c.out_fd});
    bool ran = false;
    testing::internal::CaptureStderr();
    int status = RunInTerminal(device, "lvsimu", [&] { ran = true; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(status, 1) << c.message;
    EXPECT_FALSE(ran) << c.message;
    EXPECT_EQ(Drain(), "") << "nothing sent to the terminal: " << c.message;
    EXPECT_TRUE(SameTermios(Modes(), original_)) << c.message;
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(TerminalDeviceTest, KeysComeDecodedAndTheTerminalGoesBack) {
  Open();
  TerminalRig rig(slave_);
  std::string keys;
  int status = RunInTerminal(rig.device, "lvsimu", [&] {
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw while running";
    EXPECT_FALSE(Modes().c_lflag & ECHO);
    EXPECT_EQ(rig.machine.PollKey(), "") << "nothing typed yet";
    Type("\x1b[Ba\x7f\r\xe2\x94\x8c");
    for (int i = 0; i < 5; ++i) keys += KeyName(rig.machine.WaitKey());
    Type("\x1b");
    keys += KeyName(rig.machine.WaitKey());  // a lone Esc, after the delay
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys, KeyName(keys::kDown) + "a" + KeyName(keys::kBackspace) + KeyName(keys::kEnter) +
                      KeyName("\xda") + KeyName(keys::kEsc));
  ExpectGivenBack(Drain());
}

TEST_F(TerminalDeviceTest, EndsWithTheStatusOfTheProgram) {
  struct Case {
    std::function<void()> program;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {[] {}, 0, ""},
      {[] { throw ProgramExit{7}; }, 7, ""},
      {[] { throw FatalError("error 5 while reporting error 53"); }, 1,
       "lvsimu: error 5 while reporting error 53\n"},
      {[] { throw std::runtime_error("broken\nin two lines"); }, 1,
       "lvsimu: broken in two lines\n"},
  };
  for (const Case& c : cases) {
    Open();
    {
      TerminalRig rig(slave_);
      testing::internal::CaptureStderr();
      EXPECT_EQ(RunInTerminal(rig.device, "lvsimu", c.program), c.status);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    ExpectGivenBack(Drain());
    TearDown();
    master_ = slave_ = -1;
  }
}

TEST_F(TerminalDeviceTest, CtrlCEndsTheProgramCleanly) {
  Open();
  TerminalRig rig(slave_);
  bool after = false;
  int status = RunInTerminal(rig.device, "lvsimu", [&] {
    Type("\x03");
    rig.machine.WaitKey();
    after = true;
  });
  EXPECT_EQ(status, 130);
  EXPECT_FALSE(after);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalDeviceTest, CtrlCDuringATuneEndsTheProgram) {
  Open();
  TerminalRig rig(slave_);
  bool after = false;
  int status = RunInTerminal(rig.device, "lvsimu", [&] {
    Type("\x03");
    rig.machine.console().PlayTune("MFP1", {Note{0.0, 60.0, 0.0}}, true);  // a minute's rest
    after = true;
  });
  EXPECT_EQ(status, 130);
  EXPECT_FALSE(after);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalDeviceTest, PresentWritesOnlyWhatChanged) {
  Open();
  TerminalRig rig(slave_);
  std::string first, second, third;
  RunInTerminal(rig.device, "lvsimu", [&] {
    rig.machine.console().Present();
    first = Drain();
    rig.machine.screen().PutCell(3, 4, 'Q', 0x70);
    rig.machine.console().Present();
    second = Drain();
    rig.machine.console().Present();
    third = Drain();
  });
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "a full draw first";
  EXPECT_EQ(second, "\x1b[3;4H\x1b[30;47mQ\x1b[H");
  EXPECT_EQ(third, "");
}

TEST_F(TerminalDeviceTest, ForegroundTuneWaitsAndKeepsTheKeys) {
  Open();
  TerminalRig rig(slave_);
  Key key;
  RunInTerminal(rig.device, "lvsimu", [&] {
    Type("x");
    rig.machine.console().PlayTune("MFL64C", {Note{440.0, 0.02, 0.005}}, true);
    rig.machine.console().PlayTune("MBL64C", {Note{440.0, 5.0, 0.0}},
                                   false);  // background: no wait
    key = rig.machine.PollKey();
  });
  EXPECT_EQ(key, "x");
}

// A command runs on the alternate screen in the terminal's normal modes; what it writes goes
// with the full redraw after it, so nothing is left on the user's own screen.
TEST_F(TerminalDeviceTest, RunCommandHandsTheTerminalOver) {
  Open();
  TerminalRig rig(slave_);
  int cooked = -1, exit_status = -1;
  std::string during;
  RunInTerminal(rig.device, "lvsimu", [&] {
    rig.machine.console().Present();
    Drain();
    cooked = rig.machine.RunCommand("stty -a | tr ' ' '\\n' | grep -qx icanon && echo written");
    during = Drain();
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw again after the command";
    exit_status = rig.machine.RunCommand("exit 3");
  });
  EXPECT_EQ(cooked, 0) << "the command ran on the terminal in its normal modes";
  EXPECT_EQ(exit_status, 3);
  EXPECT_EQ(during.find("\x1b[?1049l"), std::string::npos) << "stayed on the alternate screen";
  const std::size_t shown = during.find("\x1b[?25h");
  const std::size_t written = during.find("written");
  const std::size_t back = during.find("\x1b[?1049h");
  const std::size_t redraw = during.rfind("\x1b[2J");
  ASSERT_NE(written, std::string::npos);
  EXPECT_LT(shown, written) << "the cursor shown for the command";
  EXPECT_LT(written, back)
      << "the alternate screen entered again after it (a command may leave it)";
  EXPECT_NE(redraw, std::string::npos);
  EXPECT_LT(back, redraw) << "then drawn anew";
}

TEST_F(TerminalDeviceTest, FailedStartTakesTheTerminalAgain) {
  Open();
  TerminalRig rig(slave_);
  int code = 0;
  RunInTerminal(rig.device, "lvsimu", [&] {
    try {
      rig.machine.console().WithDeviceHandedOver(
          HandOver::kProgram, [&] { rig.host.StartProgram("/nonexistent/program", "PROGRAM"); });
    } catch (const RuntimeError& error) {
      code = error.code;
    }
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw again";
  });
  EXPECT_EQ(code, kFileNotFound);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalDeviceTest, SmallTerminalShowsANoticeUntilItGrows) {
  Open(20, 60);
  TerminalRig rig(slave_);
  std::string small, grown;
  RunInTerminal(rig.device, "lvsimu", [&] {
    rig.machine.console().Present();
    small = Drain();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::raise(SIGWINCH);  // the pty is not our controlling terminal: tell ourselves
    rig.machine.PollKey();
    grown = Drain();
  });
  EXPECT_NE(small.find("\x1b[8;25;80t"), std::string::npos) << "asked the terminal to grow";
  EXPECT_NE(small.find("\x1b[1;1HPlease make this terminal at least 80 x 24 (now 60 x 20), or"),
            std::string::npos)
      << small;
  EXPECT_NE(small.find("\x1b[2;1Hpress Esc or Ctrl+C to leave."), std::string::npos) << small;
  EXPECT_NE(grown.find("\x1b[2J"), std::string::npos) << "full draw once large enough";
  EXPECT_EQ(grown.find("Please"), std::string::npos);
  std::string rest = Drain();
  EXPECT_NE(rest.find("\x1b[8;20;60t"), std::string::npos) << "the old size given back";
}

// Esc at the size notice leaves the program, as the notice says, with a word on why; the
// program never sees the key. Ctrl+C there ends it as anywhere.
TEST_F(TerminalDeviceTest, EscAtTheSizeNoticeLeaves) {
  const std::pair<std::string, int> cases[] = {{"\x1b", 1}, {"\x03", 130}};
  for (const auto& [typed, status] : cases) {
    // A copy for the lambda below: clang 14 captures no structured binding.
    const std::string key = typed;
    Open(20, 60);
    {
      TerminalRig rig(slave_);
      bool after = false;
      testing::internal::CaptureStderr();
      const int ended = RunInTerminal(rig.device, "lvsimu", [&] {
        rig.machine.console().Present();
        Type(key);
        rig.machine.WaitKey();
        after = true;
      });
      const std::string message = testing::internal::GetCapturedStderr();
      EXPECT_EQ(ended, status);
      EXPECT_FALSE(after);
      if (status == 1) {
        EXPECT_EQ(message, "lvsimu: the terminal is smaller than 80 x 24 (60 x 20)\n");
      } else {
        EXPECT_EQ(message, "");
      }
    }
    ExpectGivenBack(Drain());
    TearDown();
    master_ = slave_ = -1;
  }
}

// A terminal that goes away while the program runs (its other end closed: every write fails)
// ends the program with status 1 at the next picture, rather than leaving it running blind.
TEST_F(TerminalDeviceTest, ATerminalThatHasGoneEndsTheProgram) {
  Open();
  TerminalRig rig(slave_);
  bool after = false;
  const int status = RunInTerminal(rig.device, "lvsimu", [&] {
    rig.machine.console().Present();
    ::close(master_);
    master_ = -1;
    rig.machine.screen().Write("anyone there?", false);
    rig.machine.console().Present();
    after = true;
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// Runs in a fresh folder for the life of the scope (the screen-picture key writes there).
class ScopedFolder {
 public:
  ScopedFolder() {
    char pattern[] = "/tmp/lvpicture-XXXXXX";
    path_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScopedFolder() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_;
};

TEST_F(TerminalDeviceTest, F12TakesAScreenPictureAndTheProgramNeverSeesIt) {
  Open();
  ScopedFolder folder;
  TerminalRig rig(slave_);
  rig.machine.screen().Write("picture me", false);
  std::string key;
  RunInTerminal(rig.device, "lvsimu", [&] {
    Type("\x1b[24~\x1b[24~x");
    key = rig.machine.WaitKey();
  });
  EXPECT_EQ(key, "x");
  std::ifstream first(folder.path() / "screen-1.json");
  std::string json((std::istreambuf_iterator<char>(first)), {});
  EXPECT_NE(json.find("picture me"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "screen-2.json"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "screen-1.pbm")) << "text mode: no pixels";
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// The other end of the pseudo-terminal as a terminal emulator would be: it collects what the
// program writes and answers the questions about what it can show, as told.
class AnsweringTerminal {
 public:
  // `answer` goes back once the device-attributes question has come ("" for a terminal that
  // does not answer); with `pieces`, in so many pieces with `gap_ms` between them.
  AnsweringTerminal(int master, std::string answer, int pieces = 1, int gap_ms = 0)
      : master_(master),
        answer_(std::move(answer)),
        pieces_(pieces),
        gap_ms_(gap_ms),
        thread_([this] { Run(); }) {}
  ~AnsweringTerminal() { Finish(); }
  // Waits until the whole answer has been written (a few seconds at most: a program that never
  // asks then fails the test's expectations instead of hanging it).
  void WaitUntilAnswered() {
    std::unique_lock<std::mutex> lock(mutex_);
    answered_changed_.wait_for(lock, std::chrono::seconds(10), [this] { return answered_; });
  }
  // Everything written, once the writer is done.
  std::string Finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return output_;
  }

 private:
  // Reads until told to stop, then what is left.
  void Run() {
    bool answered = false;
    for (;;) {
      const bool last = stop_;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, last ? 0 : 10) <= 0) {
        if (last) return;
        continue;
      }
      char buffer[65536];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
      if (!answered && output_.find("\x1b[c") != std::string::npos) {
        answered = true;
        const std::size_t size = (answer_.size() + pieces_ - 1) / pieces_;
        for (std::size_t at = 0; at < answer_.size(); at += size) {
          if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms_));
          const std::size_t length = std::min(size, answer_.size() - at);
          [[maybe_unused]] ssize_t written = ::write(master_, answer_.data() + at, length);
        }
        answered_ = true;
        answered_changed_.notify_all();
      }
    }
  }

  int master_;
  std::string answer_;
  std::size_t pieces_;
  int gap_ms_;
  std::mutex mutex_;
  std::string output_;
  bool answered_ = false;  // the whole answer written; guarded by mutex_
  std::condition_variable answered_changed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool HasBraille(const std::string& bytes) {
  for (const char* lead : {"\xe2\xa0", "\xe2\xa1", "\xe2\xa2", "\xe2\xa3"}) {
    if (bytes.find(lead) != std::string::npos) return true;
  }
  return false;
}

// The answers split anywhere, with gaps between the pieces shorter or longer than the Esc
// delay and the question's wait: none of it is ever typed as keys; the keys typed before and
// after are. The palette's answer gives 256 colours where it came within the wait.
TEST_F(TerminalDeviceTest, SplitAnswersAreNeverTyped) {
  const std::string answer =
      "x\x1b[6;13;6t\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\\x1b[?64;1;2;4;6;9;15;18;21;22c";
  struct Case {
    int pieces, gap_ms;
  };
  for (const Case c : {Case{1, 0}, Case{9, 0}, Case{5, 30}, Case{4, 200}}) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces, " + std::to_string(c.gap_ms) + " ms apart");
    Open();
    std::string output;
    std::vector<Key> keys;
    {
      AnsweringTerminal terminal(master_, answer, c.pieces, c.gap_ms);
      {
        TerminalRig rig(slave_);
        RunInTerminal(rig.device, "lvsimu", [&] {
          rig.machine.console().Present();
          keys.push_back(rig.machine.WaitKey());
          // Whatever of the answer is still to come has come before this key.
          terminal.WaitUntilAnswered();
          Type("y");
          keys.push_back(rig.machine.WaitKey());
        });
      }
      output = terminal.Finish();
    }
    EXPECT_EQ(keys, (std::vector<Key>{"x", "y"}));
    if (c.gap_ms == 0) {
      EXPECT_NE(output.find("\x1b[38;5;"), std::string::npos) << "256 colours";
    }
    TearDown();
    master_ = slave_ = -1;
  }
}

// The terminal is asked once what it can show; a sixel terminal gets the graphics screen as a
// picture in the cell size it reports, any other braille. Keys typed meanwhile are kept.
TEST_F(TerminalDeviceTest, GraphicsAsTheTerminalAnswers) {
  if (!std::filesystem::exists("/usr/share/consolefonts/default8x16.psf.gz")) {
    GTEST_SKIP() << "no console fonts: sixel pictures cannot draw their text";
  }
  struct Case {
    const char* what;
    const char* lv_graphics;
    std::string answer;
    bool asked;
    bool sixel;
    const char* size;  // the picture's raster attributes: the terminal's last row is in cells
  };
  const Case cases[] = {
      {"a sixel terminal", "", "x\x1b[6;20;10t\x1b[?64;1;2;4;6c", true, true, "\"1;1;800;480"},
      {"a sixel terminal that does not tell its cell size", "", "x\x1b[?62;4c", true, true,
       "\"1;1;640;384"},
      {"a sixel terminal claiming cells of 256 x 256: not believed", "",
       "x\x1b[6;256;256t\x1b[?64;4c", true, true, "\"1;1;640;384"},
      {"a terminal without sixel", "", "x\x1b[?65;1;9c", true, false, ""},
      {"a terminal that does not answer", "", "", true, false, ""},
      {"braille asked for", "braille", "", false, false, ""},
      {"sixel asked for, a silent terminal", "sixel", "", true, true, "\"1;1;640;384"},
  };
  for (const Case& c : cases) {
    Open();
    ScopedEnv graphics("LV_GRAPHICS", c.lv_graphics);
    std::string output;
    Key key;
    {
      AnsweringTerminal terminal(master_, c.answer);
      {
        TerminalRig rig(slave_);
        RunInTerminal(rig.device, "lvsimu", [&] {
          rig.machine.SetScreenMode(2);
          for (int x = 0; x < 640; ++x) rig.machine.screen().Pixels().Set(x, 100, 1);
          rig.machine.screen().Touch();
          rig.machine.console().Present();
          if (!c.answer.empty()) key = rig.machine.WaitKey();
        });
      }
      output = terminal.Finish();
    }
    EXPECT_EQ(output.find("\x1b[16t") != std::string::npos, c.asked) << c.what;
    EXPECT_NE(output.find("\x1b]4;130;?\x1b\\\x1b[c"), std::string::npos)
        << c.what << ": TERM=xterm: the palette is asked for too";
    EXPECT_EQ(output.find("\x1bP") != std::string::npos, c.sixel) << c.what;
    EXPECT_EQ(HasBraille(output), !c.sixel) << c.what;
    if (c.sixel) {
      EXPECT_NE(output.find(c.size), std::string::npos) << c.what;
      EXPECT_NE(output.find("\x1b[?8452h"), std::string::npos) << c.what;
      EXPECT_TRUE(output.ends_with("\x1b[?8452l\x1b[0m\x1b[2J\x1b[999;1H\x1b[?1049l\x1b[?25h"))
          << c.what;
    }
    if (!c.answer.empty()) {
      EXPECT_EQ(key, "x") << c.what << ": the key typed meanwhile";
    }
    TearDown();
    master_ = slave_ = -1;
  }
}

// The host's signal handling as a test sees it: the steps the device hands over, and the
// modes of the terminal at the moment the host would have stopped the process.
std::vector<SignalSteps::SafeStep> g_steps;
int g_terminal_fd = -1;
int g_stopped_by = 0;
termios g_modes_at_stop{};

struct RecordingSignals {
  static void Add(SignalSteps::SafeStep step) { g_steps.push_back(step); }
  static void Remove(SignalSteps::SafeStep step) { std::erase(g_steps, step); }
  static void TakeDefaultAction(int signal_number) {
    g_stopped_by = signal_number;
    ::tcgetattr(g_terminal_fd, &g_modes_at_stop);
  }
};

TEST_F(TerminalDeviceTest, TheHostsSignalStepsGiveTheTerminalBackOnAStopAndAnEnd) {
  Open();
  g_steps.clear();
  g_terminal_fd = slave_;
  g_stopped_by = 0;
  TerminalDevice device({.in_fd = slave_,
                         .out_fd = slave_,
                         .signals = {.add_ending_step = RecordingSignals::Add,
                                     .remove_ending_step = RecordingSignals::Remove,
                                     .take_default_action = RecordingSignals::TakeDefaultAction}});
  PosixHost host;
  Machine machine(device, host);
  RunInTerminal(device, "lvsimu", [&] {
    ASSERT_EQ(g_steps.size(), 1u) << "one step for the ending signals";
    // Ctrl+Z's signal: the terminal goes back before the stop and is taken again after it.
    ::raise(SIGTSTP);
    EXPECT_EQ(g_stopped_by, SIGTSTP);
    EXPECT_TRUE(SameTermios(g_modes_at_stop, original_)) << "given back";
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw again once continued";
    Drain();
    // What a signal that ends the program runs first.
    g_steps.front()();
    EXPECT_TRUE(SameTermios(Modes(), original_));
    EXPECT_NE(Drain().find(kLeaveAndShowCursor), std::string::npos) << "the normal screen";
  });
  EXPECT_TRUE(g_steps.empty()) << "the step is taken back with the terminal";
}

}  // namespace
}  // namespace lv
