// Code page 437 and the one UTF-8 reader every part of the program uses.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace lv::cp437 {
namespace {

TEST(Utf8, StrictReadingStopsWhereTheTextFails) {
  struct Case {
    std::string bytes;
    std::u32string code_points;  // those before the fault
    std::optional<std::size_t> invalid_at;
  } cases[] = {
      {"", U"", std::nullopt},
      {"a\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80", U"aé─😀", std::nullopt},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF", std::nullopt},
      {"\xED\x9F\xBF", U"\uD7FF", std::nullopt},  // just below the surrogates
      {"ab\xC3\x45", U"ab", 2},                   // a lead byte, then no continuation byte
      {"ab\xC3", U"ab", 2},                       // cut short by the end
      {"\xE2\x82", U"", 0},
      {"\xF0\x9F\x98", U"", 0},
      {"\x80x", U"", 0},     // a continuation byte without its lead
      {"\xC0\xAF", U"", 0},  // overlong forms
      {"\xC1\xBF", U"", 0},
      {"\xE0\x80\xAF", U"", 0},
      {"\xF0\x80\x80\xAF", U"", 0},
      {"\xED\xA0\x80", U"", 0},  // surrogates
      {"\xED\xBF\xBF", U"", 0},
      {"\xF4\x90\x80\x80", U"", 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", U"", 0},
      {"\xFF", U"", 0},
  };
  for (const Case& c : cases) {
    const Utf8Text text = DecodeUtf8(c.bytes, Utf8Mode::kStrict);
    EXPECT_EQ(std::u32string(text.code_points.begin(), text.code_points.end()), c.code_points)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(text.invalid_at, c.invalid_at) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, LenientReadingSkipsInvalidBytesAndRereadsTheOneThatBrokeASequence) {
  struct Case {
    std::string bytes;
    std::u32string code_points;
  } cases[] = {
      {"\xC3\x45", U"E"},  // the E that broke the sequence off is kept
      {"a\xE2\x82"
       "b",
       U"ab"},
      {"\xE2\x82\xC3\xA9", U"é"},  // a sequence cut short by another one
      {"\xC0\xAF/", U"/"},         // an overlong form is no character
      {"\xED\xA0\x80z", U"z"},     // nor a surrogate
      {"\x80\xBF\xFE\xFFq", U"q"},
  };
  for (const Case& c : cases) {
    const std::vector<char32_t> code_points = Utf8CodePoints(c.bytes);
    EXPECT_EQ(std::u32string(code_points.begin(), code_points.end()), c.code_points)
        << testing::PrintToString(c.bytes);
    const Utf8Text text = DecodeUtf8(c.bytes, Utf8Mode::kSkipInvalid);
    EXPECT_FALSE(text.invalid_at) << testing::PrintToString(c.bytes);
  }
}

// What a reader fed byte by byte needs: whether the bytes so far may still become a character.
TEST(Utf8, ACharacterCutShortByTheEndIsToldApartFromAnInvalidOne) {
  const struct {
    std::string bytes;
    std::size_t length;
    bool cut_short;
  } cases[] = {
      {"\xE2", 1, true},      {"\xE2\x82", 2, true},  {"\xF0\x9F\x98", 3, true},
      {"\xE2\x41", 1, false}, {"\xE0\x80", 1, false}, {"\x80", 1, false},
      {"\xFF", 1, false},
  };
  for (const auto& c : cases) {
    const Utf8Char read = DecodeUtf8At(c.bytes, 0);
    EXPECT_FALSE(read.code_point) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.cut_short, c.cut_short) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EveryCodeRoundTripsThroughItsGlyph) {
  for (int code = 1; code < 256; ++code) {
    const std::string utf8 = ToUtf8(static_cast<std::uint8_t>(code));
    const Utf8Char c = DecodeUtf8At(utf8, 0);
    ASSERT_TRUE(c.code_point) << code;
    EXPECT_EQ(c.length, utf8.size()) << code;
    EXPECT_EQ(FromUnicode(*c.code_point), code) << code;
    EXPECT_EQ(FromUtf8(utf8), std::string(1, static_cast<char>(code))) << code;
  }
  EXPECT_EQ(FromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xC3\x45"), "caf\x82 ? E");
}

}  // namespace
}  // namespace lv::cp437
