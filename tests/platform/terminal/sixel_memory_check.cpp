// The memory a sixel plot takes, counted by this binary's own allocator: whatever cell size the
// terminal claims, drawing a whole plot stays far below what a terminal's machine has to spare.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "platform/frontends/terminal/capabilities.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/terminal_fonts.h"
#include "tests/platform/terminal/screen_of.h"
#include "tests/support/driver.h"

namespace {

// Bytes allocated now and at most, with a size header before each block.
std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t now = g_current += size;
  std::size_t seen = g_peak;
  while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {
  }
  return block + kHeader;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  g_current -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Free(pointer); }
void operator delete[](void* pointer) noexcept { Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Free(pointer); }

namespace lv::terminal {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;

TEST(SixelMemory, APlotStaysUnderSixtyFourMegabytesWhateverTheTerminalClaims) {
  std::string error;
  const std::optional<raster::FontSet> fonts = LoadTerminalFonts("/usr/share/consolefonts", error);
  if (!fonts) GTEST_SKIP() << "no console fonts: " << error;
  test::TempDir dir;
  dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
  const test::RunResult run = test::RunLvsimu(dir.path(), "c{Enter}{snap plot}q{Enter}{Esc}");
  const Screen plot = test::ScreenOf(run.Snap("plot"));

  struct Case {
    const char* claim;  // the terminal's answer to the cell-size question
    int width, height;  // the cell believed
  };
  const Case cases[] = {
      {"\x1b[6;256;256t", 0, 0},    // beyond belief: the pty's size or 8 x 16 then
      {"\x1b[6;128;64t", 64, 128},  // the largest believed
      {"\x1b[6;16;8t", 8, 16},
  };
  for (const Case& c : cases) {
    const TerminalReplies replies = ParseReplies(c.claim);
    EXPECT_EQ(replies.cell_width, c.width) << c.claim + 1;
    EXPECT_EQ(replies.cell_height, c.height) << c.claim + 1;
    const std::size_t before = g_current;
    g_peak = before;
    {
      Renderer renderer({.graphics = Graphics::kSixel,
                         .cell_width = c.width > 0 ? c.width : 8,
                         .cell_height = c.height > 0 ? c.height : 16,
                         .fonts = &*fonts});
      renderer.SetTerminalRows(25);
      EXPECT_FALSE(renderer.Update(plot).empty());
      // An update: the picture as sent and the new one side by side.
      Screen changed = plot;
      for (int x = 0; x < 640; ++x) changed.Pixels().Set(x, 150, 1);
      changed.Touch();
      EXPECT_FALSE(renderer.Update(changed).empty());
    }
    const std::size_t used = g_peak - before;
    EXPECT_LT(used, 64 * kMegabyte) << c.claim + 1 << ": " << used / kMegabyte << " MB";
    std::printf("cells %d x %d: %zu MB at most\n", c.width, c.height, used / kMegabyte);
  }
}

}  // namespace
}  // namespace lv::terminal
