#include "platform/frontends/terminal/sixel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/terminal_fonts.h"
#include "platform/raster/frame.h"
#include "tests/platform/terminal/screen_of.h"
#include "tests/platform/terminal/sixel_decoder.h"
#include "tests/support/driver.h"

namespace lv::terminal {
namespace {

using test::SixelCanvas;
using test::SixelColourOf;

constexpr char kFontFolder[] = "/usr/share/consolefonts";

const raster::FontSet* Fonts() {
  static const std::optional<raster::FontSet> kFonts = [] {
    std::string error;
    return LoadTerminalFonts(kFontFolder, error);
  }();
  return kFonts ? &*kFonts : nullptr;
}

// The confidence-interval plot as the program draws it.
const Snapshot& IntervalPlot() {
  static const test::RunResult kRun = [] {
    test::TempDir dir;
    dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
    return test::RunLvsimu(dir.path(), "b{Enter}{snap plot}q{Enter}{Esc}");
  }();
  return kRun.Snap("plot");
}

// The first pixel of the canvas that is not the frame's (scaled to the canvas), "" when none.
// With a `screen` the cells that hold text are left out (their text is drawn for the cell's
// size, not taken from the frame).
std::string FirstDifference(const SixelCanvas& canvas, const raster::Frame& frame,
                            const Screen* screen = nullptr) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (screen != nullptr) {
        const Cell& cell =
            screen->At(1 + y * 25 / canvas.height, 1 + x * screen->Info().columns / canvas.width);
        if (cell.ch != ' ' && cell.ch != 0) continue;
      }
      const std::uint32_t wanted =
          SixelColourOf(frame.At(x * frame.width / canvas.width, y * frame.height / canvas.height));
      if (canvas.At(x, y) != wanted) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return {};
}

TEST(Sixel, EncodedPictureDecodesToItsPixels) {
  constexpr int kWidth = 23;
  constexpr int kHeight = 13;  // two whole bands and one of a single row
  std::vector<std::uint32_t> image(kWidth * kHeight, 0x000000);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x > 15) image[y * kWidth + x] = 0xAA5500;            // a block: long runs
      // Comes after the block so that white wins where both apply: 16,0 stays 0xAA5500, while 16,2
      // turns white because 18 divides by 3.
      if ((x + y) % 3 == 0) image[y * kWidth + x] = 0xFFFFFF;  // scattered pixels
    }
  }
  // The rectangle is left, top, width, height within the image; kWidth is the length of an image
  // row, which a narrower rectangle still needs to find its rows.
  const std::string bytes = EncodeSixel(image, kWidth, {0, 0, kWidth, kHeight});
  SixelCanvas canvas(kWidth, kHeight, 1, 1);
  ASSERT_EQ(canvas.Paint(bytes), "");
  EXPECT_EQ(canvas.pictures, 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(canvas.At(x, y), SixelColourOf(image[y * kWidth + x])) << x << "," << y;
    }
  }
  // Rows 5..12 of columns 2..21 alone: a picture of 20 x 8.
  SixelCanvas part(20, 8, 1, 1);
  ASSERT_EQ(part.Paint(EncodeSixel(image, kWidth, {2, 5, 20, 8})), "");
  EXPECT_EQ(part.picture_heights, std::vector<int>{8});
  EXPECT_EQ(part.picture_widths, std::vector<int>{20});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 20; ++x) {
      // The part's 0,0 is image index 5 * 23 + 2 = 117, which catches an encoder that ignores the
      // rectangle's offset. Eight rows make one full band of six and one of two.
      EXPECT_EQ(part.At(x, y), SixelColourOf(image[(5 + y) * kWidth + 2 + x])) << x << "," << y;
    }
  }
}

// The stream for the confidence-interval plot decodes to the model's pixels, text drawn in.
TEST(Sixel, IntervalPlotDecodesToTheModelsPixels) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  const Screen screen = test::ScreenOf(IntervalPlot());
  ASSERT_EQ(screen.Mode(), 2);
  raster::Frame frame;
  raster::RenderFrame(screen, *Fonts(), frame);
  struct Case {
    int cell_width, cell_height;
  };
  for (const Case c : {Case{8, 16}, Case{10, 20}, Case{7, 15}}) {
    SixelPainter painter(c.cell_width, c.cell_height, *Fonts());
    const std::string bytes = painter.Update(screen, 0);
    SixelCanvas canvas(80 * c.cell_width, 25 * c.cell_height, c.cell_width, c.cell_height);
    ASSERT_EQ(canvas.Paint(bytes), "") << c.cell_width << " x " << c.cell_height;
    EXPECT_EQ(canvas.pictures, 1);
    // In 8 x 16 cells the frame's own pixels; in others the plot's pixels exactly.
    const bool frame_cells = c.cell_width == 8 && c.cell_height == 16;
    EXPECT_EQ(FirstDifference(canvas, frame, frame_cells ? nullptr : &screen), "")
        << c.cell_width << " x " << c.cell_height;
  }
}

