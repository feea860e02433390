// The screen model: 80 x 25 character cells, the cursor, the colours in force, the screen mode
// and, in a graphics mode, the pixel plane. The model is the truth that every front end shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lv {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background * 16 + foreground
  bool operator==(const Cell&) const = default;
};

// What a screen mode offers.
struct ModeInfo {
  int mode = 0;
  int width = 0;  // pixels; 0 in the text mode
  int height = 0;
  int colours = 16;
  int columns = kScreenColumns;  // text columns usable in this mode
  int cell_width = 8;            // pixels of one character cell
  int cell_height = 8;
  int default_colour = 7;  // the pen of the graphics operations, and the text foreground
};

// The modes this machine has: 0 (text) and the graphics modes 1, 2, 7, 8, 9, 11, 12, 13.
// Returns nullptr for any other mode number.
const ModeInfo* FindMode(int mode);

// The pixels of a graphics screen: one colour index per pixel, row by row.
struct PixelPlane {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  PixelPlane() = default;
  PixelPlane(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Sets a pixel; points off the plane are clipped silently.
  void Set(int x, int y, std::uint8_t colour) {
    if (Contains(x, y)) pixels[static_cast<std::size_t>(y) * width + x] = colour;
  }
  bool operator==(const PixelPlane&) const = default;
};

// The pen of the graphics operations: where the last point referenced lies.
struct Pen {
  int x = 0;
  int y = 0;
};

class Screen {
 public:
  Screen();

  // --- text -------------------------------------------------------------------------------
  // Fills the screen with blanks in the colours in force (and clears the pixels); cursor to 1,1.
  void Clear();
  // Rows 1..25, columns 1..columns of the mode; anything else is error 5.
  void MoveCursor(int row, int column);
  void SetCursorVisible(bool visible) {
    if (visible != cursor_visible_) ++version_;
    cursor_visible_ = visible;
  }
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  bool CursorVisible() const { return cursor_visible_; }
  // Foreground 0..15 (or the mode's colours), background 0..7; others are error 5.
  void SetColours(int foreground, int background);
  std::uint8_t Attribute() const { return attr_; }
  // Writes the code page 437 text at the cursor, which moves on. Past the last column the text
  // goes on in the next row; a line end (or a wrap) on row 25 scrolls the screen up one row.
  // A line end right after a text that filled its row to the last column adds no empty row.
  void Write(const std::string& text, bool line_end);
  // The character code shown at a cell (error 5 off the screen).
  std::uint8_t CellCharacter(int row, int column) const;
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  // Writes one cell directly, with its own attribute, without moving the cursor or scrolling.
  void PutCell(int row, int column, std::uint8_t ch, std::uint8_t attr);

  // --- modes and pixels ---------------------------------------------------------------------
  // Changes the mode (error 5 for an unknown mode); setting the mode in force changes nothing,
  // a change clears the screen and resets the colours to the mode's defaults.
  void SetMode(int mode);
  int Mode() const { return mode_.mode; }
  const ModeInfo& Info() const { return mode_; }
  PixelPlane& Pixels() { return pixels_; }
  const PixelPlane& Pixels() const { return pixels_; }
  // The pen of the graphics operations (the last point referenced).
  Pen& GraphicsPen() { return pen_; }

  // Marks the pixels as changed (after drawing on Pixels()).
  void Touch() { ++version_; }
  // Counts every change of the model, so a front end can tell cheaply whether to redraw.
  std::uint64_t Version() const { return version_; }

 private:
  static int Index(int row, int column) { return (row - 1) * kScreenColumns + (column - 1); }
  void CheckPosition(int row, int column) const;
  void ScrollUp();
  void ClearCellPixels(int row, int column);

  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  ModeInfo mode_;
  PixelPlane pixels_;
  Pen pen_;
  std::uint8_t attr_ = 0x07;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = true;
  std::uint64_t version_ = 0;
};

}  // namespace lv
