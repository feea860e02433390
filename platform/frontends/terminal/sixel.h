// The graphics screen as sixel pictures, for terminals that draw pixels (xterm as a VT340,
// mlterm, foot, WezTerm, …): the raster library's frame of the model, text drawn in with the
// console font, scaled to the terminal's cells and laid over them; after the first picture
// only the rows of cells whose pixels changed are sent again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/font.h"
#include "platform/raster/frame.h"
#include "platform/screen.h"

namespace lv::terminal {

// A rectangle of an image, in pixels.
struct PixelArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// One sixel picture (DCS … ST) of an area of an image `image_width` pixels wide (0xRRGGBB, row
// by row): its colours as registers (in percent, as sixel has them), every pixel drawn, runs
// of one sixel shortened. The picture starts where the cursor is.
std::string EncodeSixel(const std::vector<std::uint32_t>& image, int image_width,
                        const PixelArea& area);

class SixelPainter {
 public:
  // Cells of `cell_width` x `cell_height` pixels; the fonts must outlive the painter. In `grey`
  // each colour is shown as the grey of its brightness (for a user who wants no colour).
  SixelPainter(int cell_width, int cell_height, const raster::FontSet& fonts, bool grey = false);

  // The bytes that bring the picture on the terminal up to the model (a graphics mode): the
  // picture of every cell on the first call and after Invalidate(), else of each run of rows
  // with changed cells, as wide as the columns that changed in it, placed at its first cell. With a
  // `hidden_row` (1..25) the terminal has 24 rows and the picture leaves that row of the model out.
  // The cursor's position after is unknown.
  std::string Update(const Screen& screen, int hidden_row);
  void Invalidate() { valid_ = false; }

  // The picture as last sent: (80 x cell width) x (rows x cell height) pixels.

 private:
  int cell_width_;
  int cell_height_;
  const raster::FontSet& fonts_;
  bool grey_;
  raster::Frame frame_;
  std::vector<std::uint32_t> picture_;
  int rows_ = 0;
  bool valid_ = false;
};

}  // namespace lv::terminal
