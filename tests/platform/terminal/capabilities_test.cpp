#include "platform/frontends/terminal/capabilities.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/terminal/printers.h"

namespace lv::terminal {
namespace {

// Stands for a variable that is absent from the environment. A set but empty variable is written
// as "" instead, and the tables hold both forms.
std::optional<std::string> Unset() { return std::nullopt; }

TEST(Capabilities, ColourModeFromTheEnvironment) {
  struct Case {
    std::optional<std::string> term, colorterm, no_color;
    ColourMode mode;
  };
  // The rows fix an order: a NO_COLOR that is not empty beats COLORTERM, and COLORTERM beats TERM.
  // COLORTERM counts only with a word that is understood, so "yes" leaves the plain "xterm" at 16
  // colours.
  const Case cases[] = {
      // Nobody sets COLORTERM in xterm, tmux, screen or over SSH: TERM decides.
      {"xterm-256color", Unset(), Unset(), ColourMode::k256},
      {"screen-256color", Unset(), Unset(), ColourMode::k256},
      {"tmux-256color", Unset(), Unset(), ColourMode::k256},
      {"tmux", Unset(), Unset(), ColourMode::k256},
      {"screen", Unset(), Unset(), ColourMode::k256},
      {"screen.xterm-256color", Unset(), Unset(), ColourMode::k256},
      {"rxvt-unicode-256color", Unset(), Unset(), ColourMode::k256},
      {"xterm", Unset(), Unset(), ColourMode::kAnsi16},
      {"linux", Unset(), Unset(), ColourMode::kAnsi16},
      {"vt100", Unset(), Unset(), ColourMode::kAnsi16},
      {Unset(), Unset(), Unset(), ColourMode::kAnsi16},
      // The terminal's own word.
      {"xterm-256color", "truecolor", Unset(), ColourMode::kTrueColour},
      {"xterm", "24bit", Unset(), ColourMode::kTrueColour},
      {"xterm-direct", Unset(), Unset(), ColourMode::kTrueColour},
      {"xterm", "", Unset(), ColourMode::kAnsi16},
      {"xterm", "yes", Unset(), ColourMode::kAnsi16},
      // NO_COLOR, whatever its value, but empty (which is how a shell un-sets it for one
      // command) turns colour off, whatever else says.
      {"xterm-256color", "truecolor", "1", ColourMode::kNone},
      {"linux", Unset(), "yes please", ColourMode::kNone},
      {"xterm-256color", Unset(), "", ColourMode::k256},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so a variable set by one case cannot leak into the next.
    Environment env;
    env.term = c.term;
    env.colorterm = c.colorterm;
    env.no_color = c.no_color;
    EXPECT_EQ(ColourModeFor(env), c.mode)
        << "TERM=" << c.term.value_or("(unset)") << " COLORTERM=" << c.colorterm.value_or("(unset)")
        << " NO_COLOR=" << c.no_color.value_or("(unset)");
  }
}

TEST(Capabilities, CharsetFromTheLocaleUnlessOverridden) {
  struct Case {
    std::optional<std::string> lv_charset;
    std::string codeset;
    std::string locale_name;
    Charset charset;
  };
  // Three sources are asked in turn: the program's own variable if it names a known character set,
  // then the codeset, then the ending of the locale's name when the codeset is empty. Anything
  // that does not turn out to be UTF-8 ends as ASCII.
  const Case cases[] = {
      {Unset(), "UTF-8", "en_GB.UTF-8", Charset::kUtf8},
      {Unset(), "ANSI_X3.4-1968", "C", Charset::kAscii},
      {Unset(), "ANSI_X3.4-1968", "", Charset::kAscii},  // no locale at all: C
      {Unset(), "ISO-8859-1", "de_DE", Charset::kAscii},
      {Unset(), "ISO-8859-15", "fr_FR@euro", Charset::kAscii},
      // A locale that is not installed here: its name tells.
      {Unset(), "", "nl_NL.UTF-8", Charset::kUtf8},
      {Unset(), "", "nl_NL.utf8", Charset::kUtf8},
      {Unset(), "", "nl_NL", Charset::kAscii},
      // The program's own variable wins both ways.
      {"utf8", "ANSI_X3.4-1968", "C", Charset::kUtf8},
      {"UTF-8", "", "", Charset::kUtf8},
      {"ascii", "UTF-8", "C.UTF-8", Charset::kAscii},
      {"latin1", "UTF-8", "C.UTF-8", Charset::kUtf8},  // not a choice: the locale decides
  };
  for (const Case& c : cases) {
    Environment env;
    env.lv_charset = c.lv_charset;
    env.codeset = c.codeset;
    env.locale_name = c.locale_name;
    EXPECT_EQ(CharsetFor(env), c.charset)
        << "LV_CHARSET=" << c.lv_charset.value_or("(unset)") << " codeset " << c.codeset
        << " locale " << c.locale_name;
  }
}

TEST(Capabilities, TerminalsThatCannotMoveTheCursorAreRefused) {
  // The flag says whether a refusal is expected. TerminalRefusal returns the reason as text, and
  // an empty text means the terminal is accepted. "dumb" is recognised in capitals and with a
  // suffix too.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"xterm", false},          {"xterm-256color", false}, {"linux", false}, {"vt100", false},
      {"xterm-kitty", false},    {"foot", false},           {"dumb", true},   {"DUMB", true},
      {"dumb-emacs-ansi", true}, {"unknown", true},         {"lpr", true},    {"tty33", true},
      {std::string(), true},     {Unset(), true},
  };
  for (const auto& [term, refused] : cases) {
    Environment env;
    env.term = term;
    const std::string why = TerminalRefusal(env);
    EXPECT_EQ(!why.empty(), refused) << "TERM=" << term.value_or("(unset)") << ": " << why;
    // The reason must quote the value of TERM, but an unset or empty one leaves nothing to quote.
    if (term && !term->empty() && refused) {
      EXPECT_NE(why.find("TERM=" + *term), std::string::npos) << why;
    }
  }
}

TEST(Capabilities, RepliesOfTheTerminal) {
  struct Case {
    std::string bytes;
    bool answered;
    bool sixel;
    int width;
    int height;
  };
  const Case cases[] = {
      {"", false, false, 0, 0},
      {"\x1b[?64;1;2;4;6;9;15;18;21;22c", true, true, 0, 0},   // xterm -ti vt340 and its kin
      {"\x1b[?62;4c", true, true, 0, 0},                       // mlterm
      {"\x1b[?65;1;9c", true, false, 0, 0},                    // xterm as a VT420 terminal
      {"\x1b[?1;2c", true, false, 0, 0},                       // a VT100
      {"\x1b[?4;6c", true, false, 0, 0},                       // class 4 is not sixel
      {"\x1b[?64;14c", true, false, 0, 0},                     // 14 holds a 4: not the number
      {"\x1b[6;20;10t\x1b[?63;4c", true, true, 10, 20},        // both, in the order asked
      {"a\x1b[6;16;8tb\x1b[?62;4c\x1b[B", true, true, 8, 16},  // keys around them
      {"\x1b[6;16;8t", false, false, 8, 16},                   // the size, then silence
      {"\x1b[?64;4", false, false, 0, 0},                      // not finished yet
      {"\x1b[4;400;640t", false, false, 0, 0},                 // the window's size, not a cell's
      {"\x1b[6;9999999;8t", false, false, 0, 0},               // nonsense: not taken
      {"\x1b[6;999999;999999t", false, false, 0, 0},           // no cell is that large
      {"\x1b[6;300;20t", false, false, 0, 0},                  // half a size is none
      {"\x1b[6;256;256t", false, false, 0, 0},                 // a claim beyond belief
      {"\x1b[6;128;64t", false, false, 64, 128},               // the largest believed
      {"\x1b[6;129;64t", false, false, 0, 0},
      {"\x1b[6;128;65t", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const TerminalReplies replies = ParseReplies(c.bytes);
    std::string shown;
    for (char ch : c.bytes) shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
    EXPECT_EQ(replies.device_attributes, c.answered) << shown;
    EXPECT_EQ(replies.sixel, c.sixel) << shown;
    EXPECT_EQ(replies.cell_width, c.width) << shown;
    EXPECT_EQ(replies.cell_height, c.height) << shown;
  }
}

// A terminal that tells the colour of palette entry 130 has the 256-colour palette: it gets
// it where TERM says 16 colours, and nothing changes where TERM says more, or no colour.
TEST(Capabilities, PaletteAnswerGivesTheTwoHundredFiftySixColours) {
  const std::string answer = "\x1b]4;130;rgb:afaf/5f5f/0000\x1b\\\x1b[?64;1;2c";
  EXPECT_TRUE(ParseReplies(answer).palette);
  EXPECT_TRUE(ParseReplies("\x1b]4;130;rgb:af/5f/00\a\x1b[?1;2c").palette) << "ended by BEL";
  EXPECT_FALSE(ParseReplies("\x1b]4;13;rgb:af/5f/00\a").palette) << "another entry";
  EXPECT_FALSE(ParseReplies("\x1b[?1;2c").palette);
  struct Case {
    std::optional<std::string> term, colorterm, no_color;
    bool asked;
    ColourMode silent, answered;
  };
  const Case cases[] = {
      {"xterm", {}, {}, true, ColourMode::kAnsi16, ColourMode::k256},
      {"vt220", {}, {}, true, ColourMode::kAnsi16, ColourMode::k256},
      {"linux", {}, {}, false, ColourMode::kAnsi16, ColourMode::kAnsi16},
      {"xterm-256color", {}, {}, false, ColourMode::k256, ColourMode::k256},
      {"xterm", "truecolor", {}, false, ColourMode::kTrueColour, ColourMode::kTrueColour},
      {"xterm", {}, "1", false, ColourMode::kNone, ColourMode::kNone},
  };
  for (const Case& c : cases) {
    Environment env;
    env.term = c.term;
    env.colorterm = c.colorterm;
    env.no_color = c.no_color;
    EXPECT_EQ(AskForPalette(env), c.asked) << *c.term;
    EXPECT_EQ(ColourModeFor(env, TerminalReplies{}), c.silent) << *c.term;
    EXPECT_EQ(ColourModeFor(env, ParseReplies(answer)), c.answered) << *c.term;
  }
}

TEST(Capabilities, GraphicsChosen) {
  struct Case {
    std::optional<std::string> lv_graphics;
    bool sixel_answer;
    Graphics graphics;
  };
  // "sixel" is obeyed even when the terminal did not report it, while "pixels" takes sixel only if
  // it was reported and falls back to braille. With nothing set the terminal's answer decides.
  // Capitals make no difference.
  const Case cases[] = {
      {Unset(), false, Graphics::kBraille},  {Unset(), true, Graphics::kSixel},
      {"braille", true, Graphics::kBraille}, {"blocks", true, Graphics::kBlocks},
      {"BLOCKS", false, Graphics::kBlocks},  {"sixel", false, Graphics::kSixel},
      {"pixels", true, Graphics::kSixel},    {"pixels", false, Graphics::kBraille},
  };
  for (const Case& c : cases) {
    Environment env;
    env.lv_graphics = c.lv_graphics;
    TerminalReplies replies;
    // The terminal counts as having answered in every row; only what it said about sixel varies.
    replies.device_attributes = true;
    replies.sixel = c.sixel_answer;
    EXPECT_EQ(GraphicsFor(env, replies), c.graphics)
        << "LV_GRAPHICS=" << c.lv_graphics.value_or("(unset)") << " sixel " << c.sixel_answer;
  }
}

}  // namespace
}  // namespace lv::terminal