// Text scaled to cells smaller than the font keeps every stroke: each lit pixel of a glyph
// lies under a target pixel that shows it, and the letters xterm's 6 x 13 cells used to run
// together stay apart.
TEST(Sixel, TextInSmallCellsLosesNoStroke) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  const raster::CellFont& font = Fonts()->ForHeight(16);
  auto source_of = [&](std::uint8_t code) {
    std::vector<std::uint32_t> pixels(8 * 16, 0);
    for (int r = 0; r < 16; ++r) {
      for (int b = 0; b < 8; ++b) {
        if (font.Glyph(code)[r] & (0x80 >> b)) pixels[r * 8 + b] = 0xFFFFFF;
      }
    }
    return pixels;
  };
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{6, 13}, Size{7, 15}, Size{5, 10}, Size{6, 12}}) {
    for (int code = 1; code < 255; ++code) {
      const std::vector<std::uint32_t> source = source_of(static_cast<std::uint8_t>(code));
      const std::vector<std::uint32_t> scaled =
          AreaScaledCell(source, 8, 0, 0, 8, 16, size.width, size.height);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (source[y * 8 + x] == 0) continue;
          bool shown = false;
          for (int ty = y * size.height / 16; ty <= (y * size.height + size.height - 1) / 16;
               ++ty) {
            for (int tx = x * size.width / 8; tx <= (x * size.width + size.width - 1) / 8; ++tx) {
              shown = shown || scaled[ty * size.width + tx] != 0;
            }
          }
          ASSERT_TRUE(shown) << "code " << code << ", pixel " << x << "," << y << " at "
                             << size.width << " x " << size.height;
        }
      }
    }
    for (const char* pair : {"mn", "VU", "ED", "MN", "OQ", "83"}) {
      EXPECT_NE(AreaScaledCell(source_of(pair[0]), 8, 0, 0, 8, 16, size.width, size.height),
                AreaScaledCell(source_of(pair[1]), 8, 0, 0, 8, 16, size.width, size.height))
          << pair << " at " << size.width << " x " << size.height;
    }
  }
  // The levels are the PC's own: a glyph cell at its own size comes back exactly.
  EXPECT_EQ(AreaScaledCell(source_of('A'), 8, 0, 0, 8, 16, 8, 16), source_of('A'));
}

// In cells 8 pixels wide of a height the console fonts have (14 rows here), the text is drawn
// with that font's glyphs, pixel for pixel, over the plot.
TEST(Sixel, TextInCellsOfAFontsHeightIsThatFont) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  const Screen screen = test::ScreenOf(IntervalPlot());
  ASSERT_EQ(screen.At(1, 26).ch, 'P');  // "Plot of 95% CI of 100 samples"
  SixelPainter painter(8, 14, *Fonts());
  SixelCanvas canvas(640, 25 * 14, 8, 14);
  ASSERT_EQ(canvas.Paint(painter.Update(screen, 0)), "");
  const raster::CellFont& font = Fonts()->ForHeight(14);
  for (int column : {26, 27, 28, 29}) {
    const std::uint8_t* glyph = font.Glyph(screen.At(1, column).ch);
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool lit = canvas.At((column - 1) * 8 + x, y) != SixelColourOf(0);
        EXPECT_EQ(lit, (glyph[y] & (0x80 >> x)) != 0)
            << "column " << column << ", " << x << "," << y;
      }
    }
  }
}

