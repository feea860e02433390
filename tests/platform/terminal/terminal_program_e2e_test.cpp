// LVSIMU on a pseudo-terminal as users run it: in a locale without UTF-8, with its output in a
// pipe, ended by any signal, and with the help key running a command on its terminal.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/terminal_fonts.h"
#include "platform/raster/frame.h"
#include "tests/platform/terminal/emulator.h"
#include "tests/platform/terminal/pty_session.h"
#include "tests/platform/terminal/screen_of.h"
#include "tests/platform/terminal/sixel_decoder.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kBuildFolder = LV_BINARY_DIR;
const std::string kLvsimu = kBuildFolder + "/lvsimu";
constexpr int kStartTimeoutMs = 15000;  // the title screen alone stays 2.25 s
constexpr int kKeyTimeoutMs = 5000;
constexpr char kLeaveAndShowCursor[] = "\x1b[?1049l\x1b[?25h";

using Env = std::vector<std::pair<std::string, std::string>>;

// The terminal as a test wants it, whatever the machine's settings; `more` adds or overrides.
// xterm's terminfo entry as ncurses ships it, whatever the machine has installed.
const std::string kTerminfoFixtures = std::string(LV_SOURCE_DIR) + "/tests/fixtures/terminfo";

Env TestEnv(const Env& more = {}) {
  Env env = {{"TERM", "xterm"},
             {"COLORTERM", ""},
             {"NO_COLOR", ""},
             {"LV_CHARSET", ""},
             {"LV_GRAPHICS", "braille"},
             {"ESCDELAY", ""},
             {"LC_ALL", ""},
             {"LC_CTYPE", ""},
             {"LANG", "C.UTF-8"},
             {"TERMINFO", kTerminfoFixtures}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// From a demonstration's question back to the menu, then Esc there (the menu forgets keys typed
// ahead of it).
void BackToTheMenuAndLeave(PtySession& session) {
  const std::size_t before = session.output().size();
  session.Send("q\r");
  ASSERT_TRUE(session.ReadUntil(
      [&] { return session.output().find("List values", before) != std::string::npos; },
      kStartTimeoutMs))
      << "not back at the menu";
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitExit(kKeyTimeoutMs)) << "did not end at Esc";
}

class ProgramOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat info {};
    ASSERT_EQ(::stat(kLvsimu.c_str(), &info), 0) << kLvsimu << " is not built";
  }

  // Starts lvsimu (or `program`) in the test's folder and waits for the notice about the
  // missing module list, the program's first screen.
  void Start(const Env& env, const std::string& program = kLvsimu,
             const std::vector<std::string>& args = {}) {
    std::string error;
    ASSERT_TRUE(session_.Start(program, "lvsimu", dir_.path(), env, &error, {}, args)) << error;
    session_.SetSink([this](const char* bytes, std::size_t n) { emulator_.Feed(bytes, n); });
  }
  void WaitForNotice() {
    ASSERT_TRUE(
        session_.ReadUntil([&] { return emulator_.Contains("LVMENU.INI"); }, kStartTimeoutMs))
        << "no notice about LVMENU.INI; the screen shows:\n"
        << emulator_.Text();
  }
  void ExpectTerminalAsItWas() {
    termios now{};
    ASSERT_EQ(::tcgetattr(session_.slave(), &now), 0);
    EXPECT_TRUE(SameTermios(now, session_.original_termios())) << "terminal modes not restored";
    EXPECT_FALSE(emulator_.alternate_screen());
    EXPECT_TRUE(emulator_.cursor_visible());
  }

  TempDir dir_;
  PtySession session_;
  Emulator emulator_{terminal::ColourMode::kAnsi16};
};

