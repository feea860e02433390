// The text rules of the DOS screen that every program follows: upper case is ASCII only (code
// page 437 letters above 127 stay as they are, whatever the host's locale), text is centred on
// the 80 columns with a half going to the even column, and frames are drawn with the code page
// 437 single-line glyphs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/numbers.h"
#include "platform/screen.h"

namespace lv::dos_text {

// 'a' to 'z' as 'A' to 'Z'; every other code as it is.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// The column at which a text of `length` characters starts when centred on the screen's 80
// columns: (80 - length) / 2, a half rounded to the even column. A text longer than the screen
// gets a column left of 1; callers that may meet one decide what that means.
inline int CentredColumn(std::size_t length) {
  return static_cast<int>(
      RoundHalfEven((static_cast<double>(kScreenColumns) - static_cast<double>(length)) / 2.0));
}

// The left border's column of a message box whose longest line has `length` characters (the
// box is that and 10 columns wide, its shadow 2 more): (80 - length - 12) / 2 in whole numbers,
// towards zero. A line too long for the screen gives a column left of 1.
constexpr int MessageBoxLeft(int length) { return (kScreenColumns - length - 12) / 2; }

// The text with blanks added up to `width` characters; a longer text stays whole.
inline std::string PadTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The text made exactly `width` characters long: blanks added, or the tail cut.
inline std::string FitTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The code page 437 frame glyphs.
namespace box {
inline constexpr char kTopLeft = static_cast<char>(218);           // ┌
inline constexpr char kTopRight = static_cast<char>(191);          // ┐
inline constexpr char kBottomLeft = static_cast<char>(192);        // └
inline constexpr char kBottomRight = static_cast<char>(217);       // ┘
inline constexpr char kHorizontal = static_cast<char>(196);        // ─
inline constexpr char kVertical = static_cast<char>(179);          // │
inline constexpr char kDoubleHorizontal = static_cast<char>(205);  // ═
}  // namespace box

}  // namespace lv::dos_text
