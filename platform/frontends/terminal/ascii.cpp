#include "platform/frontends/terminal/ascii.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace lv::terminal {
namespace {

// The glyphs above (and below) ASCII, as the glyphs themselves, each over its stand-in. A line
// with a double vertical stroke is a '#', so a double frame reads #==#; any other corner or
// junction is a '+'.
struct Row {
  std::u32string_view glyphs;
  std::string_view ascii;
};
constexpr Row kRows[] = {
    {U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "oo*****#o#oodd*"},
    {U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼", "><|!PS-|^v><L-^v"},
    {U"⌂", "^"},
    {U"ÇüéâäàåçêëèïîìÄÅ", "CueaaaaceeeiiiAA"},
    {U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "EaAooouuyOUcLYPf"},
    {U"áíóúñÑªº¿⌐¬½¼¡«»", "aiounNao?--%%!<>"},
    {U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐", "::#|++##+#####++"},
    {U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "++++-++######=#+"},
    {U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "#+##++##+++#####"},
    {U"αßΓπΣσµτΦΘΩδ∞φε∩", "aBGpSsutFOOd8fen"},
    {U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0", "=+><()/~o..vn2# "},
};

constexpr bool RowsMatch() {
  for (const Row& row : kRows) {
    if (row.glyphs.size() != row.ascii.size()) return false;
  }
  return true;
}
static_assert(RowsMatch(), "every glyph has one stand-in");

std::array<char, 256> MakeTable() {
  std::array<char, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[code] = code >= 0x20 && code < 0x7f ? static_cast<char>(code) : ' ';
  }
  for (const Row& row : kRows) {
    for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
      if (std::optional<std::uint8_t> code = cp437::FromUnicode(row.glyphs[i])) {
        table[*code] = row.ascii[i];
      }
    }
  }
  return table;
}

}  // namespace

char AsciiOf(std::uint8_t code) {
  static const std::array<char, 256> kTable = MakeTable();
  return kTable[code];
}

}  // namespace lv::terminal
