#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"

namespace lv {
namespace {

// The modes of the PC's colour adapters that the programs may name. Text rows are 25 in every
// mode; a mode with taller cells keeps its own cell height (rows below row 25 are not used).
constexpr ModeInfo kModes[] = {
    // mode, width, height, colours, columns, cell w, cell h, default colour
    {0, 0, 0, 16, 80, 8, 16, 7},        // 80 x 25 text
    {1, 320, 200, 4, 40, 8, 8, 3},      // CGA 320 x 200, 4 colours
    {2, 640, 200, 2, 80, 8, 8, 1},      // CGA 640 x 200, 2 colours
    {7, 320, 200, 16, 40, 8, 8, 15},    // EGA 320 x 200, 16 colours
    {8, 640, 200, 16, 80, 8, 8, 15},    // EGA 640 x 200, 16 colours
    {9, 640, 350, 16, 80, 8, 14, 15},   // EGA 640 x 350, 16 colours
    {11, 640, 480, 2, 80, 8, 16, 1},    // VGA 640 x 480, 2 colours
    {12, 640, 480, 16, 80, 8, 16, 15},  // VGA 640 x 480, 16 colours
    {13, 320, 200, 256, 40, 8, 8, 15},  // VGA 320 x 200, 256 colours
};

}  // namespace

const ModeInfo* FindMode(int mode) {
  for (const ModeInfo& info : kModes)
    if (info.mode == mode) return &info;
  return nullptr;
}

Screen::Screen() : mode_(kModes[0]) { Clear(); }

void Screen::Clear() {
  cells_.fill(Cell{' ', attr_});
  std::fill(pixels_.pixels.begin(), pixels_.pixels.end(), std::uint8_t{0});
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++version_;
}

void Screen::CheckPosition(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > mode_.columns)
    throw RuntimeError(kIllegalFunctionCall, "position " + std::to_string(row) + "," +
                                                 std::to_string(column) + " is off the screen");
}

void Screen::MoveCursor(int row, int column) {
  CheckPosition(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
  ++version_;
}

void Screen::SetColours(int foreground, int background) {
  int max_foreground = std::min(mode_.colours, 16) - 1;
  if (mode_.mode == 0) max_foreground = 15;
  if (foreground < 0 || foreground > max_foreground || background < 0 || background > 7)
    throw RuntimeError(kIllegalFunctionCall, "colour " + std::to_string(foreground) + " on " +
                                                 std::to_string(background) +
                                                 " cannot be shown in this mode");
  attr_ = static_cast<std::uint8_t>(background * 16 + foreground);
}

void Screen::ClearCellPixels(int row, int column) {
  if (mode_.mode == 0) return;
  int x0 = (column - 1) * mode_.cell_width;
  int y0 = (row - 1) * mode_.cell_height;
  for (int y = y0; y < y0 + mode_.cell_height; ++y)
    for (int x = x0; x < x0 + mode_.cell_width; ++x) pixels_.Set(x, y, 0);
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attr_});
  if (mode_.mode != 0) {
    // The pixels of the 25 text rows move with them.
    const std::size_t row_bytes = static_cast<std::size_t>(pixels_.width) * mode_.cell_height;
    const std::size_t text_bytes = row_bytes * kScreenRows;
    auto begin = pixels_.pixels.begin();
    std::move(begin + static_cast<std::ptrdiff_t>(row_bytes),
              begin + static_cast<std::ptrdiff_t>(text_bytes), begin);
    std::fill(begin + static_cast<std::ptrdiff_t>(text_bytes - row_bytes),
              begin + static_cast<std::ptrdiff_t>(text_bytes), std::uint8_t{0});
  }
}

void Screen::Write(const std::string& text, bool line_end) {
  bool wrapped = false;
  for (char c : text) {
    ClearCellPixels(cursor_row_, cursor_column_);
    cells_[Index(cursor_row_, cursor_column_)] = Cell{static_cast<std::uint8_t>(c), attr_};
    wrapped = false;
    if (++cursor_column_ > mode_.columns) {
      cursor_column_ = 1;
      wrapped = true;
      if (++cursor_row_ > kScreenRows) {
        ScrollUp();
        cursor_row_ = kScreenRows;
      }
    }
  }
  // A text that just filled its row already stands at the start of the next one.
  if (line_end && !wrapped) {
    cursor_column_ = 1;
    if (++cursor_row_ > kScreenRows) {
      ScrollUp();
      cursor_row_ = kScreenRows;
    }
  }
  ++version_;
}

std::uint8_t Screen::CellCharacter(int row, int column) const {
  CheckPosition(row, column);
  return cells_[Index(row, column)].ch;
}

void Screen::PutCell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
  CheckPosition(row, column);
  ClearCellPixels(row, column);
  cells_[Index(row, column)] = Cell{ch, attr};
  ++version_;
}

void Screen::SetMode(int mode) {
  if (mode == mode_.mode) return;
  const ModeInfo* info = FindMode(mode);
  if (info == nullptr)
    throw RuntimeError(kIllegalFunctionCall, "screen mode " + std::to_string(mode) + " unknown");
  mode_ = *info;
  pixels_ = mode == 0 ? PixelPlane{} : PixelPlane(info->width, info->height);
  attr_ = static_cast<std::uint8_t>(std::min(info->default_colour, 15));
  pen_ = Pen{info->width / 2, info->height / 2};
  cursor_visible_ = mode == 0;
  Clear();
}

}  // namespace lv
