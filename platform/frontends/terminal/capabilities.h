// What the terminal can show, decided from its environment (TERM, COLORTERM, NO_COLOR, the
// locale, and the program's own LV_CHARSET and LV_GRAPHICS) and from what it answers when
// asked. Pure functions with the environment passed in, so every case is checked without a
// terminal; only ProcessEnvironment reads the process's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/frontends/terminal/terminfo.h"

namespace lv::terminal {

enum class ColourMode {
  kNone,       // no colour at all: reverse video and bold only
  kAnsi16,     // SGR 30..37 / 90..97 and 40..47 / 100..107, in the terminal's own shades
  k256,        // SGR 38;5;n and 48;5;n: the fixed colours of the 256-colour palette
  kTrueColour  // SGR 38;2;r;g;b and 48;2;r;g;b: the PC's own colours, exactly
};

enum class Charset {
  kUtf8,   // code page 437 as Unicode
  kAscii,  // nothing above 0x7F: each character as its nearest ASCII
};

// How a graphics screen is shown.
enum class Graphics {
  kBraille,  // braille dots, 2 x 4 to a cell
  kBlocks,   // the half blocks of code page 437, 1 x 2 to a cell, which every font has
  kSixel,    // the pixels themselves, as a sixel picture
};

// The variables that decide, as found: nullopt when unset.
struct Environment {
  std::optional<std::string> term;
  std::optional<std::string> colorterm;
  std::optional<std::string> no_color;
  std::optional<std::string> lv_charset;
  std::optional<std::string> lv_graphics;
  // Where terminfo entries are looked for.
  std::optional<std::string> terminfo;
  std::optional<std::string> terminfo_dirs;
  std::optional<std::string> home;
  // The character set of the user's locale (nl_langinfo's CODESET); "" when the locale the
  // variables name could not be loaded (not installed here: often so over SSH).
  std::string codeset;
  // The locale the variables name (LC_ALL, else LC_CTYPE, else LANG), for when it could not be
  // loaded.
  std::string locale_name;
};

// The process's environment, and the character set of its locale (the process's own locale is
// left as it is).
Environment ProcessEnvironment();

// NO_COLOR (set and not empty) turns colour off; COLORTERM=truecolor or 24bit, or a TERM
// ending in -direct, gives the exact colours; a 256-colour TERM (…-256color, tmux…, screen…)
// the 256-colour palette; any other TERM (linux, xterm, vt100, …) the 16 basic colours.
ColourMode ColourModeFor(const Environment& env);

// TERM's terminfo entry, from the folders the environment names and the system's.
std::optional<Terminfo> TerminfoFor(const Environment& env);

// Whether an erase fills with the background in force: where the entry says so (bce), or for
// a terminal known to do so whatever its entry (xterm and those that take its name, tmux, VTE,
// kitty, foot). Elsewhere (GNU screen by default, a TERM without an entry here) it is not
// assumed.
bool EraseFills(const Environment& env, const std::optional<Terminfo>& entry);

// LV_CHARSET=utf8 or ascii when set to one of those; else UTF-8 when the locale's character
// set is UTF-8 (or, when it could not be loaded, its name says UTF-8), ASCII otherwise.
Charset CharsetFor(const Environment& env);

// Why the terminal cannot run the program, or "" when it can: no TERM, or a TERM for a
// terminal that cannot move its cursor (dumb, printing terminals).
std::string TerminalRefusal(const Environment& env);

// LV_GRAPHICS=sixel, braille or blocks, when set to one of those.
std::optional<Graphics> GraphicsOverride(const Environment& env);

// What the terminal answered to the primary device attributes request (CSI c), to the
// request for its cell size in pixels (CSI 16 t) and to the question for a colour of the
// 256-colour palette (OSC 4).
struct TerminalReplies {
  bool device_attributes = false;  // an answer came
  bool sixel = false;              // it holds 4: the terminal draws sixel pictures
  int cell_width = 0;              // pixels; 0 when not told (or not believable)
  int cell_height = 0;
  bool palette = false;  // it told the colour of entry 130: it has the 256-colour palette
};

// The palette entry asked for: one beyond the 16 basic colours and the 88-colour palette.
inline constexpr int kPaletteQuestionEntry = 130;

// Whether to ask the terminal for its palette: where TERM gives 16 colours (xterm's own TERM,
// which most terminals that call themselves xterm set, with 256 colours); not on the Linux
// console, which shows an OSC it does not know as text.
bool AskForPalette(const Environment& env);

// The colour mode once the terminal has answered: 256 colours where the palette was asked for
// and the terminal has it.
ColourMode ColourModeFor(const Environment& env, const TerminalReplies& replies);

// The replies found in the bytes read from the terminal (keys may be mixed in).
TerminalReplies ParseReplies(std::string_view bytes);

// The largest character cell believed, in pixels: a larger answer (or a pty's pixel size that
// gives one) is no cell size of a real terminal, and would make pictures of gigabytes. At
// this size a whole-screen picture is 5120 x 3200 pixels, some 16 MB of colour registers.
inline constexpr int kLargestCellWidth = 64;
inline constexpr int kLargestCellHeight = 128;
// The width or height as told, or 0 (not told) when it is none or too large.
int CellWidth(int pixels);
int CellHeight(int pixels);

// The override, else sixel where the terminal says it can, else braille.
Graphics GraphicsFor(const Environment& env, const TerminalReplies& replies);

}  // namespace lv::terminal
