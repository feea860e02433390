/*
 * Checks the font files carried inside the program and their use where a folder has none.
 * BuiltinFontFile gives a file's bytes by name, WithBuiltinFonts wraps a reader so that these
 * files fill in for it, and LoadFontSet builds the cell fonts from what the wrapped reader
 * returns. LoadConsoleFonts is tried on an empty folder and on the system's own.
 */
#include "platform/raster/builtin_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cp437.h"
#include "platform/raster/gzip_file.h"
#include "tests/support/temp_dir.h"

namespace lv::raster {
namespace {

const char* const kBuiltIn[] = {"Uni2-VGA16.psf.gz",  "Lat15-VGA16.psf.gz", "Uni2-VGA14.psf.gz",
                                "Lat15-VGA14.psf.gz", "Uni2-VGA8.psf.gz",   "Lat15-VGA8.psf.gz"};

TEST(BuiltinFonts, AreTheConsoleFontsOfTheBuildMachine) {
  // Must agree with the number of names in kBuiltIn.
  EXPECT_EQ(BuiltinFontCount(), 6);
  for (const char* name : kBuiltIn) {
    const std::optional<std::string> built_in = BuiltinFontFile(name);
    ASSERT_TRUE(built_in.has_value()) << name;
    const std::string installed = std::string(kConsoleFontFolder) + "/" + name;
    // Compared only where the machine has the file installed. The built-in bytes equal what
    // ReadGzipFile returns, so DecodePsf can take them directly.
    if (std::filesystem::exists(installed)) {
      EXPECT_EQ(built_in, ReadGzipFile(installed)) << name;
    }
  }
  EXPECT_FALSE(BuiltinFontFile("default8x16.psf.gz").has_value());
  EXPECT_FALSE(BuiltinFontFile("").has_value());
}

TEST(BuiltinFonts, DrawEveryCodeWhereNoFontFileIsThere) {
  // Finds no file at all, so the three heights below can come only from the built-in fonts.
  const FontReader nothing = [](const std::string&) { return std::optional<std::string>(); };
  std::string error;
  const std::optional<FontSet> set =
      LoadFontSet("/no/fonts/here", WithBuiltinFonts(nothing), error);
  ASSERT_TRUE(set.has_value()) << error;
  EXPECT_EQ(set->ForHeight(16).height, 16);
  EXPECT_EQ(set->ForHeight(14).height, 14);
  EXPECT_EQ(set->ForHeight(8).height, 8);
  // The text screen's font has the letters, figures, accents, frames and shades of the PC's
  // character set; what the console-setup fonts lack (the symbols below 32, the house, the dark
  // shade and the half blocks) only console-data's font has.
  const std::optional<PsfFont> font = DecodePsf(*BuiltinFontFile("Uni2-VGA16.psf.gz"));
  ASSERT_TRUE(font.has_value());
  // Six codes are passed over (127, 178 and 220 to 223), which leaves 218 to check. Glyphs are
  // looked up by Unicode, hence the conversion from the PC's code first.
  for (int code = 32; code < 256; ++code) {
    if (code == 127 || code == 178 || (code >= 220 && code <= 223)) continue;
    EXPECT_NE(font->Glyph(cp437::ToUnicode(static_cast<std::uint8_t>(code))), nullptr)
        << "code " << code;
  }
}

TEST(BuiltinFonts, OnlyCompleteTheSystemsFolder) {
  test::TempDir empty;
  std::string error;
  // An empty folder is an error here, although the program carries fonts of its own.
  EXPECT_FALSE(LoadConsoleFonts(empty.path(), error).has_value());
  EXPECT_TRUE(LoadConsoleFonts(kConsoleFontFolder, error).has_value()) << error;
}

}  // namespace
}  // namespace lv::raster
