/*
 * Checks the way from the bytes of a console font to the glyphs of the text screen. DecodePsf
 * turns bytes into a font looked up by Unicode code point, BuildCellFont turns such fonts into
 * glyphs indexed by code page 437, and LoadFontSet does both for the files of a folder. The fonts
 * are mostly built in memory, so each row of bits is known. The order matters for cell fonts: a
 * shorter one can draw on a taller one built before it.
 */
#include "platform/raster/font.h"

#include "platform/raster/gzip_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "tests/platform/raster/psf_fixture.h"
#include "tests/support/temp_dir.h"

namespace lv::raster {
namespace {

std::optional<std::string> Gunzip(const std::string& path) { return ReadGzipFile(path); }

using testing::MakePsf1;
using testing::MakePsf2;
using testing::TestA;

// One font format: its name for the test output and the function that builds a font in it. PrintTo
// makes a failure show the name instead of the raw bytes of the struct.
struct FormatCase {
  const char* name;
  std::function<std::string(int, const testing::Glyphs&)> make;
  friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }
};

class PsfFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PsfFormatTest, MapsCodePointsToTheirGlyphs) {
  const std::vector<std::uint8_t> smiley(16, 0x3C);
  // The second character is U+263A, beyond one byte. The PSF1 table holds it as 3A 26 and the PSF2
  // table as three bytes of UTF-8, so both ways of reading the table are tested.
  std::optional<PsfFont> font = DecodePsf(GetParam().make(16, {{U'A', TestA()}, {U'☺', smiley}}));
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->height, 16);
  const std::uint8_t* a = font->Glyph(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(a, a + 16), TestA());
  const std::uint8_t* s = font->Glyph(U'☺');
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(s, s + 16), smiley);
  EXPECT_EQ(font->Glyph(U'B'), nullptr);
}

