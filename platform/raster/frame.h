// The picture of the screen model, drawn pixel for pixel into a plain framebuffer (0xRRGGBB per
// pixel) with the console fonts: what the window shows, what a screen picture holds, what a
// terminal with pixels and a browser page draw.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/raster/font.h"
#include "platform/screen.h"

namespace lv::raster {

// 640 pixels across; 400 rows for the text screen and the 200-line modes (each pixel row
// doubled), the mode's own rows for the 350- and 480-line modes.
inline constexpr int kFrameWidth = 640;
inline constexpr int kTextFrameHeight = 400;

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row by row, 0xRRGGBB

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The frame's size for a mode.
int FrameHeight(const ModeInfo& mode);

// Draws the whole model: in the text mode each cell's glyph in its colours (attribute bit 7
// gives bright backgrounds, not blinking) and the cursor as a two-row underline when shown; in a
// graphics mode the pixel plane scaled to the frame, with the text of the cells drawn over it.
void RenderFrame(const Screen& screen, const FontSet& fonts, Frame& frame);

}  // namespace lv::raster
