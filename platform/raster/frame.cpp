/*
 * Turns the screen model into a 640-pixel-wide RGB framebuffer. RenderFrame sizes and blackens the
 * frame, then hands it to the text path, which paints whole cells, or to the graphics path, which
 * paints the plane as scaled blocks and lays glyphs over them. Both paths write straight into the
 * pixel vector, so it must have its full size before either runs.
 */
#include "platform/raster/frame.h"

#include "platform/palette.h"

#include <algorithm>
#include <array>

namespace lv::raster {
namespace {

// Does no clipping. The caller keeps the rectangle inside the frame: a right edge past the width
// would spill into the next row, a bottom edge past the height would write beyond the vector.
void FillRect(Frame& frame, int x, int y, int w, int h, std::uint32_t colour) {
  for (int yy = y; yy < y + h; ++yy) {
    auto row = frame.pixels.begin() + static_cast<std::ptrdiff_t>(yy) * frame.width;
    std::fill(row + x, row + x + w, colour);
  }
}

// The cursor's two rows inside a cell: the usual underline just above the cell's bottom row
// in tall cells, the bottom two rows in 8-row cells.
int CursorTopRow(int cell_height) { return cell_height >= 14 ? cell_height - 3 : cell_height - 2; }

void RenderText(const Screen& screen, const FontSet& fonts, Frame& frame) {
  // Cells of 8 x 16 fill the frame exactly: 80 * 8 = 640 and 25 * 16 = 400. The loop reads 16
  // bytes per glyph, one per pixel row, so the font must be that tall.
  const CellFont& font = fonts.ForHeight(16);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const std::uint32_t fg = PcColour(cell.attr & 0x0F);
      const std::uint32_t bg = PcColour(cell.attr >> 4);
      const std::uint8_t* glyph = font.Glyph(cell.ch);
      const int x0 = (column - 1) * 8;
      const int y0 = (row - 1) * 16;
      for (int r = 0; r < 16; ++r) {
        std::uint32_t* out = frame.pixels.data() + static_cast<std::size_t>(y0 + r) * frame.width;
        for (int b = 0; b < 8; ++b) out[x0 + b] = (glyph[r] & (0x80 >> b)) ? fg : bg;
      }
    }
  }
  if (screen.CursorVisible()) {
    const Cell& cell = screen.At(screen.CursorRow(), screen.CursorColumn());
    // CursorTopRow(16) is 13, so the cursor covers cell rows 13 and 14 and leaves row 15 free.
    FillRect(frame, (screen.CursorColumn() - 1) * 8,
             (screen.CursorRow() - 1) * 16 + CursorTopRow(16), 8, 2, PcColour(cell.attr & 0x0F));
  }
}

void RenderGraphics(const Screen& screen, const FontSet& fonts, Frame& frame) {
  const ModeInfo& mode = screen.Info();
  const PixelPlane& plane = screen.Pixels();
  if (plane.width <= 0 || plane.height <= 0) return;
  // Whole-number scales: a 320 x 200 plane in a 640 x 400 frame gets 2 and 2, a 640 x 200 plane 1
  // and 2. The floor of 1 keeps a plane larger than the frame from scaling to 0.
  const int sx = std::max(1, frame.width / plane.width);
  const int sy = std::max(1, frame.height / plane.height);
  for (int y = 0; y < plane.height && y * sy < frame.height; ++y) {
    for (int x = 0; x < plane.width && x * sx < frame.width; ++x)
      FillRect(frame, x * sx, y * sy, sx, sy, ModeColour(mode.mode, plane.At(x, y)));
  }
  // Text lands in character cells over the pixels: only the glyph's own pixels are drawn, the
  // rest of the cell shows the plane (which the model cleared when the text was written).
  const CellFont& font = fonts.ForHeight(mode.cell_height);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= mode.columns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.ch == ' ' || cell.ch == 0) continue;
      const std::uint32_t fg = ModeColour(mode.mode, cell.attr & 0x0F);
      const std::uint8_t* glyph = font.Glyph(cell.ch);
      const int x0 = (column - 1) * mode.cell_width;
      const int y0 = (row - 1) * mode.cell_height;
      // The smaller height bounds the loop, so a font shorter than the cell is not read past its
      // glyph.
      for (int r = 0; r < std::min(mode.cell_height, font.height); ++r) {
        // The whole scaled block has to fit, because FillRect would not cut it off at the frame's
        // edge.
        if ((y0 + r + 1) * sy > frame.height) break;
        for (int b = 0; b < std::min(mode.cell_width, 8); ++b) {
          if ((glyph[r] & (0x80 >> b)) && (x0 + b + 1) * sx <= frame.width)
            FillRect(frame, (x0 + b) * sx, (y0 + r) * sy, sx, sy, fg);
        }
      }
    }
  }
}

}  // namespace

int FrameHeight(const ModeInfo& mode) {
  if (mode.mode == 0 || mode.height <= 0) return kTextFrameHeight;
  return mode.height <= 200 ? mode.height * 2 : mode.height;
}

void RenderFrame(const Screen& screen, const FontSet& fonts, Frame& frame) {
  frame.width = kFrameWidth;
  frame.height = FrameHeight(screen.Info());
  // Resets every pixel, so a Frame can be reused across modes and whatever the drawing does not
  // reach stays black.
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  if (screen.Mode() == 0) {
    RenderText(screen, fonts, frame);
  } else {
    RenderGraphics(screen, fonts, frame);
  }
}

}  // namespace lv::raster