// A locale whose character set is not UTF-8 gets nothing above ASCII, the frames and the
// graphics included (the frames through xterm's line-drawing set); LV_CHARSET overrides the
// locale either way.
struct CharsetCase {
  const char* name;
  const char* lang;
  const char* lv_charset;
  bool utf8;
};
class LocaleCharset : public ProgramOnATerminal,
                      public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(LocaleCharset, IsFollowed) {
  const CharsetCase& c = GetParam();
  Start(TestEnv({{"LANG", c.lang}, {"LV_CHARSET", c.lv_charset}}));
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("LVMENU.INI") != std::string::npos; }, kStartTimeoutMs));
  session_.Send("\r");
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("List values") != std::string::npos; }, kStartTimeoutMs));
  session_.Send("b\r");  // the confidence intervals: a graphics screen
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("(Q)uit") != std::string::npos; }, kStartTimeoutMs));
  BackToTheMenuAndLeave(session_);
  std::size_t above_ascii = 0;
  for (unsigned char byte : session_.output()) above_ascii += byte >= 0x80;
  if (c.utf8) {
    EXPECT_NE(session_.output().find("┌──"), std::string::npos);
    // Braille dots (U+2800..U+28FF: E2 A0..A3 in UTF-8) in the plot.
    bool braille = false;
    for (const char* lead : {"\xe2\xa0", "\xe2\xa1", "\xe2\xa2", "\xe2\xa3"})
      braille = braille || session_.output().find(lead) != std::string::npos;
    EXPECT_TRUE(braille) << "braille dots in the plot";
  } else {
    EXPECT_EQ(above_ascii, 0u);
    EXPECT_NE(session_.output().find("\x1b(0lqq"), std::string::npos);
    EXPECT_EQ(session_.output().find("+--"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleCharset,
    ::testing::Values(CharsetCase{"C", "C", "", false}, CharsetCase{"CUtf8", "C.UTF-8", "", true},
                      CharsetCase{"COverridden", "C", "utf8", true},
                      CharsetCase{"CUtf8Overridden", "C.UTF-8", "ascii", false}),
    [](const ::testing::TestParamInfo<CharsetCase>& param_info) {
      return std::string(param_info.param.name);
    });

// With its output in a pipe the program says so and ends at once, the terminal untouched
// (`lvsimu | head -c 3000` once left echo off).
TEST_F(ProgramOnATerminal, OutputNotATerminalIsRefused) {
  Start(TestEnv(), "/bin/sh", {"-c", "'" + kLvsimu + "' | head -c 3000; echo; echo \"status $?\""});
  ASSERT_TRUE(session_.WaitExit(kKeyTimeoutMs));
  EXPECT_NE(session_.output().find("lvsimu: needs a terminal: standard output is not one"),
            std::string::npos)
      << session_.output();
  EXPECT_EQ(session_.output().find("\x1b[?1049h"), std::string::npos) << "never took the terminal";
  ExpectTerminalAsItWas();

  // The status of the program itself, not of head.
  PtySession status_session;
  std::string error;
  ASSERT_TRUE(status_session.Start("/bin/sh", "sh", dir_.path(), TestEnv(), &error, {},
                                   {"-c", "'" + kLvsimu + "' >/dev/null; echo \"status $?\""}));
  ASSERT_TRUE(status_session.WaitExit(kKeyTimeoutMs));
  EXPECT_NE(status_session.output().find("status 1"), std::string::npos) << status_session.output();
}

// Every signal that ends the program gives the terminal back first, and the program still ends
// by that signal.
class EndingSignal : public ProgramOnATerminal, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, GivesTheTerminalBack) {
  Start(TestEnv());
  WaitForNotice();
  if (HasFatalFailure()) return;
  ::kill(session_.pid(), GetParam());
  ASSERT_TRUE(session_.WaitExit(kKeyTimeoutMs)) << "did not end";
  ASSERT_TRUE(WIFSIGNALED(session_.status())) << "status " << session_.status();
  EXPECT_EQ(WTERMSIG(session_.status()), GetParam());
  EXPECT_TRUE(EndsWith(session_.output(), kLeaveAndShowCursor))
      << "the output does not end by leaving the alternate screen and showing the cursor";
  ExpectTerminalAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                           SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGHUP,
                                           SIGQUIT, SIGABRT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

// The help key runs a command on the program's terminal: whatever it writes goes with the
// redraw after it, on the alternate screen, and nothing of it is left on the user's screen.
TEST_F(ProgramOnATerminal, HelpCommandLeavesNothingBehind) {
  std::filesystem::create_directory(dir_.PathOf("bin"));
  dir_.Write("bin/ovhelp", "#!/bin/sh\necho 'ovhelp wrote this'\n");
  ASSERT_EQ(::chmod(dir_.PathOf("bin/ovhelp").c_str(), 0755), 0);
  TempDir model_dir;
  const RunResult model = RunLvsimu(model_dir.path(), "{Enter}{snap menu}{F1}{snap after}{Esc}");
  Start(TestEnv({{"PATH", dir_.PathOf("bin") + ":/usr/bin:/bin"}}));
  WaitForNotice();
  if (HasFatalFailure()) return;
  session_.Send("\r");
  ASSERT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("menu")).empty(); },
                                 kStartTimeoutMs));
  session_.Send("\x1bOP");  // F1
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("ovhelp wrote this") != std::string::npos; },
      kKeyTimeoutMs))
      << "the command did not run";
  EXPECT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("after")).empty(); },
                                 kKeyTimeoutMs))
      << emulator_.Difference(model.Snap("after")) << "\nthe screen shows:\n"
      << emulator_.Text();
  EXPECT_TRUE(emulator_.alternate_screen());
  EXPECT_FALSE(emulator_.Contains("ovhelp wrote this"));
  session_.Send("\x1b");
  ASSERT_TRUE(session_.WaitExit(kKeyTimeoutMs));
  ExpectTerminalAsItWas();
  EXPECT_FALSE(emulator_.Contains("ovhelp wrote this")) << "left on the user's screen";
}

