// Texts that tests build and show: a piece repeated, and bytes made readable in a message.
#pragma once

#include <string>

#include "platform/dos_text.h"
#include "platform/screen.h"

namespace lv::test {

// A screen row as a snapshot holds it: the text with blanks up to the screen's width.
inline std::string Padded(const std::string& text) { return dos_text::PadTo(text, kScreenColumns); }

inline std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Bytes as a failure message can show them: Esc as "\e", other control bytes and bytes
// outside ASCII as "\xNN", the rest as they are. Two byte strings are equal exactly when their
// printable forms are.
inline std::string Printable(const std::string& bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 0x20 || byte >= 0x7f || byte == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace lv::test
