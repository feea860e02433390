#include "platform/frontends/terminal/renderer.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/palette.h"

namespace lv::terminal {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) against the ANSI order
// (black, red, green, yellow, blue, magenta, cyan, white): blue and red, cyan and brown swap.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string RgbParam(int pc_colour) {
  std::uint32_t rgb = PcColour(pc_colour);
  return std::to_string((rgb >> 16) & 0xff) + ";" + std::to_string((rgb >> 8) & 0xff) + ";" +
         std::to_string(rgb & 0xff);
}

// Braille dots: bit of the dot in dot column `i` (0, 1) and dot row `j` (0..3).
constexpr unsigned kBrailleBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

bool IsBlank(char32_t ch) { return ch == U' '; }

// Two glyphs the terminal shows the same: a blank's foreground shows nothing.
bool SameLook(const Glyph& a, const Glyph& b) {
  return a.ch == b.ch && a.bg == b.bg && (a.fg == b.fg || IsBlank(a.ch));
}

// The first column (1..80) of the blanks in one background that end a row; 81 when the row
// does not end in a blank.
int BlankTailStart(const Glyph* cells) {
  int start = kScreenColumns + 1;
  while (start > 1 && IsBlank(cells[start - 2].ch) &&
         cells[start - 2].bg == cells[kScreenColumns - 1].bg) {
    --start;
  }
  return start;
}

}  // namespace

ColourMode ColourModeFromEnvironment(const char* colorterm) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourMode::kTrueColour;
  }
  return ColourMode::kAnsi16;
}

int AnsiColourOfPc(int pc_colour) { return kAnsiOfPc[pc_colour & 7] + (pc_colour & 8); }

std::string ForegroundParam(ColourMode mode, int pc_colour) {
  if (mode == ColourMode::kTrueColour) return "38;2;" + RgbParam(pc_colour);
  int ansi = AnsiColourOfPc(pc_colour);
  return std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
}

std::string BackgroundParam(ColourMode mode, int pc_colour) {
  if (mode == ColourMode::kTrueColour) return "48;2;" + RgbParam(pc_colour);
  int ansi = AnsiColourOfPc(pc_colour);
  return std::to_string(ansi < 8 ? 40 + ansi : 100 + ansi - 8);
}

char32_t BrailleOf(const PixelPlane& pixels, int x0, int y0, int w, int h) {
  unsigned dots = 0;
  for (int j = 0; j < 4; ++j) {
    int ys = y0 + j * h / 4;
    int ye = y0 + (j + 1) * h / 4;
    if (ye <= ys) ye = ys + 1;
    for (int i = 0; i < 2; ++i) {
      int xs = x0 + i * w / 2;
      int xe = x0 + (i + 1) * w / 2;
      if (xe <= xs) xe = xs + 1;
      bool on = false;
      for (int y = ys; y < ye && !on; ++y) {
        for (int x = xs; x < xe && !on; ++x) on = pixels.Contains(x, y) && pixels.At(x, y) != 0;
      }
      if (on) dots |= kBrailleBit[j][i];
    }
  }
  return static_cast<char32_t>(0x2800 + dots);
}

