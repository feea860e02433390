// The program in a terminal of 80 x 24, read back through a terminal emulator: it shows the
// model's rows less the one left out, and the cursor where the model has it.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "tests/platform/terminal/emulator.h"
#include "tests/platform/terminal/pty_session.h"
#include "tests/platform/terminal/scoped_env.h"
#include "tests/platform/terminal/screen_of.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kLvsimu = std::string(LV_BINARY_DIR) + "/lvsimu";
constexpr int kStartTimeoutMs = 15000;  // the title screen alone stays 2.25 s
constexpr int kKeyTimeoutMs = 5000;

// A program folder with a database of 40 records in data/.
struct ProgramFolder {
  ProgramFolder() {
    dir.Write("lvcfg.ini", "data/\r\n2\r\n7,0,0,7\r\n");
    dir.Write("LVMENU.INI", "");
    std::filesystem::create_directory(dir.PathOf("data"));
    RunLvsimu(dir.path(), "{Enter}a1{Enter}{Enter}10,2.2{Enter}40{Enter}big{Enter}{Enter}{Esc}");
  }
  TempDir dir;
};

TEST(TwentyFourRows, MenuAndListingShowTheModelLessOneRow) {
  struct stat info {};
  ASSERT_EQ(::stat(kLvsimu.c_str(), &info), 0) << kLvsimu << " is not built";
  ProgramFolder folder;
  ASSERT_TRUE(folder.dir.Exists("data/BIG.dbf"));
  const RunResult model = RunLvsimu(
      folder.dir.path(),
      "{Enter}{snap menu}ebig{Enter}{snap listing}{Enter}{snap listing2}{Enter}{snap listed}"
      "{Enter}{snap menu2}{Esc}");

  PtySession session;
  Emulator emulator(terminal::ColourMode::kAnsi16, 24);
  std::string error;
  ASSERT_TRUE(session.Start(kLvsimu, "lvsimu", folder.dir.path(),
                            {{"TERM", "xterm"},
                             {"COLORTERM", ""},
                             {"NO_COLOR", ""},
                             {"LV_CHARSET", "utf8"},
                             {"LV_GRAPHICS", "braille"},
                             {"ESCDELAY", ""}},
                            &error, PtySize{24, 80}))
      << error;
  session.SetSink([&](const char* bytes, std::size_t n) { emulator.Feed(bytes, n); });
  ASSERT_TRUE(session.ReadUntil([&] { return emulator.Contains("LVMENU.INI"); }, kStartTimeoutMs))
      << emulator.Text();
  session.Send("\r");
  // Row 24 shows nothing on the menu and is left out; on the listing it still shows nothing,
  // so it stays out and the listing's blank row 25 is shown.
  struct Step {
    const char* screen;
    const char* keys;
  };
  const Step steps[] = {
      {"menu", ""}, {"listing", "ebig\r"}, {"listing2", "\r"}, {"listed", "\r"}, {"menu2", "\r"},
  };
  for (const Step& step : steps) {
    session.Send(step.keys);
    const Snapshot& snap = model.Snap(step.screen);
    EXPECT_TRUE(
        session.ReadUntil([&] { return emulator.Difference(snap, 24).empty(); }, kStartTimeoutMs))
        << step.screen << ": " << emulator.Difference(snap, 24) << "\nthe screen shows:\n"
        << emulator.Text();
  }
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitExit(kKeyTimeoutMs));
  EXPECT_TRUE(WIFEXITED(session.status()) && WEXITSTATUS(session.status()) == 0);
  termios now{};
  ASSERT_EQ(::tcgetattr(session.slave(), &now), 0);
  EXPECT_TRUE(SameTermios(now, session.original_termios()));
}

// The plots, drawn by the terminal device in this process on a pseudo-terminal of 80 x 24
// (the program's own run would draw other random samples than the model's).
TEST(TwentyFourRows, EachPlotShowsTheModelLessOneRow) {
  ScopedEnv term("TERM", "xterm");
  ScopedEnv colorterm("COLORTERM", "");
  ScopedEnv no_color("NO_COLOR", "");
  ScopedEnv charset("LV_CHARSET", "utf8");
  ScopedEnv graphics("LV_GRAPHICS", "braille");
  TempDir dir;
  dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
  const RunResult model = RunLvsimu(dir.path(),
                                    "b{Enter}{snap interval}q{Enter}c{Enter}{snap coin}q{Enter}"
                                    "d{Enter}{Enter}{snap central}q{Enter}{Esc}");
  for (const char* plot : {"interval", "coin", "central"}) {
    const Snapshot& snap = model.Snap(plot);
    ASSERT_EQ(snap.mode, 2) << plot;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    Emulator emulator(terminal::ColourMode::kAnsi16, 24);
    {
      TerminalDevice device({slave, slave});
      PosixHost host;
      Machine machine(device, host);
      RunInTerminal(device, "lvsimu", [&] {
        machine.screen() = ScreenOf(snap);
        machine.console().Present();
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) {
          emulator.Feed(buffer, static_cast<std::size_t>(n));
        }
      });
    }
    EXPECT_EQ(emulator.Difference(snap, 24), "") << plot << "\nthe screen shows:\n"
                                                 << emulator.Text();
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
}  // namespace lv::test
