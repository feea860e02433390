// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv::cp437 {

// The Unicode code point shown for a code page 437 code. Codes 1..31 and 127 are their glyphs
// (smileys, arrows, the house); code 0 is a blank.
char32_t ToUnicode(std::uint8_t code);

// The code page 437 code of a Unicode code point, if it has one.
std::optional<std::uint8_t> FromUnicode(char32_t code_point);

// UTF-8 text of one code page 437 code, and of a code page 437 string.
std::string ToUtf8(std::uint8_t code);
std::string ToUtf8(const std::string& cp437_text);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// The code points of UTF-8 text; malformed bytes are skipped.
std::vector<char32_t> Utf8CodePoints(std::string_view utf8);

// UTF-8 text (a host's file names) as code page 437 codes; what has none shows as "?".
std::string FromUtf8(std::string_view utf8);

}  // namespace lv::cp437
