// Turns the screen model into the bytes an ANSI terminal needs to show it. It keeps a copy of
// what it last sent, so an update writes only the cells that changed, moves the cursor only
// where the next changed cell is not already under it, and emits a colour escape only when the
// colour changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace lv::terminal {

enum class ColourMode {
  kAnsi16,     // SGR 30..37 / 90..97 and 40..47 / 100..107
  kTrueColour  // SGR 38;2;r;g;b and 48;2;r;g;b with the PC's own palette
};

// Truecolour when COLORTERM says the terminal has it ("truecolor" or "24bit").
ColourMode ColourModeFromEnvironment(const char* colorterm);

// The ANSI colour number (0..15, bright ones 8..15) that shows a PC colour (0..15).
int AnsiColourOfPc(int pc_colour);

// The bytes of SGR for a foreground / background PC colour in a colour mode, without the
// "\x1b[" and "m" around them (e.g. "34" or "38;2;0;0;170").
std::string ForegroundParam(ColourMode mode, int pc_colour);
std::string BackgroundParam(ColourMode mode, int pc_colour);

// What one terminal cell shows: a Unicode character and PC colours.
struct Glyph {
  char32_t ch = U' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Glyph&) const = default;
};

using Frame = std::array<Glyph, kScreenRows * kScreenColumns>;

// What the terminal should show for the model: in the text mode each cell's character (code
// page 437 as Unicode, code 0 a blank) in its colours; in a graphics mode the pixels as braille
// dots, 2 x 4 to a cell, in the pixels' colour on black, except where a cell holds text.
Frame ComposeFrame(const Screen& screen);

// The braille character for a block of pixels: the dot grid is laid over the rectangle
// [x0, x0 + w) x [y0, y0 + h); a dot is on when any pixel under it is not 0. Returns the blank
// braille pattern (U+2800) when none is on.
char32_t BrailleOf(const PixelPlane& pixels, int x0, int y0, int w, int h);

class Renderer {
 public:
  explicit Renderer(ColourMode mode = ColourMode::kAnsi16) : mode_(mode) {}

  // The bytes that bring the terminal from what was last sent to the model now: every cell on
  // the first call and after Invalidate(), else only the cells that changed; then the cursor as
  // the model has it (hidden in graphics modes). Empty when nothing changed.
  std::string Update(const Screen& screen);
  // The terminal's contents are unknown (after a resize, a hand-over or a notice): the next
  // Update clears it and draws everything.
  void Invalidate() { valid_ = false; }

  ColourMode colour_mode() const { return mode_; }

 private:
  void MoveTo(std::string& out, int row, int column);
  void SetColours(std::string& out, const Glyph& glyph);

  ColourMode mode_;
  bool valid_ = false;
  Frame last_{};
  // The terminal's state as the bytes sent so far leave it; -1 where it is not known.
  int fg_ = -1;
  int bg_ = -1;
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  int cursor_shown_ = -1;
};

}  // namespace lv::terminal