// After the first picture only the cells that changed are sent: each run of rows with changes as
// a picture as wide as its changed columns, at its first cell.
TEST(Sixel, OnlyTheCellsThatChangedAreSentAgain) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  Screen screen = test::ScreenOf(IntervalPlot());
  SixelPainter painter(8, 16, *Fonts());
  SixelCanvas canvas(640, 400, 8, 16);
  ASSERT_EQ(canvas.Paint(painter.Update(screen, 0)), "");
  EXPECT_EQ(painter.Update(screen, 0), "") << "nothing changed: nothing sent";

  // A text row is 8 model lines here and a column 8 pixels: 75 / 8 = 9 gives row 10, and x from
  // 100 to 299 gives columns 13 to 38.
  for (int x = 100; x < 300; ++x) screen.Pixels().Set(x, 75, 1);  // row 10, columns 13..38
  for (int x = 100; x < 300; ++x) screen.Pixels().Set(x, 90, 0);  // row 12
  // Rows 12 and 13 touch, so they go out as one picture. This pixel lies in column 1, which moves
  // the left edge of that picture to column 1 for both rows.
  screen.Pixels().Set(5, 100, 1);                                 // row 13, column 1
  screen.Touch();
  const std::string bytes = painter.Update(screen, 0);
  ASSERT_EQ(canvas.Paint(bytes), "");
  EXPECT_EQ(canvas.pictures, 3) << "the whole screen, then rows 10 and 12..13";
  // In pixels at 16 per row: 25 rows, then one row, then two. The canvas also counts the first
  // picture, as it is painted on throughout.
  EXPECT_EQ(canvas.picture_heights, (std::vector<int>{400, 16, 32}));
  // rfind from position 0 matches only at the very start, so nothing may come before the cursor
  // move to the first changed cell.
  EXPECT_EQ(bytes.rfind("\x1b[10;13H\x1bP", 0), 0u);
  EXPECT_NE(bytes.find("\x1b[12;1H\x1bP"), std::string::npos);
  raster::Frame frame;
  // Rendered after the changes and compared over the whole canvas, so a cell wrongly left out of
  // the update shows up as well as one wrongly drawn.
  raster::RenderFrame(screen, *Fonts(), frame);
  EXPECT_EQ(FirstDifference(canvas, frame), "");
}

TEST(Sixel, TwentyFourRowsLeaveTheHiddenRowOutOfThePicture) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  Screen screen = test::ScreenOf(IntervalPlot());
  raster::Frame frame;
  raster::RenderFrame(screen, *Fonts(), frame);
  SixelPainter painter(8, 16, *Fonts());
  SixelCanvas canvas(640, 24 * 16, 8, 16);
  ASSERT_EQ(canvas.Paint(painter.Update(screen, 24)), "");
  EXPECT_EQ(canvas.picture_heights, std::vector<int>{24 * 16});
  for (int y = 0; y < 24 * 16; ++y) {
    // Model row 24, pixel rows 368 to 383, is the one left out: y = 367 reads 367, but y = 368
    // reads 384.
    const int model_y = y < 23 * 16 ? y : y + 16;  // the terminal's row 24 is the model's 25
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(canvas.At(x, y), SixelColourOf(frame.At(x, model_y))) << x << "," << y;
    }
  }
}

TEST(Sixel, WithoutColourThePictureIsInGreys) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  Screen screen;
  screen.SetMode(9);  // 16 colours
  for (int x = 0; x < 8; ++x) {
    screen.Pixels().Set(x, 0, 4);       // red
    screen.Pixels().Set(x + 8, 0, 14);  // yellow
  }
  // The last argument asks for greys instead of colours.
  SixelPainter painter(8, 16, *Fonts(), true);
  SixelCanvas canvas(640, 400, 8, 16);
  ASSERT_EQ(canvas.Paint(painter.Update(screen, 0)), "");
  // One sample each from the red run, the yellow run and the untouched background.
  for (int x : {0, 8, 100}) {
    const test::SixelColour c = canvas.At(x, 0);
    // The colour holds its three components in one byte each; all three equal means grey. That
    // also lets the comparison of whole values below stand for a comparison of brightness.
    EXPECT_EQ(c >> 16, c & 0xff) << x;
    EXPECT_EQ(c >> 8 & 0xff, c & 0xff) << x;
  }
  EXPECT_LT(canvas.At(0, 0), canvas.At(8, 0)) << "red darker than yellow";
  // The same screen through the renderer: ColourMode::kNone has to reach the painter and give the
  // same grey as the painter made directly above.
  Renderer renderer({.colours = ColourMode::kNone, .graphics = Graphics::kSixel, .fonts = Fonts()});
  SixelCanvas rendered(640, 400, 8, 16);
  ASSERT_EQ(rendered.Paint(renderer.Update(screen)), "");
  EXPECT_EQ(rendered.At(0, 0), canvas.At(0, 0));
}

