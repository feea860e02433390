// Drawing on the pixel plane: pure functions, no front end involved.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace lv {

// An 8-row tile: one byte per pixel row, the most significant bit leftmost, one bit per pixel
// (a set bit takes the fill colour, a clear bit colour 0).
using Tile = std::array<std::uint8_t, 8>;

// A straight line with both end points drawn (Bresenham); the pen moves to (x2, y2).
void DrawLine(PixelPlane& plane, Pen& pen, int x1, int y1, int x2, int y2, std::uint8_t colour);

// One point; the pen moves there.
void SetPoint(PixelPlane& plane, Pen& pen, int x, int y, std::uint8_t colour);

// Drawing commands: letters u, d, l, r (either case), each with a count (blanks allowed between
// and around them), draw that many pixels up, down, left or right from the pen, which moves
// along: each step moves the pen one pixel and sets it, so "r10" sets the 10 pixels right of
// the pen. A letter without a count moves one pixel; a count of 0 draws nothing. "d3u3" draws a
// 3-pixel tick and comes back. Anything else is error 5, and then nothing is drawn and the pen
// stays. Pixels off the plane are clipped; the pen still moves.
void DrawPath(PixelPlane& plane, Pen& pen, std::string_view commands, std::uint8_t colour);

// Fills the region that holds (x, y): the pixels connected to it (4-neighbourhood) that are not
// of the border colour. The region is found first and then tiled, so pixels the tile sets never
// act as a border. Tile bits are placed by absolute screen position (x mod 8, y mod 8). A start
// point on the border colour or off the plane fills nothing.
void FillArea(PixelPlane& plane, int x, int y, const Tile& tile, std::uint8_t fill_colour,
              std::uint8_t border_colour);

}  // namespace lv