// F1 with no help viewer to be found: the shell's "not found" is gone with the redraw, and the
// program's own message says what happened until a key is pressed.
TEST_F(ProgramOnATerminal, HelpKeyWithoutTheViewerSaysSo) {
  std::filesystem::create_directory(dir_.PathOf("empty"));
  TempDir model_dir;
  RunOptions options;
  options.command_status = 127;
  const RunResult model = RunLvsimu(
      model_dir.path(), "{Enter}{snap menu}{F1}{snap message}{Enter}{snap after}{Esc}", options);
  Start(TestEnv({{"PATH", dir_.PathOf("empty")}}));
  WaitForNotice();
  if (HasFatalFailure()) return;
  session_.Send("\r");
  ASSERT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("menu")).empty(); },
                                 kStartTimeoutMs));
  session_.Send("\x1bOP");  // F1
  EXPECT_TRUE(session_.ReadUntil(
      [&] { return emulator_.Difference(model.Snap("message")).empty(); }, kKeyTimeoutMs))
      << emulator_.Difference(model.Snap("message")) << "\nthe screen shows:\n"
      << emulator_.Text();
  EXPECT_TRUE(emulator_.Contains("ovhelp"));
  session_.Send("\r");
  EXPECT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("after")).empty(); },
                                 kKeyTimeoutMs))
      << emulator_.Difference(model.Snap("after")) << "\nthe screen shows:\n"
      << emulator_.Text();
  session_.Send("\x1b");
  ASSERT_TRUE(session_.WaitExit(kKeyTimeoutMs));
  ExpectTerminalAsItWas();
}