Frame ComposeFrame(const Screen& screen) {
  Frame frame;
  const ModeInfo& info = screen.Info();
  if (screen.Mode() == 0) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = screen.At(row, column);
        Glyph& glyph = frame[(row - 1) * kScreenColumns + column - 1];
        glyph.ch = cell.ch == 0 ? U' ' : cp437::ToUnicode(cell.ch);
        glyph.fg = cell.attr & 0x0f;
        glyph.bg = static_cast<std::uint8_t>(cell.attr >> 4);
      }
    }
    return frame;
  }

  // A graphics mode: each model cell covers one terminal cell (two in a 40-column mode).
  const PixelPlane& pixels = screen.Pixels();
  const int columns = info.columns > 0 && info.columns <= kScreenColumns ? info.columns : 80;
  const std::uint8_t pen = PcIndexOfPixel(info, info.default_colour);
  for (Glyph& glyph : frame) glyph = Glyph{U' ', pen, 0};
  for (int row = 0; row < kScreenRows; ++row) {
    for (int m = 0; m < columns; ++m) {
      const int t0 = m * kScreenColumns / columns;
      const int t1 = (m + 1) * kScreenColumns / columns;
      const int n = t1 - t0;
      const Cell& cell = screen.At(row + 1, m + 1);
      const bool text = cell.ch != ' ' && cell.ch != 0;
      for (int t = t0; t < t1; ++t) {
        Glyph& glyph = frame[row * kScreenColumns + t];
        const int k = t - t0;
        if (text) {
          int fg = PcIndexOfPixel(info, cell.attr & 0x0f);
          glyph = Glyph{k == 0 ? cp437::ToUnicode(cell.ch) : U' ',
                        static_cast<std::uint8_t>(fg == 0 ? pen : fg), 0};
          continue;
        }
        const int x0 = m * info.cell_width + k * info.cell_width / n;
        const int w = (k + 1) * info.cell_width / n - k * info.cell_width / n;
        const int y0 = row * info.cell_height;
        char32_t dots = BrailleOf(pixels, x0, y0, w, info.cell_height);
        if (dots == 0x2800) continue;
        // The dots take the colour most of the lit pixels have.
        int counts[256] = {};
        int best = 0;
        for (int y = y0; y < y0 + info.cell_height; ++y) {
          for (int x = x0; x < x0 + w; ++x) {
            if (!pixels.Contains(x, y)) continue;
            int value = pixels.At(x, y);
            if (value != 0 && ++counts[value] > counts[best]) best = value;
          }
        }
        glyph = Glyph{dots, PcIndexOfPixel(info, best), 0};
      }
    }
  }
  return frame;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  if (row == 1 && column == 1) {
    out += "\x1b[H";
  } else if (row == cursor_row_ && cursor_column_ > 0 && column > cursor_column_) {
    int forward = column - cursor_column_;
    out += forward == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(forward) + "C";
  } else if (row == cursor_row_ && cursor_column_ > 0) {
    out += "\x1b[" + std::to_string(column) + "G";
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void Renderer::SetColours(std::string& out, const Glyph& glyph) {
  if (glyph.fg == fg_ && glyph.bg == bg_) return;
  out += "\x1b[";
  if (glyph.fg != fg_) out += ForegroundParam(mode_, glyph.fg);
  if (glyph.bg != bg_) {
    if (glyph.fg != fg_) out += ';';
    out += BackgroundParam(mode_, glyph.bg);
  }
  out += 'm';
  fg_ = glyph.fg;
  bg_ = glyph.bg;
}

std::string Renderer::Update(const Screen& screen) {
  const Frame frame = ComposeFrame(screen);
  std::string out;
  if (!valid_) {
    // Reset the attributes and clear everything, the area beyond 80 x 25 included.
    out += "\x1b[0m\x1b[2J";
    fg_ = bg_ = -1;
    cursor_row_ = cursor_column_ = -1;
    cursor_shown_ = -1;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    const Glyph* cells = &frame[(row - 1) * kScreenColumns];
    const Glyph* shown = &last_[(row - 1) * kScreenColumns];
    const int tail = BlankTailStart(cells);
    for (int column = 1; column < tail; ++column) {
      const Glyph& glyph = cells[column - 1];
      if (valid_ && SameLook(glyph, shown[column - 1])) continue;
      // A short run of unchanged cells in the colours in force costs less to write again than
      // a cursor movement over it.
      if (row == cursor_row_ && cursor_column_ > 0 && column > cursor_column_ &&
          column - cursor_column_ <= 3) {
        bool cheap = true;
        for (int c = cursor_column_; c < column && cheap; ++c) {
          const Glyph& gap = cells[c - 1];
          cheap = gap.ch < 0x80 && gap.bg == bg_ && (gap.fg == fg_ || IsBlank(gap.ch));
        }
        if (cheap) {
          for (int c = cursor_column_; c < column; ++c) out += static_cast<char>(cells[c - 1].ch);
          cursor_column_ = column;
        }
      }
      MoveTo(out, row, column);
      SetColours(out, glyph);
      cp437::AppendUtf8(out, glyph.ch);
      // After the last column the terminal holds a pending wrap: its position is not reliable.
      cursor_column_ = column < kScreenColumns ? column + 1 : -1;
    }
    // The blank rest of the row is erased rather than written: fewer bytes, and text selected
    // in the terminal has no trailing spaces.
    int erase_from = valid_ ? 0 : tail;
    for (int column = tail; column <= kScreenColumns && erase_from == 0; ++column) {
      if (!SameLook(cells[column - 1], shown[column - 1])) erase_from = column;
    }
    if (erase_from > 0 && erase_from <= kScreenColumns) {
      MoveTo(out, row, erase_from);
      // Only the background matters to an erase: the foreground in force stays.
      Glyph erase = cells[erase_from - 1];
      if (fg_ >= 0) erase.fg = static_cast<std::uint8_t>(fg_);
      SetColours(out, erase);
      out += "\x1b[K";
    }
  }
  valid_ = true;
  last_ = frame;

  const bool shown = screen.Mode() == 0 && screen.CursorVisible();
  if (shown) {
    MoveTo(out, screen.CursorRow(), screen.CursorColumn());
    if (cursor_shown_ != 1) out += "\x1b[?25h";
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
  }
  cursor_shown_ = shown ? 1 : 0;
  return out;
}

}  // namespace lv::terminal
