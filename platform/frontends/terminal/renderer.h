// Turns the screen model into the bytes an ANSI terminal needs to show it. It keeps a copy of
// what it last sent, so an update writes only the cells that changed, moves the cursor only
// where the next changed cell is not already under it, emits a colour escape only when the
// colour changes and, on a terminal whose erase fills with the background in force, erases the
// blank rest of a row rather than writing it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontends/terminal/capabilities.h"
#include "platform/screen.h"

namespace lv::raster {
struct FontSet;
}

namespace lv::terminal {

class SixelPainter;

// The terminal's line-drawing set (the VT100's special graphics), for frames where the
// character set has no box-drawing characters: which VT100 characters the terminal has (and
// the byte it wants for each), and how the set is switched on and off.
struct LineDrawing {
  std::array<char, 128> chars{};  // by VT100 character; 0 where the terminal has none
  std::string enter;              // smacs
  std::string exit;               // rmacs
  std::string enable;             // enacs: once, before the first use (often empty)
  bool Usable() const { return !enter.empty() && !exit.empty(); }
};

// The line-drawing set a terminfo entry's acsc, smacs, rmacs and enacs describe; not usable
// where one of them is missing.
struct Terminfo;
LineDrawing LineDrawingOf(const Terminfo& entry);

// How the terminal is written to.
struct RenderOptions {
  ColourMode colours = ColourMode::kAnsi16;
  Charset charset = Charset::kUtf8;
  Graphics graphics = Graphics::kBraille;
  // An erase (of the rest of a row, of characters) fills with the background in force (bce);
  // where it does not, the blanks are written.
  bool erase_fills = true;
  // ASCII only: frames, double lines and shades through the terminal's line-drawing set, where
  // it has one.
  LineDrawing line_drawing{};
  // Sixel only: the size of a character cell in pixels, and the fonts the text is drawn with.
  int cell_width = 8;
  int cell_height = 16;
  const raster::FontSet* fonts = nullptr;
};

// The ANSI colour number (0..15, bright ones 8..15) that shows a PC colour (0..15).
int AnsiColourOfPc(int pc_colour);

// The colour of the 256-colour palette that shows a PC colour (0..15): the nearest of its
// fixed colours (16..255), never one of the first 16, which each terminal shades its own way.
int PaletteColourOfPc(int pc_colour);

// The bytes of SGR for a foreground / background PC colour in a colour mode, without the
// "\x1b[" and "m" around them (e.g. "34", "38;5;130" or "38;2;0;0;170"). Not for kNone.
std::string ForegroundParam(ColourMode mode, int pc_colour);
std::string BackgroundParam(ColourMode mode, int pc_colour);

// Without colour a cell shows in reverse video where its background is lighter than its
// foreground (the highlight bar, windows, fields on a dark screen: whatever the colour
// scheme), and in bold where its foreground is bright.
bool ShownReversed(int fg, int bg);

// What one terminal cell shows: a character and PC colours (without colour: the foreground 15
// for bold, else 7; the background 7 for reverse video, else 0).
struct Glyph {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Glyph&) const = default;
};

using Frame = std::array<Glyph, kScreenRows * kScreenColumns>;

// A glyph of the line-drawing set: this plus its VT100 character (a private use code point,
// which no code page 437 character maps to).
inline constexpr char32_t kLineDrawingBase = 0xF000;

// What the terminal should show for the model: in the text mode each cell's character (as
// Unicode, or its nearest ASCII, or a glyph of the line-drawing set; code 0 a blank) in its
// colours; in a graphics mode the pixels
// as braille dots (2 x 4 to a cell), half blocks (1 x 2) or, in ASCII, shading by how many are
// lit, in the pixels' colour on black, except where a cell holds text.
Frame ComposeFrame(const Screen& screen, const RenderOptions& options = {});

// The braille character for a block of pixels: the dot grid is laid over the rectangle
// [x0, x0 + w) x [y0, y0 + h); a dot is on when any pixel under it is not 0. Returns the blank
// braille pattern (U+2800) when none is on.
char32_t BrailleOf(const PixelPlane& pixels, int x0, int y0, int w, int h);

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The bytes that bring the terminal from what was last sent to the model now: every cell on
  // the first call and after Invalidate(), else only the cells that changed; then the cursor as
  // the model has it (hidden in graphics modes). Empty when nothing changed. With a
  // `hidden_row` (1..25) the terminal has 24 rows and shows the model's rows but that one.
  // With sixel graphics (and fonts), a graphics screen is a picture instead of cells.
  std::string Update(const Screen& screen, int hidden_row = 0);
  // The terminal's contents are unknown (after a resize, a hand-over or a notice): the next
  // Update clears it and draws everything.
  void Invalidate() { valid_ = false; }
  // How many rows the terminal has (0: not known). A sixel picture never reaches the terminal's
  // last row: xterm scrolls the whole screen for one that does, whatever its modes say, so that
  // row is drawn in cells.
  void SetTerminalRows(int rows) {
    if (rows != terminal_rows_) valid_ = false;
    terminal_rows_ = rows;
  }

 private:
  void MoveTo(std::string& out, int row, int column);
  void SetColours(std::string& out, const Glyph& glyph);
  void AppendGlyph(std::string& out, char32_t ch);
  void LeaveLineDrawing(std::string& out);
  // The terminal's rows from `first_row` on.
  void DrawCells(std::string& out, const Frame& frame, int hidden_row, int first_row = 1);
  void PlaceCursor(std::string& out, const Screen& screen, int hidden_row);

  RenderOptions options_;
  std::unique_ptr<SixelPainter> sixel_;
  bool valid_ = false;
  int terminal_rows_ = 0;
  bool showing_pixels_ = false;  // the last update was a sixel picture
  Frame last_{};                 // by terminal row
  // The terminal's state as the bytes sent so far leave it; -1 where it is not known.
  int fg_ = -1;
  int bg_ = -1;
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  int cursor_shown_ = -1;
  bool line_drawing_on_ = false;
  bool line_drawing_enabled_ = false;
};

}  // namespace lv::terminal