// F1 with the real help viewer found on PATH: it shows the help, Esc leaves it, and the
// program's menu is back.
TEST_F(ProgramOnATerminal, HelpKeyWithTheRealViewerComesBackToTheMenu) {
  TempDir model_dir;
  const RunResult model = RunLvsimu(model_dir.path(), "{Enter}{snap menu}{F1}{snap after}{Esc}");
  Start(TestEnv({{"PATH", kBuildFolder + ":/usr/bin:/bin"}}));
  WaitForNotice();
  if (HasFatalFailure()) return;
  session_.Send("\r");
  ASSERT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("menu")).empty(); },
                                 kStartTimeoutMs));
  session_.Send("\x1bOP");  // F1
  ASSERT_TRUE(session_.ReadUntil([&] { return emulator_.Contains("This is the help for LVSIMU"); },
                                 kKeyTimeoutMs))
      << "the viewer does not show; the screen shows:\n"
      << emulator_.Text();
  session_.Send("\x1b");
  EXPECT_TRUE(session_.ReadUntil([&] { return emulator_.Difference(model.Snap("after")).empty(); },
                                 kKeyTimeoutMs))
      << emulator_.Difference(model.Snap("after")) << "\nthe screen shows:\n"
      << emulator_.Text();
  EXPECT_TRUE(emulator_.alternate_screen()) << "back on the alternate screen";
  session_.Send("\x1b");
  ASSERT_TRUE(session_.WaitExit(kKeyTimeoutMs));
  EXPECT_TRUE(WIFEXITED(session_.status()) && WEXITSTATUS(session_.status()) == 0);
  ExpectTerminalAsItWas();
}

// The confidence-interval plot of the running program as sixel pictures: they decode, cover the
// 80 x 24 cells above the terminal's last row (which a picture never reaches: it would scroll
// xterm) in the pty's cell size, and the title row (the same in every run) has the model's
// pixels.
TEST_F(ProgramOnATerminal, SixelPlotDecodes) {
  if (!std::filesystem::exists("/usr/share/consolefonts/default8x16.psf.gz")) {
    GTEST_SKIP() << "no console fonts: sixel pictures cannot draw their text";
  }
  TempDir model_dir;
  const RunResult model = RunLvsimu(model_dir.path(), "{Enter}b{Enter}{snap plot}q{Enter}{Esc}");
  std::string error;
  ASSERT_TRUE(session_.Start(kLvsimu, "lvsimu", dir_.path(), TestEnv({{"LV_GRAPHICS", "sixel"}}),
                             &error, PtySize{25, 80, 640, 400}))
      << error;
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("LVMENU.INI") != std::string::npos; }, kStartTimeoutMs));
  session_.Send("\r");
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("List values") != std::string::npos; }, kStartTimeoutMs));
  session_.ClearOutput();
  session_.Send("b\r");
  // The question is drawn into the picture: wait for the output to settle.
  ASSERT_TRUE(session_.ReadUntil(
      [&] { return session_.output().find("\x1bP") != std::string::npos; }, kStartTimeoutMs));
  std::size_t seen = 0;
  while (session_.output().size() != seen) {
    seen = session_.output().size();
    session_.ReadOnce(1000);
  }
  SixelCanvas canvas(640, 400, 8, 16);
  ASSERT_EQ(canvas.Paint(session_.output()), "");
  EXPECT_GE(canvas.pictures, 1);
  EXPECT_EQ(canvas.picture_heights.front(), 384) << "the whole screen first, but the last row";
  EXPECT_NE(session_.output().find("\x1b[25;1H"), std::string::npos) << "the last row in cells";
  raster::Frame frame;
  std::string font_error;
  const std::optional<raster::FontSet> fonts =
      terminal::LoadTerminalFonts("/usr/share/consolefonts", font_error);
  ASSERT_TRUE(fonts) << font_error;
  raster::RenderFrame(ScreenOf(model.Snap("plot")), *fonts, frame);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(canvas.At(x, y), SixelColourOf(frame.At(x, y)))
          << "title row, pixel " << x << "," << y;
    }
  }
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(canvas.At(x, y) != kUnpainted, y < 384) << x << "," << y;
    }
  }
  BackToTheMenuAndLeave(session_);
  ExpectTerminalAsItWas();
}

}  // namespace
}  // namespace lv::test
