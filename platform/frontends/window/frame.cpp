#include "platform/frontends/window/frame.h"

#include <algorithm>
#include <array>

namespace lv::window {
namespace {

constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000,  // 0 black
    0x0000AA,  // 1 blue
    0x00AA00,  // 2 green
    0x00AAAA,  // 3 cyan
    0xAA0000,  // 4 red
    0xAA00AA,  // 5 magenta
    0xAA5500,  // 6 brown
    0xAAAAAA,  // 7 light grey
    0x555555,  // 8 dark grey
    0x5555FF,  // 9 light blue
    0x55FF55,  // 10 light green
    0x55FFFF,  // 11 light cyan
    0xFF5555,  // 12 light red
    0xFF55FF,  // 13 light magenta
    0xFFFF55,  // 14 yellow
    0xFFFFFF,  // 15 white
};

// CGA 320 x 200 in its default palette.
constexpr std::array<std::uint32_t, 4> kCgaColours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

std::uint32_t FromVga6(int r, int g, int b) {
  auto eight = [](int v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return eight(r) << 16 | eight(g) << 8 | eight(b);
}

// The VGA's default 256 colours (6 bits a channel): the 16 PC colours, a grey ramp, then nine
// rings of 24 hues (blue, magenta, red, yellow, green, cyan and back) at three brightnesses
// and three saturations, then black.
std::array<std::uint32_t, 256> MakeVgaPalette() {
  std::array<std::uint32_t, 256> palette{};
  std::copy(kPcColours.begin(), kPcColours.end(), palette.begin());
  constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) palette[16 + i] = FromVga6(kGreys[i], kGreys[i], kGreys[i]);
  // Each ring's five channel levels, from the lowest (for the channel that is off) to full.
  constexpr int kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  int index = 32;
  for (const auto& l : kLevels) {
    // Six legs of four steps; in each one channel rises or falls while the others stay.
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[step], l[0], l[4]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4], l[0], l[4 - step]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4], l[step], l[0]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[4 - step], l[4], l[0]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[0], l[4], l[step]);
    for (int step = 0; step < 4; ++step) palette[index++] = FromVga6(l[0], l[4 - step], l[4]);
  }
  return palette;  // 248..255 stay black
}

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
    FillRect(frame, (screen.CursorColumn() - 1) * 8,
             (screen.CursorRow() - 1) * 16 + CursorTopRow(16), 8, 2, PcColour(cell.attr & 0x0F));
  }
}

void RenderGraphics(const Screen& screen, const FontSet& fonts, Frame& frame) {
  const ModeInfo& mode = screen.Info();
  const PixelPlane& plane = screen.Pixels();
  if (plane.width <= 0 || plane.height <= 0) return;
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
      for (int r = 0; r < std::min(mode.cell_height, font.height); ++r) {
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

std::uint32_t PcColour(int index) { return kPcColours[static_cast<std::size_t>(index & 0x0F)]; }

std::uint32_t ModeColour(int mode, int index) {
  static const std::array<std::uint32_t, 256> kVga = MakeVgaPalette();
  switch (mode) {
    case 2:
    case 11:
      return (index & 1) ? 0xFFFFFF : 0x000000;
    case 1:
      return kCgaColours[static_cast<std::size_t>(index & 3)];
    case 13:
      return kVga[static_cast<std::size_t>(index & 0xFF)];
    default:
      return PcColour(index);
  }
}

int FrameHeight(const ModeInfo& mode) {
  if (mode.mode == 0 || mode.height <= 0) return kTextFrameHeight;
  return mode.height <= 200 ? mode.height * 2 : mode.height;
}

void RenderFrame(const Screen& screen, const FontSet& fonts, Frame& frame) {
  frame.width = kFrameWidth;
  frame.height = FrameHeight(screen.Info());
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  if (screen.Mode() == 0) {
    RenderText(screen, fonts, frame);
  } else {
    RenderGraphics(screen, fonts, frame);
  }
}

}  // namespace lv::window
