/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. One glyph table serves both
 * directions: a code indexes it directly, while a code point outside ASCII is looked up in a map
 * built from that table. UTF-8 input goes through DecodeUtf8At, which alone judges validity, and
 * DecodeUtf8, whose mode decides whether an invalid sequence is passed over or ends the reading.
 */
#include "platform/cp437.h"

#include <array>
#include <map>

namespace lv::cp437 {
namespace {

// The glyphs of code page 437, sixteen to a row, written as the characters themselves so a
// reader can check them. Code 0 is shown as a blank.
constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// ToUnicode indexes without a bounds check; this size is what keeps every 8-bit code in range.
static_assert(kGlyphs.size() == 256, "one glyph per code");

const std::map<char32_t, std::uint8_t>& ReverseMap() {
  static const std::map<char32_t, std::uint8_t> kReverse = [] {
    std::map<char32_t, std::uint8_t> m;
    // Code 0 stays out because its blank is the same character as code 32, so a space maps back to
    // 32.
    for (int code = 255; code >= 1; --code) m[kGlyphs[code]] = static_cast<std::uint8_t>(code);
    m[U' '] = ' ';
    return m;
  }();
  return kReverse;
}

}  // namespace

char32_t ToUnicode(std::uint8_t code) { return kGlyphs[code]; }

std::optional<std::uint8_t> FromUnicode(char32_t code_point) {
  // ASCII never reaches the map, so control characters keep their value: a line feed stays 10,
  // although ToUnicode(10) gives ◙, which the map also turns into 10.
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  const auto& reverse = ReverseMap();
  auto it = reverse.find(code_point);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // ▒ is U+2592: the top four bits give E2, the middle six 96 and the low six 92.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::uint8_t code) {
  std::string out;
  AppendUtf8(out, ToUnicode(code));
  return out;
}

std::string ToUtf8(const std::string& cp437_text) {
  std::string out;
  out.reserve(cp437_text.size());
  for (char c : cp437_text) AppendUtf8(out, ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

Utf8Char DecodeUtf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // The sequence's length, and the range of its second byte: the range leaves out the second
  // bytes that would make an overlong form (after E0, F0), a surrogate (after ED) or a code
  // point beyond U+10FFFF (after F4), so every invalid sequence is found by its first bytes.
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {std::nullopt, 1};
  }
  // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4. E2 96 92
  // starts with 2, then grows to 0x96 and 0x2592.
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {std::nullopt, k, true};
    const auto next = static_cast<unsigned char>(text[at + k]);
    const unsigned char low = k == 1 ? second_low : 0x80;
    const unsigned char high = k == 1 ? second_high : 0xBF;
    // E2 96 41 returns length 2, so the 41 is read next as "A".
    if (next < low || next > high) return {std::nullopt, k};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {code_point, length};
}

Utf8Text DecodeUtf8(std::string_view utf8, Utf8Mode mode) {
  Utf8Text text;
  // Each code point takes at least one byte, so the vector never has to grow.
  text.code_points.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Char c = DecodeUtf8At(utf8, at);
    if (c.code_point) {
      text.code_points.push_back(*c.code_point);
    } else if (mode == Utf8Mode::kStrict) {
      // The offset is that of the sequence's first byte, not of the byte that broke it.
      text.invalid_at = at;
      break;
    }
    // The length is at least 1 even for invalid bytes, so the loop always ends.
    at += c.length;
  }
  return text;
}

std::vector<char32_t> Utf8CodePoints(std::string_view utf8) {
  return DecodeUtf8(utf8, Utf8Mode::kSkipInvalid).code_points;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  for (char32_t cp : Utf8CodePoints(utf8)) out += static_cast<char>(FromUnicode(cp).value_or('?'));
  return out;
}

}  // namespace lv::cp437
