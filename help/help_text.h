// The help file's text as the window shows it: code page 437 lines that fit its width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lv::help {

inline constexpr std::size_t kTabWidth = 8;

// Text as code page 437 codes. The help file is plain text in UTF-8 (plain ASCII being the usual
// case): a character that code page 437 has becomes its code, any other a "?". A byte that does
// not begin or continue a valid UTF-8 sequence is taken as a code page 437 code already, so that
// accented letters and shading written on the PC mostly show as they did there (a pair of PC
// bytes that happens to be valid UTF-8 is read as UTF-8). Tabs and other control characters are
// left for the line layout.
std::string ToCodePage437(std::string_view utf8);

// The file's lines: each line ends at LF, CR LF or a lone CR, and a final line end adds no empty
// line; a byte 26 (end of file on DOS) ends the text, and a UTF-8 byte-order mark at the start
// is skipped. Tabs stop every kTabWidth columns, other control characters become blanks, and
// trailing blanks are dropped.
std::vector<std::string> HelpLines(std::string_view bytes);

// A line cut into pieces of at most `width` characters (width > 0), at the last blank that
// leaves a piece within the width; a word longer than the width is cut where the width ends.
// The pieces after the first keep the line's indentation (unless it takes half the width or
// more), so an indented paragraph stays indented.
std::vector<std::string> WrapLine(const std::string& line, std::size_t width);

// HelpLines, each wrapped to the width.
std::vector<std::string> LayOutHelpText(std::string_view bytes, std::size_t width);

}  // namespace lv::help
