// The few terminfo capabilities that change how the screen is drawn, read from the compiled
// entry as ncurses keeps it (the legacy format and its 32-bit numbers variant). Read here, not
// through a library, so that a missing entry (common over SSH) is one case among others: the
// drawing then assumes nothing the entry would have had to promise.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv::terminal {

struct Terminfo {
  // bce: an erase fills with the background in force, not the terminal's default.
  bool back_colour_erase = false;
  // acsc: pairs of (VT100 line-drawing character, the terminal's character for it); smacs and
  // rmacs switch the line-drawing set on and off; enacs, when there, enables it once.
  std::string acs_chars;
  std::string enter_acs;
  std::string exit_acs;
  std::string enable_acs;
};

// The entry in a compiled terminfo file; nullopt when it is not one.
std::optional<Terminfo> ParseTerminfo(std::string_view bytes);

// The folders searched for TERM's entry, in ncurses' order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty element is the system's folder), then the system's folders.
std::vector<std::string> TerminfoFolders(const std::optional<std::string>& terminfo,
                                         const std::optional<std::string>& home,
                                         const std::optional<std::string>& terminfo_dirs);

// TERM's entry from the first folder that has it (as "x/xterm" or as "78/xterm"); nullopt when
// none has it or the name could leave the folder.
std::optional<Terminfo> LoadTerminfo(const std::string& term,
                                     const std::vector<std::string>& folders);

}  // namespace lv::terminal
