/*
 * Checks the ASCII replacements for code page 437 in two ways. A sweep over all 256 codes proves
 * that each gives a printable character, with ASCII itself unchanged; a table then fixes the
 * choice for line drawing, shades, arrows and accented letters.
 */
#include "platform/frontends/terminal/ascii.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace lv::terminal {
namespace {

TEST(Ascii, EveryCodeHasAPrintableStandIn) {
  for (int code = 0; code < 256; ++code) {
    const char ascii = AsciiOf(static_cast<std::uint8_t>(code));
    EXPECT_GE(ascii, 0x20) << code;
    EXPECT_LT(ascii, 0x7f) << code;
    if (code >= 0x20 && code < 0x7f) {
      EXPECT_EQ(ascii, static_cast<char>(code));
    }
    // Only the blanks stand for a blank.
    if (code != 0 && code != 32 && code != 255) {
      EXPECT_NE(ascii, ' ') << code;
    }
  }
}

TEST(Ascii, NearestCharacters) {
  const std::pair<const char*, char> cases[] = {
      {"┌", '+'}, {"─", '-'}, {"│", '|'}, {"┼", '+'}, {"└", '+'}, {"═", '='}, {"║", '#'},
      {"╔", '#'}, {"╒", '+'}, {"╓", '#'}, {"░", ':'}, {"▒", ':'}, {"▓", '#'}, {"█", '#'},
      {"→", '>'}, {"←", '<'}, {"↑", '^'}, {"↓", 'v'}, {"►", '>'}, {"▼", 'v'}, {"é", 'e'},
      {"Ü", 'U'}, {"ñ", 'n'}, {"±", '+'}, {"°", 'o'}, {"µ", 'u'}, {"·", '.'},
  };
  for (const auto& [glyph, ascii] : cases) {
    // The table is written in UTF-8, so each glyph is first converted to its code page byte. The
    // size check stops the test before cp437[0] is read from an empty result.
    const std::string cp437 = cp437::FromUtf8(glyph);
    ASSERT_EQ(cp437.size(), 1u) << glyph;
    EXPECT_EQ(AsciiOf(static_cast<std::uint8_t>(cp437[0])), ascii) << glyph;
  }
}

}  // namespace
}  // namespace lv::terminal
