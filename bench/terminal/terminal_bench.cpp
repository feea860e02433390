// Measures the terminal front end:
//   - the CPU time LVSIMU uses while it waits 10 s at the main menu on a pseudo-terminal
//     (goal: under 10 ms);
//   - the bytes it writes to draw the menu and for one move of the highlight (goal: under 200);
//   - the bytes of one whole confidence-interval run and one coin-flip run, from the menu key to
//     the question after the plot, with the graphics as braille, half blocks and sixel;
//   - the time a terminal that does not say what it can show costs at the start (goal: at most
//     100 ms);
//   - the renderer's time for a full draw and for a one-cell update.
// Usage: bench_terminal [path of lvsimu] [idle seconds]
#include <pty.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/hosts/posix/posix_host.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "tests/platform/terminal/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds the process has run on a CPU (scheduler statistics), -1 when unknown.
long long CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (in >> ns) return ns;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long long utime = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) return (utime + std::atoll(field.c_str())) * 1000000000LL / sysconf(_SC_CLK_TCK);
  }
  return -1;
}

// Reads one burst of output: waits up to `first_ms` for its first byte, then reads until the
// program has been quiet for `quiet_ms`.
std::string ReadBurst(lv::test::PtySession& session, int first_ms, int quiet_ms) {
  session.ClearOutput();
  session.ReadUntil([&] { return !session.output().empty(); }, first_ms);
  std::size_t seen = 0;
  while (session.output().size() != seen || seen == 0) {
    if (session.output().empty()) break;
    seen = session.output().size();
    session.ReadOnce(quiet_ms);
  }
  return session.output();
}

void RendererTimes() {
  lv::Screen screen;
  for (int row = 1; row <= lv::kScreenRows; ++row) {
    for (int column = 1; column <= lv::kScreenColumns; ++column) {
      screen.PutCell(row, column, static_cast<std::uint8_t>('A' + (row + column) % 26),
                     static_cast<std::uint8_t>((row * 16 + column) & 0x7f));
    }
  }
  constexpr int kRounds = 2000;
  lv::terminal::Renderer renderer;
  std::size_t bytes = 0;
  auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    renderer.Invalidate();
    bytes += renderer.Update(screen).size();
  }
  double full_us =
      std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
  start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    screen.PutCell(12, 40, static_cast<std::uint8_t>('a' + i % 26), 0x1e);
    bytes += renderer.Update(screen).size();
  }
  double cell_us =
      std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kRounds;
  std::printf("renderer: full draw %.1f us, one-cell update %.1f us (%zu bytes in all)\n", full_us,
              cell_us, bytes);
}

constexpr char kDown[] = "\x1b[B";

// Starts lvsimu in `dir` and reads until the main menu is drawn; returns the menu's bytes, or
// "" with a message.
std::string StartAtMenu(lv::test::PtySession& session, const std::string& lvsimu,
                        const std::string& dir,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const lv::test::PtySize& size = {}) {
  std::string error;
  if (!session.Start(lvsimu, "lvsimu", dir, env, &error, size)) {
    std::fprintf(stderr, "cannot start %s: %s\n", lvsimu.c_str(), error.c_str());
    return {};
  }
  if (!session.ReadUntil([&] { return session.output().find("LVMENU.INI") != std::string::npos; },
                         15000)) {
    std::fprintf(stderr, "%s did not show the notice about LVMENU.INI\n", lvsimu.c_str());
    return {};
  }
  session.Send("\r");
  // The title screen, a pause, then the menu.
  std::string menu;
  for (int burst = 0; burst < 4 && menu.find("List values") == std::string::npos; ++burst) {
    menu = ReadBurst(session, 10000, 1000);
  }
  if (menu.find("List values") == std::string::npos) {
    std::fprintf(stderr, "the main menu did not appear\n");
    return {};
  }
  return menu;
}

// The bytes of one run of a demonstration: from its menu key to the question after the plot
// (for a picture, which holds the question's text, until the output has settled). -1 when the
// question does not come.
long long ActivityBytes(lv::test::PtySession& session, const std::string& keys, bool picture) {
  session.ClearOutput();
  session.Send(keys);
  const int settle_ms = picture ? 2000 : 500;
  if (!picture &&
      !session.ReadUntil([&] { return session.output().find("(Q)uit") != std::string::npos; },
                         60000)) {
    return -1;
  }
  if (picture && !session.ReadUntil(
                     [&] { return session.output().find("\x1bP") != std::string::npos; }, 60000)) {
    return -1;
  }
  std::size_t seen = 0;
  while (session.output().size() != seen) {
    seen = session.output().size();
    session.ReadOnce(settle_ms);
  }
  const auto bytes = static_cast<long long>(session.output().size());
  session.Send("q\r");  // back to the menu
  ReadBurst(session, 5000, 500);
  return bytes;
}

