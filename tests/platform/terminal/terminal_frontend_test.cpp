// The terminal front end on a pseudo-terminal inside the test process: keys in, bytes out, and
// the terminal given back exactly as it was, however the program ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/errors.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace lv {
namespace {

// ExpectGivenBack compares these bytes with the very end of the output, so the order matters:
// first leave the alternate screen, then show the cursor, with nothing sent after them.
constexpr char kLeaveAndShowCursor[] = "\x1b[?1049l\x1b[?25h";

// Compares the four flag words and the control characters one by one. The line speeds are not
// looked at.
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

// Sets an environment variable for the life of the scope ("" unsets it).
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; string literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv and unsetenv may invalidate what
    // getenv returned. A variable that was not set stays nullopt and is unset again at the end.
    if (const char* old = std::getenv(name)) old_ = old;
    if (*value == '\0') {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TerminalFrontEndTest : public ::testing::Test {
 protected:
  // Makes the pseudo-terminal that the test drives from the master side while the front end uses
  // the slave. The modes are saved before any front end touches them, as the reference for
  // ExpectGivenBack.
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
    // A timeout of 0 takes what is already there and never waits, so an empty result means that
    // nothing was pending.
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
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(output.rfind("\x1b[?1049h", 0), 0u) << "starts by entering the alternate screen";
    const std::string tail = kLeaveAndShowCursor;
    EXPECT_TRUE(output.size() >= tail.size() &&
                output.compare(output.size() - tail.size(), tail.size(), tail) == 0)
        << "ends by leaving the alternate screen and showing the cursor";
    EXPECT_TRUE(SameTermios(Modes(), original_)) << "terminal modes restored";
  }

  // Unset before the test body creates its front end, so the colours and the Esc delay do not
  // depend on the environment the tests are run from.
  ScopedEnv colorterm_{"COLORTERM", ""};
  ScopedEnv escdelay_{"ESCDELAY", ""};
  // -1 means not open. A test that never calls Open leaves TearDown nothing to close.
  int master_ = -1;
  int slave_ = -1;
  termios original_{};
  Screen screen_;
};

TEST_F(TerminalFrontEndTest, NeedsATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Both ends of a pipe are valid descriptors but no terminal, so the program must be refused
  // before it runs.
  TerminalFrontEnd front({fds[0], fds[1]});
  bool ran = false;
  testing::internal::CaptureStderr();
  int status = RunInTerminal(front, "lvsimu", [&] { ran = true; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lvsimu: needs a terminal\n");
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(ran);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(TerminalFrontEndTest, KeysComeDecodedAndTheTerminalGoesBack) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  std::string keys;
  int status = RunInTerminal(front, "lvsimu", [&] {
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw while running";
    EXPECT_FALSE(Modes().c_lflag & ECHO);
    EXPECT_EQ(front.PollKey(), "") << "nothing typed yet";
    // Nine bytes that make five keys: ESC [ B is Down, then a, 0x7f for Backspace, CR for Enter,
    // and the three UTF-8 bytes of a box corner, which arrive as the single code page 437 byte
    // 0xDA.
    Type("\x1b[Ba\x7f\r\xe2\x94\x8c");
    for (int i = 0; i < 5; ++i) keys += KeyName(front.WaitKey());
    // Sent only after the other keys are read, with nothing behind it, or it could be taken for
    // the start of a sequence.
    Type("\x1b");
    keys += KeyName(front.WaitKey());  // a lone Esc, after the delay
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys, KeyName(keys::kDown) + "a" + KeyName(keys::kBackspace) + KeyName(keys::kEnter) +
                      KeyName("\xda") + KeyName(keys::kEsc));
  ExpectGivenBack(Drain());
}

TEST_F(TerminalFrontEndTest, EndsWithTheStatusOfTheProgram) {
  struct Case {
    std::function<void()> program;
    int status;
    std::string message;
  };
  // ProgramExit carries its own status and prints nothing; other exceptions give status 1 and one
  // line on stderr, with the newline in the message turned into a space.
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
      // The inner scope destroys the front end before the output and the modes are checked.
      TerminalFrontEnd front({slave_, slave_});
      front.Attach(screen_);
      testing::internal::CaptureStderr();
      EXPECT_EQ(RunInTerminal(front, "lvsimu", c.program), c.status);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    ExpectGivenBack(Drain());
    // Closed by hand so that the next case gets a fresh pseudo-terminal. The descriptors then go
    // back to -1, or the fixture's own TearDown would close the same numbers twice.
    TearDown();
    master_ = slave_ = -1;
  }
}

TEST_F(TerminalFrontEndTest, CtrlCEndsTheProgramCleanly) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  bool after = false;
  int status = RunInTerminal(front, "lvsimu", [&] {
    Type("\x03");
    front.WaitKey();
    after = true;
  });
  // 128 + 2, the shell's convention for a program ended by SIGINT. WaitKey does not return, so the
  // line after it never runs.
  EXPECT_EQ(status, 130);
  EXPECT_FALSE(after);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalFrontEndTest, CtrlCDuringATuneEndsTheProgram) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  bool after = false;
  int status = RunInTerminal(front, "lvsimu", [&] {
    Type("\x03");
    front.PlayTune("MFP1", {Note{0.0, 60.0, 0.0}}, true);  // a minute's rest
    after = true;
  });
  EXPECT_EQ(status, 130);
  EXPECT_FALSE(after);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalFrontEndTest, PresentWritesOnlyWhatChanged) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  std::string first, second, third;
  RunInTerminal(front, "lvsimu", [&] {
    front.Present();
    first = Drain();
    screen_.PutCell(3, 4, 'Q', 0x70);
    front.Present();
    second = Drain();
    front.Present();
    third = Drain();
  });
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "a full draw first";
  // Row 3, column 4, counted from 1; attribute 0x70 becomes black on white (30;47); then the
  // cursor goes back to its place at the top left.
  EXPECT_EQ(second, "\x1b[3;4H\x1b[30;47mQ\x1b[H");
  EXPECT_EQ(third, "");
}

