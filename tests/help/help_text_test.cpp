// The help file's text as the window shows it: line ends, the encoding, tabs, and wrapping.
#include "help/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lv::help {
namespace {

using Lines = std::vector<std::string>;

// Bytes shown with their escapes, so that a failure names the case.
std::string Shown(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST(HelpLines, LineEndsAndTheEndOfTheText) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},
      {"one\r\n\r\ntwo", {"one", "", "two"}},
      {"one\n\n", {"one", ""}},
      {"\n", {""}},
      {"one\r\ntwo\x1A"
       "after the end",
       {"one", "two"}},
      {"\xEF\xBB\xBFone", {"one"}},  // a byte-order mark at the start
      {"trailing   \r\n", {"trailing"}},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpLines(c.bytes), c.lines) << Shown(c.bytes);
}

TEST(HelpLines, TabsAndControlCharacters) {
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"\tx", "        x"},
      {"ab\tx", "ab      x"},
      {"abcdefgh\tx", "abcdefgh        x"},
      {"a\t\tx", "a               x"},
      {"a\x01"
       "b\x7F"
       "c",
       "a b c"},
      {"\xC3\xA9t\xC3\xA9\tx", "\x82t\x82     x"},  // a tab counts the columns, not the bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HelpLines(c.bytes), Lines{c.line}) << Shown(c.bytes);
  }
}

TEST(ToCodePage437, Utf8AndPcBytes) {
  const struct {
    std::string bytes;
    std::string cp437;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\xC3\xA9", "\x82"},                      // é
      {"\xE2\x94\x80\xE2\x94\x82", "\xC4\xB3"},  // ─│ box drawing
      {"\xE2\x96\x91", "\xB0"},                  // ░
      {"\xCE\xB1\xC2\xB2", "\xE0\xFD"},          // α²
      {"\xE2\x82\xAC", "?"},                     // the euro sign: not in code page 437
      {"\xF0\x9F\x98\x80", "?"},                 // an emoji
      // Bytes that are no UTF-8 are code page 437 already: a file written on the PC.
      {"\x82t\x82", "\x82t\x82"},
      {"\xB0\xB1\xB2 caf\x82", "\xB0\xB1\xB2 caf\x82"},
      {"\xC3", "\xC3"},                  // a sequence cut short by the end
      {"\xC0\xAF", "\xC0\xAF"},          // an overlong form is no character
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // nor is a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(ToCodePage437(c.bytes), c.cp437) << Shown(c.bytes);
}

TEST(WrapLine, AtWordsWithinTheWidth) {
  const struct {
    std::string line;
    std::size_t width;
    Lines pieces;
  } cases[] = {
      {"", 10, {""}},
      {"exactly 10", 10, {"exactly 10"}},
      {"one two three", 10, {"one two", "three"}},
      {"one two    three", 10, {"one two", "three"}},
      {"aaaa bbbb cccc dddd", 9, {"aaaa bbbb", "cccc dddd"}},
      // A word longer than the width is cut where the width ends.
      {"abcdefghijklmnop", 10, {"abcdefghij", "klmnop"}},
      {"ab abcdefghijklmnop", 10, {"ab", "abcdefghij", "klmnop"}},
      // The indentation of the line stays on its further pieces.
      {"  one two three", 10, {"  one two", "  three"}},
      {"  - aaaa bbbb cccc", 12, {"  - aaaa", "  bbbb cccc"}},
      {"    abcdefghijkl", 10, {"    abcdef", "    ghijkl"}},
      // Indentation of half the width or more is not kept.
      {"     one two three", 10, {"     one", "two three"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapLine(c.line, c.width), c.pieces)
        << "\"" << c.line << "\" in " << c.width << " columns";
  }
}

TEST(LayOutHelpText, EveryPieceFitsAndNoWordIsLost) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  text += "\r\n\tTabbed line\r\n";
  const Lines shown = LayOutHelpText(text, 76);
  std::string joined;
  for (const std::string& line : shown) {
    EXPECT_LE(line.size(), 76u) << line;
    joined += line + " ";
  }
  for (int i = 0; i < 40; ++i)
    EXPECT_NE(joined.find("word" + std::to_string(i) + " "), std::string::npos) << i;
  EXPECT_EQ(shown.back(), "        Tabbed line");
}

}  // namespace
}  // namespace lv::help