// How long the terminal device takes from its start to the program's when the terminal says
// nothing about what it can show (it is asked, and waited for).
void SilentTerminalCost() {
  ::unsetenv("LV_GRAPHICS");
  ::setenv("TERM", "xterm-256color", 1);
  constexpr int kRounds = 5;
  double worst = 0;
  double total = 0;
  for (int i = 0; i < kRounds; ++i) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    {
      lv::TerminalDevice device({slave, slave});
      lv::PosixHost host;
      lv::Machine machine(device, host);
      const auto start = Clock::now();
      double ms = 0;
      lv::RunInTerminal(device, "bench", [&] {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      });
      worst = std::max(worst, ms);
      total += ms;
    }
    ::close(master);
    ::close(slave);
  }
  std::printf(
      "start on a terminal that does not answer: %.1f ms on average, %.1f ms at most "
      "(goal <= 100 ms, once)\n",
      total / kRounds, worst);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string lvsimu = argc > 1 ? argv[1] : std::string(LV_BINARY_DIR) + "/lvsimu";
  const int idle_seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  RendererTimes();

  char dir_template[] = "/tmp/lv-bench-terminal-XXXXXX";
  const char* dir = ::mkdtemp(dir_template);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  SilentTerminalCost();
  std::vector<std::pair<std::string, std::string>> env = {
      {"TERM", "xterm-256color"}, {"COLORTERM", ""},      {"ESCDELAY", ""},
      {"NO_COLOR", ""},           {"LV_CHARSET", "utf8"}, {"LV_GRAPHICS", "braille"}};
  int status = 0;
  {
    lv::test::PtySession session;
    const std::string menu = StartAtMenu(session, lvsimu, dir, env);
    if (menu.empty()) return 1;
    std::printf("menu draw: %zu bytes\n", menu.size());

    long long before = CpuNanoseconds(session.pid());
    const auto until = Clock::now() + std::chrono::seconds(idle_seconds);
    while (Clock::now() < until) session.ReadOnce(200);
    long long after = CpuNanoseconds(session.pid());
    if (before >= 0 && after >= 0) {
      std::printf("idle at the menu for %d s: %.3f ms CPU (goal < 10 ms)\n", idle_seconds,
                  static_cast<double>(after - before) / 1e6);
    } else {
      std::printf("idle at the menu: CPU time not available\n");
    }

    std::size_t total = 0;
    constexpr int kMoves = 4;
    for (int i = 0; i < kMoves; ++i) {
      session.Send(kDown);
      std::size_t bytes = ReadBurst(session, 2000, 300).size();
      total += bytes;
      std::printf("highlight move %d: %zu bytes\n", i + 1, bytes);
    }
    std::printf("highlight move: %.1f bytes on average (goal < 200)\n",
                static_cast<double>(total) / kMoves);

    const long long intervals = ActivityBytes(session, "b\r", false);
    const long long flips = ActivityBytes(session, "c\r", false);
    std::printf("braille: confidence-interval run %lld bytes, coin-flip run %lld bytes\n",
                intervals, flips);
    session.Send("\x1b");
    if (!session.WaitExit(5000)) {
      std::fprintf(stderr, "lvsimu did not end after Esc\n");
      status = 1;
    } else {
      const rusage& usage = session.usage();
      auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
      };
      std::printf("whole run: %.3f ms user, %.3f ms system\n", ms(usage.ru_utime),
                  ms(usage.ru_stime));
    }
  }
  // The same runs with the other ways of showing graphics (sixel in cells of 8 x 16).
  for (const char* graphics : {"blocks", "sixel"}) {
    env.back().second = graphics;
    lv::test::PtySession session;
    if (StartAtMenu(session, lvsimu, dir, env, {25, 80, 640, 400}).empty()) return 1;
    const bool picture = std::string(graphics) == "sixel";
    const long long intervals = ActivityBytes(session, "b\r", picture);
    const long long flips = ActivityBytes(session, "c\r", picture);
    std::printf("%s: confidence-interval run %lld bytes, coin-flip run %lld bytes\n", graphics,
                intervals, flips);
    session.Send("\x1b");
    session.WaitExit(5000);
  }

  std::string cleanup = std::string("rm -rf '") + dir + "'";
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  return status;
}