TEST_F(TerminalFrontEndTest, ForegroundTuneWaitsAndKeepsTheKeys) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  Key key;
  RunInTerminal(front, "lvsimu", [&] {
    Type("x");
    front.PlayTune("MFL64C", {Note{440.0, 0.02, 0.005}}, true);
    // The last argument decides whether the call waits for the tune to end.
    front.PlayTune("MBL64C", {Note{440.0, 5.0, 0.0}}, false);  // background: no wait
    key = front.PollKey();
  });
  EXPECT_EQ(key, "x");
}

TEST_F(TerminalFrontEndTest, RunCommandHandsTheTerminalOver) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  int cooked = -1, exit_status = -1;
  std::string during;
  RunInTerminal(front, "lvsimu", [&] {
    front.Present();
    // Throws the first draw away, so that the full redraw found in the later output can only come
    // from after the command.
    Drain();
    // grep -x wants a whole line, so the "-icanon" that stty prints in raw mode does not match and
    // the status would be 1 instead of 0.
    cooked = front.RunCommand("stty -a | tr ' ' '\\n' | grep -qx icanon");
    during = Drain();
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw again after the command";
    exit_status = front.RunCommand("exit 3");
  });
  EXPECT_EQ(cooked, 0) << "the command ran on the terminal in its normal modes";
  EXPECT_EQ(exit_status, 3);
  EXPECT_NE(during.find("\x1b[?1049l"), std::string::npos) << "left the alternate screen";
  EXPECT_NE(during.rfind("\x1b[2J"), std::string::npos) << "drew everything again after";
}

TEST_F(TerminalFrontEndTest, FailedStartTakesTheTerminalAgain) {
  Open();
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  int code = 0;
  RunInTerminal(front, "lvsimu", [&] {
    try {
      // A failed start is reported by an exception; if none came, code would stay 0 and the check
      // below would fail.
      front.StartProgram("/nonexistent/program", "PROGRAM");
    } catch (const RuntimeError& error) {
      code = error.code;
    }
    EXPECT_FALSE(Modes().c_lflag & ICANON) << "raw again";
  });
  EXPECT_EQ(code, kFileNotFound);
  ExpectGivenBack(Drain());
}

TEST_F(TerminalFrontEndTest, SmallTerminalShowsANoticeUntilItGrows) {
  Open(20, 60);
  TerminalFrontEnd front({slave_, slave_});
  front.Attach(screen_);
  std::string small, grown;
  RunInTerminal(front, "lvsimu", [&] {
    front.Present();
    small = Drain();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::raise(SIGWINCH);  // the pty is not our controlling terminal: tell ourselves
    // Present is not called again here: the redraw at the new size has to come out of PollKey.
    front.PollKey();
    grown = Drain();
  });
  EXPECT_NE(small.find("\x1b[8;25;80t"), std::string::npos) << "asked the terminal to grow";
  EXPECT_NE(small.find("Please make this terminal at least 80 x 25 (now 60 x 20)"),
            std::string::npos)
      << small;
  EXPECT_NE(grown.find("\x1b[2J"), std::string::npos) << "full draw once large enough";
  EXPECT_EQ(grown.find("Please"), std::string::npos);
  // Read after RunInTerminal has returned, so it holds what was sent on leaving. The sequence
  // gives rows before columns, 20;60, while the notice says 60 x 20.
  std::string rest = Drain();
  EXPECT_NE(rest.find("\x1b[8;20;60t"), std::string::npos) << "the old size given back";
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// Runs in a fresh folder for the life of the scope (the screen-picture key writes there).
class ScopedFolder {
 public:
  ScopedFolder() {
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lvpicture-XXXXXX";
    path_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScopedFolder() {
    // Goes back first, so that the process is not left in a folder that no longer exists. The
    // working directory belongs to the whole process.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_;
};

TEST_F(TerminalFrontEndTest, F12TakesAScreenPictureAndTheProgramNeverSeesIt) {
  Open();
  ScopedFolder folder;
  TerminalFrontEnd front({slave_, slave_});
  screen_.Write("picture me", false);
  front.Attach(screen_);
  std::string key;
  RunInTerminal(front, "lvsimu", [&] {
    // Two F12 sequences and then x: a single WaitKey must deal with both pictures and return only
    // the x.
    Type("\x1b[24~\x1b[24~x");
    key = front.WaitKey();
  });
  EXPECT_EQ(key, "x");
  std::ifstream first(folder.path() / "screen-1.json");
  std::string json((std::istreambuf_iterator<char>(first)), {});
  EXPECT_NE(json.find("picture me"), std::string::npos);
  // The second picture gets the next number and does not replace the first.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "screen-2.json"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "screen-1.pbm")) << "text mode: no pixels";
}

}  // namespace
}  // namespace lv
