// LVSIMU on a pseudo-terminal, its output read back through a real terminal emulator
// (libvterm), compared cell by cell with what the in-process run of the same keys shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/terminfo.h"
#include "tests/platform/terminal/emulator.h"
#include "tests/platform/terminal/printers.h"
#include "tests/platform/terminal/pty_session.h"
#include "tests/platform/terminal/screen_of.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kLvsimu = std::string(LV_BINARY_DIR) + "/lvsimu";
constexpr int kStartTimeoutMs = 15000;  // the title screen alone stays 2.25 s
constexpr int kKeyTimeoutMs = 5000;

constexpr char kDown[] = "\x1b[B";
constexpr char kLeaveAndShowCursor[] = "\x1b[?1049l\x1b[?25h";

// The size test comes first, as the subtraction would wrap round for a text shorter than the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Snapshot SnapshotOf(const Screen& screen) { return TakeSnapshotOf(screen); }

// GNU screen's terminfo entry as ncurses ships it (no bce), found through TERMINFO.
const std::string kTerminfoFixtures = std::string(LV_SOURCE_DIR) + "/tests/fixtures/terminfo";

// Every way of showing colours, and the environment that chooses it; and a terminal whose
// erases do not fill and that has no alternate screen, as GNU screen is by default.
struct ColourCase {
  const char* name;
  terminal::ColourMode mode;
  std::vector<std::pair<std::string, std::string>> env;
  TerminalKind kind = {};
};
const ColourCase kColourCases[] = {
    {"Ansi16", terminal::ColourMode::kAnsi16, {{"TERM", "xterm"}, {"COLORTERM", ""}}},
    {"LinuxConsole", terminal::ColourMode::kAnsi16, {{"TERM", "linux"}, {"COLORTERM", ""}}},
    {"Palette256", terminal::ColourMode::k256, {{"TERM", "xterm-256color"}, {"COLORTERM", ""}}},
    {"TrueColour",
     terminal::ColourMode::kTrueColour,
     {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}},
    {"NoColour",
     terminal::ColourMode::kNone,
     {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"NO_COLOR", "1"}}},
    {"GnuScreen",
     terminal::ColourMode::k256,
     {{"TERM", "screen"}, {"COLORTERM", ""}, {"TERMINFO", kTerminfoFixtures}},
     {.erase_fills = false, .alternate_screen = false}},
};
// GoogleTest finds this by its argument type and prints the name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }
std::string NameOf(const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; }

class RendererInEmulator : public ::testing::TestWithParam<ColourCase> {};

