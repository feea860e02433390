// The window's picture of the screen model, drawn pixel for pixel into a plain framebuffer
// (0xRRGGBB per pixel), with no windowing system involved, so that it can be checked directly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frontends/window/font.h"
#include "platform/screen.h"

namespace lv::window {

// 640 pixels across; 400 rows for the text screen and the 200-line modes (each pixel row
// doubled), the mode's own rows for the 350- and 480-line modes.
inline constexpr int kFrameWidth = 640;
inline constexpr int kTextFrameHeight = 400;
inline constexpr int kTallestFrameHeight = 480;  // the 640 x 480 modes

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row by row, 0xRRGGBB

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The 16 colours of the PC in their order (the standard VGA palette).
std::uint32_t PcColour(int index);

// The colour a pixel (or text) of colour `index` shows in a mode: 2-colour modes black and
// white, mode 1 the CGA palette (black, cyan, magenta, white), the 16-colour modes and the
// text screen the PC colours, mode 13 the VGA's default 256 colours.
std::uint32_t ModeColour(int mode, int index);

// The frame's size for a mode.
int FrameHeight(const ModeInfo& mode);

// Draws the whole model: in the text mode each cell's glyph in its colours (attribute bit 7
// gives bright backgrounds, not blinking) and the cursor as a two-row underline when shown; in a
// graphics mode the pixel plane scaled to the frame, with the text of the cells drawn over it.
void RenderFrame(const Screen& screen, const FontSet& fonts, Frame& frame);

}  // namespace lv::window
