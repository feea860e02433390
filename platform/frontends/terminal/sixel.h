// The graphics screen as sixel pictures, for terminals that draw pixels (xterm as a VT340,
// mlterm, foot, WezTerm, …): the raster library's frame of the model, scaled to the terminal's
// cells and laid over them; after the first picture only the rows of cells whose pixels changed
// are sent again. The plot's pixels are taken as they are (the nearest pixel of the frame); the
// text in the picture is drawn for the cell's size, so that it stays legible in small cells.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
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

// An image as colour registers: one byte a pixel, row by row, and the colour (0xRRGGBB) of
// each register. A quarter of the memory of the colours themselves, for pictures that can be
// large (small cells scaled up on a large screen).
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint32_t> palette;  // at most 256
};

// One sixel picture (DCS … ST) of an area of an image: the registers it uses (in percent, as
// sixel has them), every pixel drawn, runs of one sixel shortened. The picture starts where the
// cursor is.
std::string EncodeSixel(const IndexedImage& image, const PixelArea& area);
// The same for an image of colours `image_width` pixels wide (0xRRGGBB, row by row).
std::string EncodeSixel(const std::vector<std::uint32_t>& image, int image_width,
                        const PixelArea& area);

// A text cell of the frame (`source`, 0xRRGGBB, `source_width` pixels a row; the cell at
// [sx, sx + sw) x [sy, sy + sh)) scaled to `width` x `height` pixels by the area each target
// pixel covers, each channel rounded to a quarter of the range (the PC's own levels: 0, 85,
// 170, 255). A glyph's stroke, however thin, covers part of some target pixel, and any part of
// note shows: no stroke is lost, at most it is lighter.
std::vector<std::uint32_t> AreaScaledCell(const std::vector<std::uint32_t>& source,
                                          int source_width, int sx, int sy, int sw, int sh,
                                          int width, int height);

class SixelPainter {
 public:
  // Cells of `cell_width` x `cell_height` pixels; the fonts must outlive the painter. In `grey`
  // each colour is shown as the grey of its brightness (for a user who wants no colour).
  SixelPainter(int cell_width, int cell_height, const raster::FontSet& fonts, bool grey = false);

  // The bytes that bring the picture on the terminal up to the model (a graphics mode): the
  // picture of every cell on the first call and after Invalidate(), else of each run of rows
  // with changed cells, as wide as the columns that changed in it, placed at its first cell.
  // With a `hidden_row` (1..25) the terminal has 24 rows and the picture leaves that row of the
  // model out. The picture covers the first `picture_rows` of the terminal's rows (all of them
  // when 0). The cursor's position after is unknown.
  std::string Update(const Screen& screen, int hidden_row, int picture_rows = 0);
  void Invalidate() { valid_ = false; }

 private:
  std::uint8_t Register(std::uint32_t rgb);
  void DrawTextCells(const Screen& screen, int hidden_row, int rows);

  int cell_width_;
  int cell_height_;
  const raster::FontSet& fonts_;
  bool grey_;
  raster::Frame frame_;
  IndexedImage picture_;  // as last sent
  IndexedImage next_;
  std::unordered_map<std::uint32_t, std::uint8_t> registers_;
  int rows_ = 0;
  bool valid_ = false;
};

}  // namespace lv::terminal
