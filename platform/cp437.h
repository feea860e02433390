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

// --- Reading UTF-8: the one rule every reader of the program follows ---
//
// Valid UTF-8 is the shortest encoding of a code point up to U+10FFFF that is not a surrogate.
// Everything else is invalid: a continuation byte without its lead, a lead byte followed by a
// byte that does not continue it or by the end of the text, an overlong form, a surrogate, a
// byte that starts no sequence (C0, C1, F5..FF).

// One character read from UTF-8 text, or the invalid bytes found in its place.
struct Utf8Char {
  std::optional<char32_t> code_point;  // empty where the bytes are not valid UTF-8
  // The bytes read: the character's sequence, or the invalid bytes that belong together (a lead
  // byte and the continuation bytes that were still valid for it), at least 1. A reader that
  // skips invalid bytes goes on after them; the byte that broke a sequence off is not among
  // them, so it is read afresh.
  std::size_t length = 1;
  // The bytes are the valid start of a character that the end of the text cuts short: a
  // reader fed byte by byte waits for the next one.
  bool cut_short = false;
};

// The character whose UTF-8 sequence starts at `at`. Pre: at < text.size().
Utf8Char DecodeUtf8At(std::string_view text, std::size_t at);

enum class Utf8Mode {
  kSkipInvalid,  // invalid bytes are dropped and reading goes on
  kStrict,       // reading stops at the first invalid byte
};

struct Utf8Text {
  std::vector<char32_t> code_points;      // in kStrict, those before the first invalid byte
  std::optional<std::size_t> invalid_at;  // kStrict: the byte offset where the text fails
};

Utf8Text DecodeUtf8(std::string_view utf8, Utf8Mode mode);

// The code points of UTF-8 text, invalid bytes skipped.
std::vector<char32_t> Utf8CodePoints(std::string_view utf8);

// UTF-8 text (a host's file names) as code page 437 codes, invalid bytes skipped; a character
// that has no code shows as "?".
std::string FromUtf8(std::string_view utf8);

}  // namespace lv::cp437
