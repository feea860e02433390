/*
 * Turns the raw bytes of a help file into code page 437 lines no wider than the window.
 * LayOutHelpText has HelpLines split the bytes, convert each line and expand its tabs, then passes
 * each result through WrapLine. Conversion comes before tabs and wrapping because from then on one
 * byte is one column, which the tab stops and the width count on.
 */
#include "help/help_text.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace lv::help {
namespace {

constexpr char kEndOfFile = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of code page 437 text with its tabs expanded and control characters blanked.
std::string LaidOutLine(std::string_view cp437_line) {
  std::string line;
  for (char c : cp437_line) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\t') {
      // Fills up to the next tab stop: with 3 characters so far this adds 5 blanks, with 8 a full
      // 8.
      line.append(kTabWidth - line.size() % kTabWidth, ' ');
    } else if (code < 32 || code == 127) {
      line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string ToCodePage437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (const cp437::Utf8Char c = cp437::DecodeUtf8At(utf8, i); c.code_point) {
      out += static_cast<char>(cp437::FromUnicode(*c.code_point).value_or('?'));
      i += c.length;
    } else {
      // Bytes that are no UTF-8 are a file written on the PC: each is its own code.
      out += utf8[i];
      ++i;
    }
  }
  return out;
}

std::vector<std::string> HelpLines(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    bytes.remove_prefix(kByteOrderMark.size());
  // Byte 26, like CR and LF below, can be sought before the conversion, since the bytes of a
  // multi-byte UTF-8 character are all 128 or above.
  if (const std::size_t end = bytes.find(kEndOfFile); end != std::string_view::npos)
    bytes = bytes.substr(0, end);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(LaidOutLine(ToCodePage437(bytes.substr(start, end - start))));
    if (end == bytes.size()) break;
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> WrapLine(const std::string& line, std::size_t width) {
  // An empty line comes back as one empty piece, so blank lines between paragraphs survive.
  if (line.size() <= width) return {line};
  std::size_t indent = line.find_first_not_of(' ');
  // An indent under half the width leaves room after the prefix, so each pass below shortens rest
  // and the loop ends.
  if (indent == std::string::npos || indent * 2 >= width) indent = 0;

  std::vector<std::string> pieces;
  std::string rest = line;
  std::string prefix;
  while (prefix.size() + rest.size() > width) {
    const std::size_t room = width - prefix.size();
    // A break inside the first piece's own indentation would leave an empty piece.
    const std::size_t earliest = pieces.empty() ? indent : 0;
    // The search starts at room itself, as a blank there lets the piece fill the width: at width
    // 11, "help window text" gives "help window" and "text".
    const std::size_t blank = rest.rfind(' ', room);
    std::string piece;
    if (blank == std::string::npos || blank <= earliest) {
      piece = rest.substr(0, room);
      rest.erase(0, room);
    } else {
      piece = rest.substr(0, blank);
      rest.erase(0, blank + 1);
    }
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    pieces.push_back(prefix + piece);
    // When only blanks are left, npos is cut down to the size and rest is emptied.
    rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
    prefix.assign(indent, ' ');
  }
  if (!rest.empty()) pieces.push_back(prefix + rest);
  return pieces;
}

std::vector<std::string> LayOutHelpText(std::string_view bytes, std::size_t width) {
  std::vector<std::string> shown;
  for (const std::string& line : HelpLines(bytes)) {
    for (std::string& piece : WrapLine(line, width)) shown.push_back(std::move(piece));
  }
  return shown;
}

}  // namespace lv::help