TEST_P(PsfFormatTest, RejectsATruncatedFile) {
  std::string bytes = GetParam().make(16, {{U'A', TestA()}});
  // 40 bytes hold the whole header in both formats but not the glyphs. PSF1 needs 4 + 256 * 16 =
  // 4100 bytes before its table, PSF2 32 + 2 * 16 = 64.
  EXPECT_FALSE(DecodePsf(bytes.substr(0, 40)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Formats, PsfFormatTest,
                         ::testing::Values(FormatCase{"Psf1", MakePsf1},
                                           FormatCase{"Psf2", MakePsf2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PsfFont, RejectsWhatIsNoFont) {
  EXPECT_FALSE(DecodePsf("").has_value());
  EXPECT_FALSE(DecodePsf("GIF89a, not a font at all").has_value());
}

TEST(PsfFont, WithoutATableItsGlyphsAreInCodePage437Order) {
  // The third byte is 0, so no Unicode table follows, and the fourth gives 8 rows per glyph. Glyph
  // 201 therefore starts at 4 + 201 * 8 = 1612.
  std::string bytes = {0x36, 0x04, 0x00, 0x08};
  bytes.append(256 * 8, '\0');
  bytes[4 + 201 * 8] = '\x7F';  // the first row of code 201, "╔"
  std::optional<PsfFont> font = DecodePsf(bytes);
  ASSERT_TRUE(font.has_value());
  const std::uint8_t* corner = font->Glyph(U'╔');
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner[0], 0x7F);
}

TEST(CellFont, TakesGlyphsByCodePage437AndMarksMissingOnesWithABox) {
  std::optional<PsfFont> font = DecodePsf(MakePsf1(16, {{U'A', TestA()}, {U'é', {0x11}}}));
  ASSERT_TRUE(font.has_value());
  CellFont cell = BuildCellFont(16, {&*font});
  EXPECT_EQ(std::vector<std::uint8_t>(cell.Glyph('A'), cell.Glyph('A') + 16), TestA());
  EXPECT_EQ(cell.Glyph(130)[0], 0x11);  // code 130 is é
  // "B" is missing from the font: an outlined box.
  const std::uint8_t* box = cell.Glyph('B');
  // The box has its top edge in row 2 and its bottom edge in row 13, both 0x7E; between them 0x42
  // sets only the two side pixels.
  EXPECT_EQ(box[0], 0x00);
  EXPECT_EQ(box[2], 0x7E);
  EXPECT_EQ(box[7], 0x42);
  EXPECT_EQ(box[13], 0x7E);
  // Blanks stay blank.
  for (std::uint8_t code : {std::uint8_t{0}, std::uint8_t{' '}, std::uint8_t{255}}) {
    for (int r = 0; r < 16; ++r) EXPECT_EQ(cell.Glyph(code)[r], 0) << "code " << int{code};
  }
}

TEST(CellFont, ShortCellsUseTheirOwnFontElseEveryOtherRowOfTheTallGlyph) {
  std::optional<PsfFont> tall = DecodePsf(MakePsf1(16, {{U'A', TestA()}, {U'B', TestA()}}));
  std::optional<PsfFont> short_font = DecodePsf(MakePsf1(8, {{U'B', {1, 2, 3, 4, 5, 6, 7, 8}}}));
  ASSERT_TRUE(tall && short_font);
  CellFont rows16 = BuildCellFont(16, {&*tall});
  // "B" is in both fonts and must come from the 8-row one. "A" is only in the tall font, so its
  // odd rows are taken, starting with a[1] = 0x18.
  CellFont rows8 = BuildCellFont(8, {&*short_font}, &rows16);
  EXPECT_EQ(std::vector<std::uint8_t>(rows8.Glyph('B'), rows8.Glyph('B') + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  const std::vector<std::uint8_t> a = TestA();
  EXPECT_EQ(std::vector<std::uint8_t>(rows8.Glyph('A'), rows8.Glyph('A') + 8),
            (std::vector<std::uint8_t>{a[1], a[3], a[5], a[7], a[9], a[11], a[13], a[15]}));
}

TEST(FontSet, LoadsTheFontsOfAFolderAndNeedsA16RowOne) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(LoadFontSet(dir.path(), Gunzip, error).has_value());
  EXPECT_NE(error.find("console font"), std::string::npos) << error;

  dir.Write("default8x16.psf.gz", MakePsf1(16, {{U'A', TestA()}}));  // read uncompressed too
  std::optional<FontSet> set = LoadFontSet(dir.path(), Gunzip, error);
  ASSERT_TRUE(set.has_value()) << error;
  // Row 1 is compared because row 0 of the letter is blank and would match a missing glyph's first
  // row too.
  EXPECT_EQ(set->ForHeight(16).Glyph('A')[1], TestA()[1]);
  // The folder holds just the 16-row font, so the 14- and 8-row ones are derived from it.
  EXPECT_EQ(set->ForHeight(14).height, 14);
  EXPECT_EQ(set->ForHeight(8).Glyph('A')[0], TestA()[1]);
}

TEST(FontSet, TheInstalledConsoleFontsCoverCodePage437) {
  const std::string folder = "/usr/share/consolefonts";
  if (!std::filesystem::exists(folder + "/default8x16.psf.gz"))
    GTEST_SKIP() << "console-data is not installed";
  std::string error;
  std::optional<FontSet> set = LoadFontSet(folder, Gunzip, error);
  ASSERT_TRUE(set.has_value()) << error;
  // No code of the PC's character set shows as a box in the text screen's font.
  const std::optional<std::string> bytes = ReadGzipFile(folder + "/default8x16.psf.gz");
  ASSERT_TRUE(bytes.has_value());
  const std::optional<PsfFont> font = DecodePsf(*bytes);
  ASSERT_TRUE(font.has_value());
  // The decoded font is asked directly, since a cell font would hide a gap behind a box. The
  // counter is an int because an 8-bit one would wrap to 0 after 255 and never end the loop.
  for (int code = 1; code < 256; ++code) {
    EXPECT_NE(font->Glyph(cp437::ToUnicode(static_cast<std::uint8_t>(code))), nullptr)
        << "code " << code;
  }
}

}  // namespace
}  // namespace lv::raster