// Every character code and every attribute, then rounds of scattered changes drawn as updates:
// the emulated terminal shows the model after each.
TEST_P(RendererInEmulator, ShowsTheModelAfterEveryUpdate) {
  Screen screen;
  for (int i = 0; i < 25 * 80; ++i) {
    screen.PutCell(1 + i / 80, 1 + i % 80, static_cast<std::uint8_t>(i % 256),
                   static_cast<std::uint8_t>((i * 7) % 128));
  }
  terminal::Renderer renderer(
      {.colours = GetParam().mode, .erase_fills = GetParam().kind.erase_fills});
  Emulator emulator(GetParam().mode, 25, GetParam().kind);
  std::string bytes = renderer.Update(screen);
  emulator.Feed(bytes.data(), bytes.size());
  EXPECT_EQ(emulator.Difference(SnapshotOf(screen)), "") << "full draw";

  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffffu;
  };
  for (int round = 0; round < 20; ++round) {
    for (int k = 0; k < 1 + round * 3; ++k) {
      screen.PutCell(1 + static_cast<int>(next() % 25), 1 + static_cast<int>(next() % 80),
                     static_cast<std::uint8_t>(next() % 256),
                     static_cast<std::uint8_t>(next() % 128));
    }
    screen.MoveCursor(1 + static_cast<int>(next() % 25), 1 + static_cast<int>(next() % 80));
    screen.SetCursorVisible(round % 3 != 0);
    bytes = renderer.Update(screen);
    emulator.Feed(bytes.data(), bytes.size());
    ASSERT_EQ(emulator.Difference(SnapshotOf(screen)), "") << "after round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, RendererInEmulator, ::testing::ValuesIn(kColourCases), NameOf);

// In a terminal wider and taller than the screen, the margin keeps the terminal's own colours:
// the rows' blank ends are erased up to the 80th column only.
TEST(RendererInAWiderTerminal, TheMarginKeepsTheDefaultColours) {
  TempDir dir;
  const RunResult run = RunLvsimu(dir.path(), "{Enter}{snap menu}{Esc}");
  terminal::Renderer renderer({.colours = terminal::ColourMode::k256});
  Emulator emulator(terminal::ColourMode::k256, 30, {.columns = 100});
  const std::string bytes = renderer.Update(ScreenOf(run.Snap("menu")));
  emulator.Feed(bytes.data(), bytes.size());
  for (int row = 1; row <= 30; ++row) {
    for (int column = row <= 25 ? 81 : 1; column <= 100; ++column) {
      ASSERT_TRUE(emulator.DefaultBackground(row, column))
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_FALSE(emulator.DefaultBackground(1, 80)) << "the screen itself in its colours";
}

// In a locale without UTF-8, on a terminal whose terminfo entry has a line-drawing set (GNU
// screen's): the menu's frames and double lines are lines on the screen, not + - |.
TEST(RendererInEmulatorAscii, FramesThroughTheLineDrawingSet) {
  const std::optional<terminal::Terminfo> screen =
      terminal::LoadTerminfo("screen", {kTerminfoFixtures});
  ASSERT_TRUE(screen);
  TempDir dir;
  const RunResult run = RunLvsimu(dir.path(), "{Enter}{snap menu}{Esc}");
  const Snapshot& menu = run.Snap("menu");
  terminal::Renderer renderer({.colours = terminal::ColourMode::k256,
                               .charset = terminal::Charset::kAscii,
                               .line_drawing = terminal::LineDrawingOf(*screen)});
  Emulator emulator(terminal::ColourMode::k256);
  const std::string bytes = renderer.Update(ScreenOf(menu));
  for (unsigned char c : bytes) ASSERT_LT(c, 0x80) << "nothing above ASCII is sent";
  emulator.Feed(bytes.data(), bytes.size());
  int lines = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const char32_t model = cp437::ToUnicode(menu.At(row, column).ch);
      const std::uint32_t shown = emulator.RawChar(row, column);
      if (model == U'┌' || model == U'─' || model == U'═' || model == U'│') {
        EXPECT_TRUE(shown >= 0x2500 && shown <= 0x257f)
            << "row " << row << ", column " << column << ": U+" << std::hex << shown;
        ++lines;
      }
    }
  }
  EXPECT_GT(lines, 100);
  EXPECT_EQ(emulator.RawChar(1, 1), static_cast<std::uint32_t>(cp437::ToUnicode(menu.At(1, 1).ch)))
      << "text stays text after the lines";
}

// LVSIMU inside a real terminal multiplexer, shown on a terminal emulator: GNU screen with its
// default settings (no defbce, no altscreen) and tmux (its status line off, for 25 rows): the
// menu's colours and item E's list are whole, with no holes of the default background where
// blanks were erased or skipped; after it, the shell's next line comes below, nothing of the
// menu left around it.
struct Multiplexer {
  const char* name;
  const char* program;
  const char* config_name;
  const char* config;
};
class InMultiplexer : public ::testing::TestWithParam<Multiplexer> {};
std::string MultiplexerName(const ::testing::TestParamInfo<Multiplexer>& param) {
  return param.param.name;
}

TEST_P(InMultiplexer, TheMenuShowsWholeAndTheShellComesBelow) {
  const Multiplexer& m = GetParam();
  if (::access(m.program, X_OK) != 0) {
    GTEST_SKIP() << m.name << " is not installed (Debian: apt-get install " << m.name << ")";
  }
  TempDir model_dir;
  const RunResult model =
      RunLvsimu(model_dir.path(), "{Enter}{snap menu}e{Enter}{snap list}c{Enter}{snap back}{Esc}");
  TempDir dir;
  dir.Write(m.config_name, m.config);
  std::filesystem::create_directory(dir.PathOf("sockets"));
  std::filesystem::permissions(dir.PathOf("sockets"), std::filesystem::perms::owner_all);
  // The program, then what a shell would show next, in the multiplexer's window.
  const std::string shell_line = kLvsimu + "; echo PROMPT-HERE; sleep 10";
  std::vector<std::string> args = {"-f", dir.PathOf(m.config_name), "-L", "lvtest", "new-session"};
  if (std::string(m.name) == "screen") args = {"-c", dir.PathOf(m.config_name)};
  args.insert(args.end(), {"/bin/sh", "-c", shell_line});
  PtySession session;
  Emulator emulator(terminal::ColourMode::k256);
  std::string error;
  ASSERT_TRUE(session.Start(m.program, m.name, dir.path(),
                            {{"TERM", "xterm-256color"},
                             {"COLORTERM", ""},
                             {"NO_COLOR", ""},
                             {"STY", ""},
                             {"TMUX", ""},
                             {"SCREENDIR", dir.PathOf("sockets")},
                             {"TMUX_TMPDIR", dir.PathOf("sockets")},
                             {"TERMINFO", kTerminfoFixtures},
                             {"ESCDELAY", ""},
                             {"LV_CHARSET", ""},
                             {"LV_GRAPHICS", "braille"},
                             {"LC_ALL", ""},
                             {"LC_CTYPE", ""},
                             {"LANG", "C.UTF-8"}},
                            &error, {}, args))
      << error;
  session.SetSink([&](const char* bytes, std::size_t n) { emulator.Feed(bytes, n); });
  ASSERT_TRUE(session.ReadUntil([&] { return emulator.Contains("LVMENU.INI"); }, kStartTimeoutMs))
      << "the screen shows:\n"
      << emulator.Text();
  // The menu, item E's list of databases and its question, the menu again.
  const struct {
    const char* keys;
    const char* snap;
  } steps[] = {{"\r", "menu"}, {"e", nullptr}, {"\r", "list"}, {"c", nullptr}, {"\r", "back"}};
  for (const auto& step : steps) {
    session.Send(step.keys);
    if (step.snap == nullptr) continue;
    EXPECT_TRUE(session.ReadUntil(
        [&] { return emulator.Difference(model.Snap(step.snap)).empty(); }, kStartTimeoutMs))
        << step.snap << ": " << emulator.Difference(model.Snap(step.snap))
        << "\nthe screen shows:\n"
        << emulator.Text();
  }
  session.Send("\x1b");
  ASSERT_TRUE(session.ReadUntil([&] { return emulator.Contains("PROMPT-HERE"); }, kKeyTimeoutMs))
      << "the screen shows:\n"
      << emulator.Text();
  EXPECT_FALSE(emulator.Contains("List values")) << "the menu is left:\n" << emulator.Text();
  if (std::string(m.name) == "screen") {
    // No alternate screen: the program cleared the screen and left the cursor on the last line.
    const std::string text = emulator.Text();
    const std::size_t line = std::count(
        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find("PROMPT-HERE")), '\n');
    EXPECT_GE(line + 1, 24u) << "the screen shows:\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Multiplexers, InMultiplexer,
    ::testing::Values(Multiplexer{"screen", "/usr/bin/screen", "screenrc", "startup_message off\n"},
                      Multiplexer{"tmux", "/usr/bin/tmux", "tmux.conf", "set -g status off\n"}),
    MultiplexerName);

// From the menu to the list of database files and on: no row of the terminal ends in a
// written blank (which the terminal's selection copies as a trailing space), though the menu
// drew blanks where the list has its ends.
TEST(RendererAfterAListing, NoRowEndsInAWrittenBlank) {
  TempDir dir;
  dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
  for (const char* name :
       {"big-count.dbf", "gdal.dbf", "libreoffice.dbf", "pydbf.dbf", "shp.dbf"}) {
    dir.Write(name, "not read");
  }
  const RunResult run = RunLvsimu(dir.path(), "{snap menu}e{Enter}{snap list}{Enter}{snap again}");
  terminal::Renderer renderer({.colours = terminal::ColourMode::k256});
  Emulator emulator(terminal::ColourMode::k256);
  for (const char* name : {"menu", "list", "again"}) {
    const Snapshot& snap = run.Snap(name);
    const std::string bytes = renderer.Update(ScreenOf(snap));
    emulator.Feed(bytes.data(), bytes.size());
    ASSERT_EQ(emulator.Difference(snap), "") << name;
    for (int row = 1; row <= 25; ++row) {
      int last = 0;
      for (int column = 1; column <= 80; ++column) {
        if (emulator.RawChar(row, column) != 0) last = column;
      }
      EXPECT_TRUE(last == 0 || emulator.RawChar(row, last) != U' ')
          << name << ": row " << row << " ends in a written blank at column " << last;
    }
  }
}

class TerminalEndToEnd : public ::testing::TestWithParam<ColourCase> {
 protected:
  void SetUp() override {
    struct stat info {};
    ASSERT_EQ(::stat(kLvsimu.c_str(), &info), 0)
        << kLvsimu << " is not built: build the lvsimu target first";
    // What the model shows for the same keys: the notice about the missing module list, Enter,
    // the title screen, the menu; then one step down.
    TempDir model_dir;
    // The model runs in an empty folder of its own, as lvsimu does in dir_, so both meet the same
    // notice first.
    RunResult model = RunLvsimu(model_dir.path(), "{Enter}{snap menu}{Down}{snap down}");
    menu_ = model.Snap("menu");
    down_ = model.Snap("down");
    // Turns any failure recorded so far into a fatal one, which keeps GoogleTest from running the
    // test body without valid snapshots.
    ASSERT_FALSE(HasFailure());
  }

  // Starts lvsimu in an empty folder and waits for the main menu.
  void StartAtMenu(PtySession& session, Emulator& emulator) {
    std::string error;
    std::vector<std::pair<std::string, std::string>> env = {
        {"ESCDELAY", ""}, {"NO_COLOR", ""}, {"LV_CHARSET", ""}, {"LV_GRAPHICS", "braille"},
        {"LC_ALL", ""},   {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}};
    // The case's settings go after the neutral ones. NoColour has NO_COLOR in both lists and
    // relies on the later entry taking effect.
    env.insert(env.end(), GetParam().env.begin(), GetParam().env.end());
    ASSERT_TRUE(session.Start(kLvsimu, "lvsimu", dir_.path(), env, &error)) << error;
    // The sink refers to the caller's emulator, which must therefore exist for as long as the
    // session reads.
    session.SetSink([&](const char* bytes, std::size_t n) { emulator.Feed(bytes, n); });
    ASSERT_TRUE(session.ReadUntil([&] { return emulator.Contains("LVMENU.INI"); }, kStartTimeoutMs))
        << "no notice about LVMENU.INI; the screen shows:\n"
        << emulator.Text();
    // Sent only once the notice is on the screen; a terminal sends a carriage return for Enter.
    session.Send("\r");
    // Compares the whole screen again as output arrives, so the title screen in between simply
    // counts as not there yet; that is why the longer timeout applies.
    ASSERT_TRUE(
        session.ReadUntil([&] { return emulator.Difference(menu_).empty(); }, kStartTimeoutMs))
        << "the menu as the model has it does not appear: " << emulator.Difference(menu_)
        << "\nthe screen shows:\n"
        << emulator.Text();
  }

  void ExpectTerminalGivenBack(const PtySession& session, const Emulator& emulator) {
    EXPECT_TRUE(EndsWith(session.output(), kLeaveAndShowCursor))
        << "the output does not end by leaving the alternate screen and showing the cursor";
    EXPECT_FALSE(emulator.alternate_screen());
    EXPECT_TRUE(emulator.cursor_visible());
    if (!GetParam().kind.alternate_screen) {
      // As full-screen programs leave such a terminal: blank, the prompt to come on the last
      // line.
      EXPECT_TRUE(emulator.BlankInDefaultColours()) << "the screen shows:\n" << emulator.Text();
      EXPECT_EQ(emulator.Cursor().first, 25);
    }
    termios now{};
    ASSERT_EQ(::tcgetattr(session.slave(), &now), 0);
    EXPECT_TRUE(SameTermios(now, session.original_termios())) << "terminal modes not restored";
  }

  TempDir dir_;
  Snapshot menu_;
  Snapshot down_;
};

TEST_P(TerminalEndToEnd, MenuShowsAsTheModelAndEscEndsCleanly) {
  PtySession session;
  Emulator emulator(GetParam().mode, 25, GetParam().kind);
  StartAtMenu(session, emulator);
  if (HasFatalFailure()) return;

  session.Send(kDown);
  EXPECT_TRUE(session.ReadUntil([&] { return emulator.Difference(down_).empty(); }, kKeyTimeoutMs))
      << "after Down: " << emulator.Difference(down_) << "\nthe screen shows:\n"
      << emulator.Text();

  session.Send("\x1b");
  ASSERT_TRUE(session.WaitExit(kKeyTimeoutMs)) << "lvsimu did not end after Esc";
  ASSERT_TRUE(WIFEXITED(session.status()));
  EXPECT_EQ(WEXITSTATUS(session.status()), 0);
  ExpectTerminalGivenBack(session, emulator);
}

TEST_P(TerminalEndToEnd, SigtermRestoresTheTerminal) {
  PtySession session;
  Emulator emulator(GetParam().mode, 25, GetParam().kind);
  StartAtMenu(session, emulator);
  if (HasFatalFailure()) return;

  ::kill(session.pid(), SIGTERM);
  ASSERT_TRUE(session.WaitExit(kKeyTimeoutMs)) << "lvsimu did not end after SIGTERM";
  ASSERT_TRUE(WIFSIGNALED(session.status())) << "status " << session.status();
  EXPECT_EQ(WTERMSIG(session.status()), SIGTERM);
  ExpectTerminalGivenBack(session, emulator);
}

INSTANTIATE_TEST_SUITE_P(Colours, TerminalEndToEnd, ::testing::ValuesIn(kColourCases), NameOf);

}  // namespace
}  // namespace lv::test