// Where each picture of a stream starts (its cursor position) and how high it says it is.
struct Placed {
  int row, column, height;
};
std::vector<Placed> PicturesOf(const std::string& bytes) {
  std::vector<Placed> pictures;
  for (std::size_t at = bytes.find("\x1bP"); at != std::string::npos;
       at = bytes.find("\x1bP", at + 1)) {
    const std::size_t move = bytes.rfind("\x1b[", at);
    int row = 0, column = 0, width = 0, height = 0;
    EXPECT_EQ(std::sscanf(bytes.c_str() + move, "\x1b[%d;%dH", &row, &column), 2);
    const std::size_t raster = bytes.find('"', at);
    EXPECT_EQ(std::sscanf(bytes.c_str() + raster, "\"1;1;%d;%d", &width, &height), 2);
    pictures.push_back({row, column, height});
  }
  return pictures;
}

// xterm scrolls the whole screen for a picture with a band of six pixel rows that starts below
// the top of the terminal's last row: no picture ever has one, whatever the screen, cell size
// or the terminal's height; where the terminal has more rows than the screen, the picture
// covers every row.
TEST(Sixel, NoBandStartsBelowTheTopOfTheTerminalsLastRow) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  Screen screen = test::ScreenOf(IntervalPlot());
  struct Case {
    int terminal_rows, hidden_row, cell_width, cell_height;
    int picture_rows;  // of the first, whole picture
  };
  const Case cases[] = {
      {25, 0, 8, 16, 24}, {25, 0, 6, 13, 24}, {24, 25, 6, 13, 23}, {24, 1, 10, 20, 23},
      {26, 0, 6, 13, 25}, {0, 0, 7, 15, 24},  // 0: the terminal's height is not known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminal_rows) + " rows, cells " + std::to_string(c.cell_width) +
                 " x " + std::to_string(c.cell_height));
    Renderer renderer({.graphics = Graphics::kSixel,
                       .cell_width = c.cell_width,
                       .cell_height = c.cell_height,
                       .fonts = Fonts()});
    renderer.SetTerminalRows(c.terminal_rows);
    Screen changing = screen;
    std::string bytes = renderer.Update(changing, c.hidden_row);
    const std::vector<Placed> first = PicturesOf(bytes);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].height, c.picture_rows * c.cell_height);
    // Later updates everywhere on the screen, the last rows too.
    for (int y = 0; y < 200; y += 7) changing.Pixels().Set(300 + y % 50, y, 1);
    changing.Touch();
    bytes += renderer.Update(changing, c.hidden_row);
    const int rows = c.terminal_rows > 0 ? c.terminal_rows : 25;
    const int last_row_top = (rows - 1) * c.cell_height;
    for (const Placed& picture : PicturesOf(bytes)) {
      const int top = (picture.row - 1) * c.cell_height;
      const int last_band = top + (picture.height - 1) / 6 * 6;
      EXPECT_LE(last_band, last_row_top) << "a picture at row " << picture.row;
    }
  }
}

// The renderer shows a graphics screen as a picture and the text screen as cells, clearing the
// terminal between the two.
TEST(Sixel, RendererSwitchesBetweenPicturesAndCells) {
  if (Fonts() == nullptr) GTEST_SKIP() << "no console fonts in " << kFontFolder;
  Renderer renderer({.graphics = Graphics::kSixel, .fonts = Fonts()});
  Screen screen;
  screen.Write("text", false);
  std::string bytes = renderer.Update(screen);
  EXPECT_EQ(bytes.find("\x1bP"), std::string::npos) << "the text screen in cells";
  EXPECT_NE(bytes.find("text"), std::string::npos);

  screen = test::ScreenOf(IntervalPlot());
  bytes = renderer.Update(screen);
  // The attributes are reset before the clear because many terminals erase with the current
  // background colour.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1H\x1bP", 0), 0u)
      << "cleared, cursor hidden, the picture";
  EXPECT_EQ(bytes.find("Plot of 95% CI"), std::string::npos) << "the text is in the picture";

  // A fresh screen is back in text mode, while the renderer still remembers the picture and so
  // must clear it.
  screen = Screen();
  bytes = renderer.Update(screen);
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u) << "the picture cleared away";
  EXPECT_EQ(bytes.find("\x1bP"), std::string::npos);
}

}  // namespace
}  // namespace lv::terminal
