// The terminfo entries that decide how the screen is drawn: read from compiled files (copies of
// ncurses' own in tests/fixtures/terminfo), and the choices made from them.
#include "platform/frontends/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/cp437.h"
#include "platform/frontends/terminal/capabilities.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/screen.h"

namespace lv::terminal {
namespace {

const std::string kFixtures = std::string(LV_SOURCE_DIR) + "/tests/fixtures/terminfo";

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Terminfo, ReadsTheCapabilitiesOfCompiledEntries) {
  const std::optional<Terminfo> screen = ParseTerminfo(Bytes(kFixtures + "/s/screen"));
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->back_colour_erase);
  EXPECT_EQ(screen->enter_acs, "\x0e");
  EXPECT_EQ(screen->exit_acs, "\x0f");
  EXPECT_EQ(screen->enable_acs, "\x1b(B\x1b)0");
  EXPECT_NE(screen->acs_chars.find("qqrr"), std::string::npos);

  const std::optional<Terminfo> xterm = ParseTerminfo(Bytes(kFixtures + "/x/xterm"));
  ASSERT_TRUE(xterm);
  EXPECT_TRUE(xterm->back_colour_erase);
  EXPECT_EQ(xterm->enter_acs, "\x1b(0");
  EXPECT_EQ(xterm->exit_acs, "\x1b(B");
}

// Whatever a file holds, reading it ends with an entry or none, never out of bounds.
TEST(Terminfo, ShortOrDamagedFilesAreNoEntry) {
  const std::string screen = Bytes(kFixtures + "/s/screen");
  EXPECT_FALSE(ParseTerminfo(""));
  EXPECT_FALSE(ParseTerminfo("not a terminfo file"));
  for (std::size_t length :
       {std::size_t{11}, std::size_t{12}, std::size_t{100}, screen.size() / 2}) {
    EXPECT_FALSE(ParseTerminfo(screen.substr(0, length))) << length << " bytes";
  }
  std::string bad_offsets = screen;
  for (std::size_t i = bad_offsets.size() / 2; i < bad_offsets.size(); ++i) bad_offsets[i] = '\x7f';
  EXPECT_TRUE(ParseTerminfo(bad_offsets)) << "offsets past the table: strings absent";
}

TEST(Terminfo, FoundAsNcursesLooksForIt) {
  EXPECT_TRUE(LoadTerminfo("screen", {"/nonexistent", kFixtures}));
  EXPECT_FALSE(LoadTerminfo("screen", {"/nonexistent"}));
  EXPECT_FALSE(LoadTerminfo("../s/screen", {kFixtures + "/x"})) << "a name never leaves the folder";
  EXPECT_FALSE(LoadTerminfo("", {kFixtures}));

  const std::vector<std::string> folders =
      TerminfoFolders(std::string("/mine"), std::string("/home/u"), std::string("/a::/b"));
  ASSERT_GE(folders.size(), 5u);
  EXPECT_EQ(folders[0], "/mine");
  EXPECT_EQ(folders[1], "/home/u/.terminfo");
  EXPECT_EQ(folders[2], "/a");
  EXPECT_EQ(folders[3], "/etc/terminfo") << "an empty element is the system's folders";
}

// An erase is taken to fill with the background only where the entry says so or the terminal
// is known to.
TEST(Terminfo, EraseFillsOnlyWhereTheTerminalDoes) {
  const std::optional<Terminfo> screen = ParseTerminfo(Bytes(kFixtures + "/s/screen"));
  const std::optional<Terminfo> xterm = ParseTerminfo(Bytes(kFixtures + "/x/xterm"));
  struct Case {
    const char* term;
    const std::optional<Terminfo>& entry;
    bool fills;
  };
  const std::optional<Terminfo> none;
  const Case cases[] = {
      {"screen", screen, false},      {"screen-256color", none, false},
      {"vt100", none, false},         {"xterm", xterm, true},
      {"xterm-256color", none, true}, {"tmux-256color", none, true},
      {"xterm-kitty", none, true},    {"foot", none, true},
      {"vte-256color", none, true},   {"footloose", none, false},
  };
  for (const Case& c : cases) {
    Environment env;
    env.term = c.term;
    EXPECT_EQ(EraseFills(env, c.entry), c.fills) << c.term;
  }
}

// The line-drawing set as acsc gives it: frames, double lines (as single ones) and shades.
TEST(Terminfo, FramesThroughTheLineDrawingSet) {
  const std::optional<Terminfo> screen = ParseTerminfo(Bytes(kFixtures + "/s/screen"));
  ASSERT_TRUE(screen);
  RenderOptions options{.charset = Charset::kAscii, .line_drawing = LineDrawingOf(*screen)};
  ASSERT_TRUE(options.line_drawing.Usable());
  Screen model;
  model.SetCursorVisible(false);
  const std::u32string frame = U"╔═╗│░█+A";
  for (std::size_t i = 0; i < frame.size(); ++i) {
    model.PutCell(1, static_cast<int>(i) + 1, *cp437::FromUnicode(frame[i]), 0x07);
  }
  Renderer renderer(options);
  const std::string bytes = renderer.Update(model);
  EXPECT_NE(bytes.find("\x1b(B\x1b)0\x0elqkxa0\x0f+A"), std::string::npos)
      << "enabled once, then six in the set, and out of it for ASCII";
  EXPECT_EQ(bytes.back() == '\x0e', false);

  // Without acsc (or without smacs) the ASCII stand-ins.
  Terminfo plain = *screen;
  plain.acs_chars.clear();
  Renderer ascii({.charset = Charset::kAscii, .line_drawing = LineDrawingOf(plain)});
  EXPECT_NE(ascii.Update(model).find("#=#|:#+A"), std::string::npos);
  // A terminal without the block: the checkerboard stands in for it.
  Terminfo no_block = *screen;
  no_block.acs_chars = "qqxxllkkaa";
  Renderer checker({.charset = Charset::kAscii, .line_drawing = LineDrawingOf(no_block)});
  EXPECT_NE(checker.Update(model).find("\x0elqkxaa\x0f"), std::string::npos);
}

}  // namespace
}  // namespace lv::terminal
