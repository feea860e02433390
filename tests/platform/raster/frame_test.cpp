/*
 * Checks how a Screen becomes a Frame of RGB pixels. Each frame test puts cells, text or pixels on
 * a Screen, calls RenderFrame with the fonts of TestFonts, and reads single pixels back with At.
 * The palette tests pin the colours that the frame tests then expect. Cells are given as row and
 * column from 1, pixels as x and y from 0.
 */
#include "platform/raster/frame.h"

#include "platform/palette.h"

#include <gtest/gtest.h>

#include "tests/platform/raster/psf_fixture.h"

namespace lv::raster {
namespace {

// Fonts with a known "A" in each height (the 8- and 14-row ones taken from the 16-row one).
FontSet TestFonts() {
  // Static, so the font is decoded once and the address passed to BuildCellFont stays valid after
  // the return.
  static const PsfFont kFont = *DecodePsf(testing::MakePsf1(16, {{U'A', testing::TestA()}}));
  FontSet set;
  set.rows16 = BuildCellFont(16, {&kFont});
  // No source font is given for this height or the next, so rows16 must be built first.
  set.rows14 = BuildCellFont(14, {}, &set.rows16);
  set.rows8 = BuildCellFont(8, {}, &set.rows16);
  return set;
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST(Palette, ThePcColoursInTheirOrder) {
  EXPECT_EQ(PcColour(0), 0x000000u);
  EXPECT_EQ(PcColour(1), 0x0000AAu);
  // Brown, the exception to the regular pattern, which would give 0xAAAA00. Colour 14 does follow
  // it: 0xAAAA00 plus 0x555555 is 0xFFFF55.
  EXPECT_EQ(PcColour(6), 0xAA5500u);
  EXPECT_EQ(PcColour(7), 0xAAAAAAu);
  EXPECT_EQ(PcColour(8), 0x555555u);
  EXPECT_EQ(PcColour(14), 0xFFFF55u);
  EXPECT_EQ(PcColour(15), 0xFFFFFFu);
}

TEST(Palette, EachModeItsOwnColours) {
  struct Case {
    int mode;
    int index;
    std::uint32_t colour;
  };
  // In mode 13 the first 16 indexes are the PC's colours, 16 to 31 run from black to white, and
  // the hues begin with blue at 32.
  for (Case c :
       {Case{2, 0, kBlack}, Case{2, 1, kWhite}, Case{11, 1, kWhite}, Case{1, 1, 0x55FFFF},
        Case{1, 2, 0xFF55FF}, Case{1, 3, kWhite}, Case{12, 4, 0xAA0000}, Case{13, 4, 0xAA0000},
        Case{13, 16, kBlack}, Case{13, 31, kWhite}, Case{13, 32, 0x0000FF}, Case{13, 40, 0xFF0000},
        Case{13, 48, 0x00FF00}, Case{13, 255, kBlack}}) {
    EXPECT_EQ(ModeColour(c.mode, c.index), c.colour) << "mode " << c.mode << " colour " << c.index;
  }
}

TEST(Frame, TextCellsShowTheirGlyphInTheirColours) {
  Screen screen;
  // A new Screen shows its cursor, as the next test relies on.
  screen.SetCursorVisible(false);
  // The high half of the attribute is the background (1), the low half the foreground (14). Row 3,
  // column 5 begins at pixel x = 4 * 8 = 32, y = 2 * 16 = 32.
  screen.PutCell(3, 5, 'A', 0x1E);  // yellow on blue
  screen.PutCell(3, 6, 'A', 0x9E);  // the blink bit: a bright background
  Frame frame;
  RenderFrame(screen, TestFonts(), frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  const std::vector<std::uint8_t> a = testing::TestA();
  for (int r = 0; r < 16; ++r) {
    for (int b = 0; b < 8; ++b) {
      // The highest bit of a glyph row is its leftmost pixel.
      const bool on = (a[r] & (0x80 >> b)) != 0;
      EXPECT_EQ(frame.At(4 * 8 + b, 2 * 16 + r), on ? 0xFFFF55u : 0x0000AAu) << r << "," << b;
      EXPECT_EQ(frame.At(5 * 8 + b, 2 * 16 + r), on ? 0xFFFF55u : 0x5555FFu) << r << "," << b;
    }
  }
  EXPECT_EQ(frame.At(0, 0), kBlack);  // a blank in 7 on 0
}

TEST(Frame, TheCursorIsATwoRowUnderlineWhenShown) {
  Screen screen;
  screen.PutCell(2, 3, ' ', 0x1F);
  screen.MoveCursor(2, 3);
  Frame frame;
  RenderFrame(screen, TestFonts(), frame);
  const int x = 2 * 8;
  const int y = 16;
  for (int r = 0; r < 16; ++r) {
    // Rows count from 0, so the cell's last row, 15, stays free. The underline takes the cell's
    // foreground, white for 0x1F.
    const bool underline = r == 13 || r == 14;
    EXPECT_EQ(frame.At(x + 4, y + r), underline ? kWhite : 0x0000AAu) << "row " << r;
  }
  screen.SetCursorVisible(false);
  // The same Frame is drawn again, so the old underline must be painted over.
  RenderFrame(screen, TestFonts(), frame);
  EXPECT_EQ(frame.At(x + 4, y + 13), 0x0000AAu);
}

TEST(Frame, A200LineModesPixelsAreDoubledToFill640By400) {
  Screen screen;
  screen.SetMode(2);
  // The width is 640 already, so only the height doubles: row 7 fills frame rows 14 and 15, and
  // column 11 stays black.
  screen.Pixels().Set(10, 7, 1);
  screen.Touch();
  Frame frame;
  RenderFrame(screen, TestFonts(), frame);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(frame.At(10, 14), kWhite);
  EXPECT_EQ(frame.At(10, 15), kWhite);
  EXPECT_EQ(frame.At(10, 13), kBlack);
  EXPECT_EQ(frame.At(11, 14), kBlack);

  screen.SetMode(1);  // 320 x 200: each pixel 2 x 2
  // Lands on frame columns 10 and 11 and rows 10 and 11; column 12 is the first one outside.
  screen.Pixels().Set(5, 5, 2);
  RenderFrame(screen, TestFonts(), frame);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(frame.At(10 + dx, 10 + dy), 0xFF55FFu);
  EXPECT_EQ(frame.At(12, 10), kBlack);
}

TEST(Frame, TallModesKeepTheirRows) {
  Screen screen;
  screen.SetMode(12);
  // The last pixel of the mode, in the frame's last corner: 480 rows are neither doubled nor cut.
  screen.Pixels().Set(639, 479, 14);
  Frame frame;
  RenderFrame(screen, TestFonts(), frame);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.At(639, 479), 0xFFFF55u);
}

TEST(Frame, TextInAGraphicsModeIsDrawnOverThePixelsInItsCells) {
  Screen screen;
  screen.SetMode(2);
  // With 8-row cells, y = 20 lies in the third row and comes out at frame rows 40 and 41, well
  // below the text.
  for (int x = 0; x < 640; ++x) screen.Pixels().Set(x, 20, 1);  // a line through row 3
  screen.MoveCursor(1, 2);
  screen.Write("A", false);
  Frame frame;
  RenderFrame(screen, TestFonts(), frame);
  // The 8-row glyph: every other row of the 16-row one, each doubled in height.
  const std::vector<std::uint8_t> a = testing::TestA();
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      // The odd rows of the 16-row glyph are the ones kept: r = 0 shows its row 1 at frame rows 0
      // and 1, r = 7 its row 15 at frame rows 14 and 15.
      const bool on = (a[2 * r + 1] & (0x80 >> b)) != 0;
      EXPECT_EQ(frame.At(8 + b, 2 * r), on ? kWhite : kBlack) << r << "," << b;
      EXPECT_EQ(frame.At(8 + b, 2 * r + 1), on ? kWhite : kBlack) << r << "," << b;
    }
  }
  EXPECT_EQ(frame.At(100, 40), kWhite);           // the line, untouched by the text
  EXPECT_EQ(frame.At(2 * 8 + 4, 2 * 6), kBlack);  // no cursor in a graphics mode (at 1,3)
}

}  // namespace
}  // namespace lv::raster
