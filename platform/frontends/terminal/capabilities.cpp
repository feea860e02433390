#include "platform/frontends/terminal/capabilities.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <vector>

namespace lv::terminal {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// "UTF-8", "utf8", "en_GB.UTF-8", "C.utf8": any spelling of UTF-8 in a character set's or a
// locale's name.
bool NamesUtf8(std::string_view name) {
  const std::string lower = Lower(name);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Terminals whose terminfo entries cannot address the cursor: the dumb terminal (Emacs's
// shell buffers, editors' output panes, CI logs), the generic unknown one, and printing
// terminals. Every other TERM is taken to be an ANSI terminal: terminfo is not asked, since a
// TERM that is not installed here (common over SSH) would otherwise be refused.
constexpr std::string_view kCannotMoveTheCursor[] = {
    "dumb", "unknown", "glasstty", "lpr", "printer", "tty33", "tty35", "tty37", "tty43",
};

std::vector<std::string_view> Numbers(std::string_view body) {
  std::vector<std::string_view> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = body.find(';', start);
    numbers.push_back(body.substr(start, semi == std::string_view::npos ? semi : semi - start));
    if (semi == std::string_view::npos) return numbers;
    start = semi + 1;
  }
}

int WholeNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return 0;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

Environment ProcessEnvironment() {
  Environment env;
  env.term = Variable("TERM");
  env.colorterm = Variable("COLORTERM");
  env.no_color = Variable("NO_COLOR");
  env.lv_charset = Variable("LV_CHARSET");
  env.lv_graphics = Variable("LV_GRAPHICS");
  env.terminfo = Variable("TERMINFO");
  env.terminfo_dirs = Variable("TERMINFO_DIRS");
  env.home = Variable("HOME");
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      env.locale_name = value;
      break;
    }
  }
  // A locale object of its own, so the process's locale (and with it the case rules that
  // file names are matched by) stays "C".
  if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    env.codeset = ::nl_langinfo_l(CODESET, user);
    ::freelocale(user);
  }
  return env;
}

ColourMode ColourModeFor(const Environment& env) {
  if (env.no_color && !env.no_color->empty()) return ColourMode::kNone;
  if (env.colorterm && (*env.colorterm == "truecolor" || *env.colorterm == "24bit")) {
    return ColourMode::kTrueColour;
  }
  const std::string term = env.term ? Lower(*env.term) : std::string();
  if (term.ends_with("-direct")) return ColourMode::kTrueColour;
  if (term.find("256col") != std::string::npos || term.starts_with("tmux") ||
      term.starts_with("screen")) {
    return ColourMode::k256;
  }
  return ColourMode::kAnsi16;
}

std::optional<Terminfo> TerminfoFor(const Environment& env) {
  if (!env.term) return std::nullopt;
  return LoadTerminfo(*env.term, TerminfoFolders(env.terminfo, env.home, env.terminfo_dirs));
}

bool EraseFills(const Environment& env, const std::optional<Terminfo>& entry) {
  if (entry && entry->back_colour_erase) return true;
  const std::string term = env.term ? Lower(*env.term) : std::string();
  for (std::string_view known : {"xterm", "tmux", "vte", "gnome", "kitty", "foot"}) {
    if (term == known || term.starts_with(std::string(known) + "-")) return true;
  }
  return false;
}

Charset CharsetFor(const Environment& env) {
  if (env.lv_charset) {
    const std::string choice = Lower(*env.lv_charset);
    if (choice == "utf8" || choice == "utf-8") return Charset::kUtf8;
    if (choice == "ascii") return Charset::kAscii;
  }
  if (!env.codeset.empty()) return NamesUtf8(env.codeset) ? Charset::kUtf8 : Charset::kAscii;
  return NamesUtf8(env.locale_name) ? Charset::kUtf8 : Charset::kAscii;
}

std::string TerminalRefusal(const Environment& env) {
  if (!env.term || env.term->empty()) {
    return "TERM is not set, so the terminal's kind is unknown: set TERM (xterm, for one)";
  }
  const std::string term = Lower(*env.term);
  for (std::string_view name : kCannotMoveTheCursor) {
    if (term == name || (name == "dumb" && term.starts_with("dumb-"))) {
      return "the terminal (TERM=" + *env.term +
             ") cannot move its cursor: run it in a terminal that can, such as xterm";
    }
  }
  return {};
}

std::optional<Graphics> GraphicsOverride(const Environment& env) {
  if (!env.lv_graphics) return std::nullopt;
  const std::string choice = Lower(*env.lv_graphics);
  if (choice == "sixel") return Graphics::kSixel;
  if (choice == "braille") return Graphics::kBraille;
  if (choice == "blocks") return Graphics::kBlocks;
  return std::nullopt;
}

int CellWidth(int pixels) { return pixels > 0 && pixels <= kLargestCellWidth ? pixels : 0; }
int CellHeight(int pixels) { return pixels > 0 && pixels <= kLargestCellHeight ? pixels : 0; }

bool AskForPalette(const Environment& env) {
  const std::string term = env.term ? Lower(*env.term) : std::string();
  return ColourModeFor(env) == ColourMode::kAnsi16 && !term.starts_with("linux");
}

ColourMode ColourModeFor(const Environment& env, const TerminalReplies& replies) {
  return AskForPalette(env) && replies.palette ? ColourMode::k256 : ColourModeFor(env);
}

TerminalReplies ParseReplies(std::string_view bytes) {
  TerminalReplies replies;
  // OSC 4 ; 130 ; rgb:rrrr/gggg/bbbb (ST or BEL): the colour of the entry asked for.
  const std::string palette_answer = "\x1b]4;" + std::to_string(kPaletteQuestionEntry) + ";rgb:";
  replies.palette = bytes.find(palette_answer) != std::string_view::npos;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (bytes[end] == '?' || bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
      ++end;
    }
    if (end >= bytes.size()) break;  // unfinished
    const std::string_view body = bytes.substr(at + 2, end - at - 2);
    if (bytes[end] == 'c' && body.starts_with("?")) {
      // CSI ? 64 ; 1 ; 4 ; … c: the terminal's class, then what it offers (4: sixel).
      replies.device_attributes = true;
      const std::vector<std::string_view> numbers = Numbers(body.substr(1));
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == "4") replies.sixel = true;
      }
    } else if (bytes[end] == 't') {
      // CSI 6 ; height ; width t: the size of a character cell in pixels.
      const std::vector<std::string_view> numbers = Numbers(body);
      if (numbers.size() == 3 && numbers[0] == "6") {
        replies.cell_height = CellHeight(WholeNumber(numbers[1]));
        replies.cell_width = CellWidth(WholeNumber(numbers[2]));
        if (replies.cell_height == 0 || replies.cell_width == 0) {
          replies.cell_height = replies.cell_width = 0;  // half a size is none
        }
      }
    }
  }
  return replies;
}

Graphics GraphicsFor(const Environment& env, const TerminalReplies& replies) {
  if (std::optional<Graphics> chosen = GraphicsOverride(env)) return *chosen;
  return replies.sixel ? Graphics::kSixel : Graphics::kBraille;
}

}  // namespace lv::terminal
