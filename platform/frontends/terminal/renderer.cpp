#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/screen_fit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/frontends/terminal/ascii.h"
#include "platform/frontends/terminal/sixel.h"
#include "platform/frontends/terminal/terminfo.h"
#include "platform/palette.h"

namespace lv::terminal {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) against the ANSI order
// (black, red, green, yellow, blue, magenta, cyan, white): blue and red, cyan and brown swap.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Without colour: the foreground that stands for bold, the background for reverse video.
constexpr std::uint8_t kBoldForeground = 15;
constexpr std::uint8_t kPlainForeground = 7;
constexpr std::uint8_t kReverseBackground = 7;
constexpr std::uint8_t kPlainBackground = 0;

int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xff); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xff); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xff); }

std::string RgbParam(int pc_colour) {
  std::uint32_t rgb = PcColour(pc_colour);
  return std::to_string(Red(rgb)) + ";" + std::to_string(Green(rgb)) + ";" +
         std::to_string(Blue(rgb));
}

// The colours 16..255 of the 256-colour palette as xterm defines them (and every terminal
// with the palette follows): a 6 x 6 x 6 cube, then 24 greys.
std::uint32_t PaletteRgb(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// Braille dots: bit of the dot in dot column `i` (0, 1) and dot row `j` (0..3).
constexpr unsigned kBrailleBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The half blocks of code page 437.
constexpr char32_t kUpperHalf = U'▀';
constexpr char32_t kLowerHalf = U'▄';
constexpr char32_t kFullBlock = U'█';

// What the renderer keeps of a cell it erased: a blank, but not a written one (which the
// terminal's selection copies as a trailing space).
constexpr char32_t kErased = 0;

bool IsBlank(char32_t ch) { return ch == U' ' || ch == kErased; }

// Two glyphs the terminal shows the same: a blank's foreground shows nothing, and a written
// blank looks like an erased one.
bool SameLook(const Glyph& a, const Glyph& b) {
  return (a.ch == b.ch || (IsBlank(a.ch) && IsBlank(b.ch))) && a.bg == b.bg &&
         (a.fg == b.fg || IsBlank(a.ch));
}

// Where a graphics cell's pixels lie and which are lit.
struct PixelCell {
  const PixelPlane& pixels;
  int x0, y0, w, h;

  // The colour most of the lit pixels of rows [y_from, y_to) have, 0 when none is lit, and
  // how many are lit.
  std::pair<int, int> Dominant(int y_from, int y_to) const {
    int counts[256] = {};
    int best = 0;
    int lit = 0;
    for (int y = y_from; y < y_to; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        if (!pixels.Contains(x, y)) continue;
        const int value = pixels.At(x, y);
        if (value == 0) continue;
        ++lit;
        if (++counts[value] > counts[best]) best = value;
      }
    }
    return {best, lit};
  }
};

// One graphics cell as a glyph on black (a blank when no pixel is lit).
Glyph GraphicsGlyph(const PixelCell& cell, const ModeInfo& info, const RenderOptions& options) {
  const auto pc = [&](int value) { return PcIndexOfPixel(info, value); };
  if (options.charset == Charset::kAscii) {
    // Shading by how much of the cell is lit.
    const auto [colour, lit] = cell.Dominant(cell.y0, cell.y0 + cell.h);
    if (lit == 0) return {};
    const int area = std::max(1, cell.w * cell.h);
    const char shade = lit * 4 <= area ? '.' : lit * 2 <= area ? ':' : '#';
    return Glyph{static_cast<char32_t>(shade), pc(colour), 0};
  }
  if (options.graphics == Graphics::kBlocks) {
    const int middle = cell.y0 + cell.h / 2;
    const int top = cell.Dominant(cell.y0, middle).first;
    const int bottom = cell.Dominant(middle, cell.y0 + cell.h).first;
    if (top == 0 && bottom == 0) return {};
    if (top == bottom) return Glyph{kFullBlock, pc(top), 0};
    if (bottom == 0) return Glyph{kUpperHalf, pc(top), 0};
    if (top == 0) return Glyph{kLowerHalf, pc(bottom), 0};
    return Glyph{kUpperHalf, pc(top), pc(bottom)};
  }
  const char32_t dots = BrailleOf(cell.pixels, cell.x0, cell.y0, cell.w, cell.h);
  if (dots == 0x2800) return {};
  // The dots take the colour most of the lit pixels have.
  return Glyph{dots, pc(cell.Dominant(cell.y0, cell.y0 + cell.h).first), 0};
}

// The frames, double lines and shades of code page 437 by the VT100 line-drawing character
// that stands for them (which has single lines only). A solid block falls back to the
// checkerboard where the terminal has no block.
struct LineDrawingRow {
  std::u32string_view glyphs;
  char vt100;
};
constexpr LineDrawingRow kLineDrawingRows[] = {
    {U"─═", 'q'},   {U"│║", 'x'},   {U"┌╔╒╓", 'l'}, {U"┐╗╕╖", 'k'}, {U"└╚╘╙", 'm'},
    {U"┘╝╛╜", 'j'}, {U"├╠╞╟", 't'}, {U"┤╣╡╢", 'u'}, {U"┬╦╤╥", 'w'}, {U"┴╩╧╨", 'v'},
    {U"┼╬╪╫", 'n'}, {U"░▒▓", 'a'},  {U"█", '0'},
};

// The line-drawing glyph for a code page 437 code, if the terminal has one.
std::optional<char32_t> LineDrawingGlyph(std::uint8_t code, const LineDrawing& set) {
  const char32_t unicode = cp437::ToUnicode(code);
  for (const LineDrawingRow& row : kLineDrawingRows) {
    if (row.glyphs.find(unicode) == std::u32string_view::npos) continue;
    char vt100 = row.vt100;
    if (set.chars[static_cast<unsigned char>(vt100)] == 0 && vt100 == '0') vt100 = 'a';
    if (set.chars[static_cast<unsigned char>(vt100)] == 0) return std::nullopt;
    return kLineDrawingBase + static_cast<char32_t>(vt100);
  }
  return std::nullopt;
}

bool IsLineDrawing(char32_t ch) { return ch >= kLineDrawingBase && ch < kLineDrawingBase + 128; }

char32_t Character(std::uint8_t code, const RenderOptions& options) {
  if (code == 0) return U' ';
  if (options.charset == Charset::kAscii) {
    if (options.line_drawing.Usable()) {
      if (std::optional<char32_t> glyph = LineDrawingGlyph(code, options.line_drawing)) {
        return *glyph;
      }
    }
    return static_cast<char32_t>(AsciiOf(code));
  }
  return cp437::ToUnicode(code);
}

// Without colour every glyph is one of four looks: plain or bold, in normal or reverse video.
void ToMonochrome(Frame& frame) {
  for (Glyph& glyph : frame) {
    const bool reversed = ShownReversed(glyph.fg, glyph.bg);
    glyph.fg = glyph.fg >= 8 ? kBoldForeground : kPlainForeground;
    glyph.bg = reversed ? kReverseBackground : kPlainBackground;
  }
}

}  // namespace

LineDrawing LineDrawingOf(const Terminfo& entry) {
  LineDrawing set;
  const std::string& pairs = entry.acs_chars;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto vt100 = static_cast<unsigned char>(pairs[i]);
    const char shown = pairs[i + 1];
    // A character the set cannot show again without ambiguity (a control byte, Esc) is none.
    if (vt100 < 0x80 && static_cast<unsigned char>(shown) >= 0x20 &&
        static_cast<unsigned char>(shown) < 0x7f) {
      set.chars[vt100] = shown;
    }
  }
  if (pairs.empty()) return set;
  set.enter = entry.enter_acs;
  set.exit = entry.exit_acs;
  set.enable = entry.enable_acs;
  return set;
}

int AnsiColourOfPc(int pc_colour) { return kAnsiOfPc[pc_colour & 7] + (pc_colour & 8); }

int PaletteColourOfPc(int pc_colour) {
  static const std::array<int, 16> kNearest = [] {
    std::array<int, 16> table{};
    for (int pc = 0; pc < 16; ++pc) {
      const std::uint32_t rgb = PcColour(pc);
      int best_distance = 1 << 30;
      for (int index = 16; index < 256; ++index) {
        const std::uint32_t candidate = PaletteRgb(index);
        const int dr = Red(rgb) - Red(candidate);
        const int dg = Green(rgb) - Green(candidate);
        const int db = Blue(rgb) - Blue(candidate);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
          table[pc] = index;
          best_distance = distance;
        }
      }
    }
    return table;
  }();
  return kNearest[pc_colour & 15];
}

std::string ForegroundParam(ColourMode mode, int pc_colour) {
  if (mode == ColourMode::kTrueColour) return "38;2;" + RgbParam(pc_colour);
  if (mode == ColourMode::k256) return "38;5;" + std::to_string(PaletteColourOfPc(pc_colour));
  int ansi = AnsiColourOfPc(pc_colour);
  return std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
}

std::string BackgroundParam(ColourMode mode, int pc_colour) {
  if (mode == ColourMode::kTrueColour) return "48;2;" + RgbParam(pc_colour);
  if (mode == ColourMode::k256) return "48;5;" + std::to_string(PaletteColourOfPc(pc_colour));
  int ansi = AnsiColourOfPc(pc_colour);
  return std::to_string(ansi < 8 ? 40 + ansi : 100 + ansi - 8);
}

bool ShownReversed(int fg, int bg) { return Luminance(PcColour(bg)) > Luminance(PcColour(fg)); }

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

Frame ComposeFrame(const Screen& screen, const RenderOptions& options) {
  Frame frame;
  const ModeInfo& info = screen.Info();
  if (screen.Mode() == 0) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = screen.At(row, column);
        Glyph& glyph = frame[(row - 1) * kScreenColumns + column - 1];
        glyph.ch = Character(cell.ch, options);
        glyph.fg = cell.attr & 0x0f;
        glyph.bg = static_cast<std::uint8_t>(cell.attr >> 4);
      }
    }
  } else {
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
            glyph = Glyph{k == 0 ? Character(cell.ch, options) : U' ',
                          static_cast<std::uint8_t>(fg == 0 ? pen : fg), 0};
            continue;
          }
          const int x0 = m * info.cell_width + k * info.cell_width / n;
          const int w = (k + 1) * info.cell_width / n - k * info.cell_width / n;
          const PixelCell pixel_cell{pixels, x0, row * info.cell_height, w, info.cell_height};
          const Glyph drawn = GraphicsGlyph(pixel_cell, info, options);
          if (drawn.ch != U' ') glyph = drawn;
        }
      }
    }
  }
  if (options.colours == ColourMode::kNone) ToMonochrome(frame);
  return frame;
}

Renderer::Renderer(RenderOptions options) : options_(std::move(options)) {}

Renderer::~Renderer() = default;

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
  std::string params;
  auto add = [&params](const std::string& param) {
    if (!params.empty()) params += ';';
    params += param;
  };
  if (options_.colours == ColourMode::kNone) {
    // SGR 1 / 22: bold on / off; 7 / 27: reverse video on / off.
    if (glyph.fg != fg_) add(glyph.fg == kBoldForeground ? "1" : "22");
    if (glyph.bg != bg_) add(glyph.bg == kReverseBackground ? "7" : "27");
  } else {
    if (glyph.fg != fg_) add(ForegroundParam(options_.colours, glyph.fg));
    if (glyph.bg != bg_) add(BackgroundParam(options_.colours, glyph.bg));
  }
  out += "\x1b[" + params + "m";
  fg_ = glyph.fg;
  bg_ = glyph.bg;
}

void Renderer::DrawCells(std::string& out, const Frame& frame, int hidden_row, int first_row) {
  const int rows = hidden_row > 0 ? kScreenRows - 1 : kScreenRows;
  for (int row = first_row; row <= rows; ++row) {
    const Glyph* cells = &frame[(ModelRowOf(row, hidden_row) - 1) * kScreenColumns];
    const Glyph* shown = &last_[(row - 1) * kScreenColumns];
    // The blanks that end the row, in any backgrounds (without colour not in reverse video,
    // which an erase does not give), where an erase gives the background in force.
    int tail = kScreenColumns + 1;
    if (options_.erase_fills) {
      while (tail > 1 && IsBlank(cells[tail - 2].ch) &&
             (options_.colours != ColourMode::kNone || cells[tail - 2].bg == kPlainBackground)) {
        --tail;
      }
    }
    // Blanks that stay erased where they are not written now.
    std::array<bool, kScreenColumns + 1> erased{};
    for (int column = 1; column <= kScreenColumns; ++column) {
      erased[column] = valid_ && shown[column - 1].ch == kErased;
    }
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
          cheap = !line_drawing_on_ && gap.ch < 0x80 && gap.bg == bg_ &&
                  (gap.fg == fg_ || IsBlank(gap.ch));
        }
        if (cheap) {
          for (int c = cursor_column_; c < column; ++c) {
            out += static_cast<char>(cells[c - 1].ch);
            erased[c] = false;
          }
          cursor_column_ = column;
        }
      }
      MoveTo(out, row, column);
      SetColours(out, glyph);
      AppendGlyph(out, glyph.ch);
      erased[column] = false;
      // After the last column the terminal holds a pending wrap: its position is not reliable.
      cursor_column_ = column < kScreenColumns ? column + 1 : -1;
    }
    // The blank rest of the row is erased rather than written: fewer bytes, and text selected
    // in the terminal has no trailing spaces. Erased from the first cell that is not already
    // erased in its background (a blank written before, on another screen, is erased too), as
    // so many characters (ECH) for each run of one background: not to the end of the line, so
    // that in a terminal wider than 80 columns the margin keeps its colours.
    int erase_from = 0;
    for (int column = tail; column <= kScreenColumns && erase_from == 0; ++column) {
      const Glyph& was = shown[column - 1];
      if (!valid_ || was.ch != kErased || was.bg != cells[column - 1].bg) erase_from = column;
    }
    for (int column = erase_from; column > 0 && column <= kScreenColumns;) {
      int end = column;
      while (end < kScreenColumns && cells[end].bg == cells[column - 1].bg) ++end;
      MoveTo(out, row, column);
      // Only the background matters to an erase: the foreground in force stays.
      Glyph erase = cells[column - 1];
      if (fg_ >= 0) erase.fg = static_cast<std::uint8_t>(fg_);
      SetColours(out, erase);
      out += "\x1b[" + std::to_string(end - column + 1) + "X";
      column = end + 1;
    }
    std::copy(cells, cells + kScreenColumns, last_.begin() + (row - 1) * kScreenColumns);
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (column >= tail || erased[column])
        last_[(row - 1) * kScreenColumns + column - 1].ch = kErased;
    }
  }
}

void Renderer::AppendGlyph(std::string& out, char32_t ch) {
  if (!IsLineDrawing(ch)) {
    LeaveLineDrawing(out);
    cp437::AppendUtf8(out, ch);
    return;
  }
  const LineDrawing& set = options_.line_drawing;
  if (!line_drawing_enabled_) {
    out += set.enable;
    line_drawing_enabled_ = true;
  }
  if (!line_drawing_on_) {
    out += set.enter;
    line_drawing_on_ = true;
  }
  out += set.chars[ch - kLineDrawingBase];
}

void Renderer::LeaveLineDrawing(std::string& out) {
  if (!line_drawing_on_) return;
  out += options_.line_drawing.exit;
  line_drawing_on_ = false;
}

void Renderer::PlaceCursor(std::string& out, const Screen& screen, int hidden_row) {
  const bool shown =
      screen.Mode() == 0 && screen.CursorVisible() && screen.CursorRow() != hidden_row;
  if (shown) {
    MoveTo(out, TerminalRowOf(screen.CursorRow(), hidden_row), screen.CursorColumn());
    if (cursor_shown_ != 1) out += "\x1b[?25h";
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
  }
  cursor_shown_ = shown ? 1 : 0;
}

std::string Renderer::Update(const Screen& screen, int hidden_row) {
  if (hidden_row < 0 || hidden_row > kScreenRows) hidden_row = 0;
  const bool pixels =
      options_.graphics == Graphics::kSixel && options_.fonts != nullptr && screen.Mode() != 0;
  // From cells to a picture or back: the terminal is cleared first.
  if (pixels != showing_pixels_) valid_ = false;
  showing_pixels_ = pixels;
  std::string out;
  if (!valid_) {
    // Reset the attributes and clear everything, the area beyond 80 x 25 included.
    out += "\x1b[0m\x1b[2J";
    fg_ = bg_ = -1;
    cursor_row_ = cursor_column_ = -1;
    cursor_shown_ = -1;
    if (sixel_) sixel_->Invalidate();
  }
  if (pixels) {
    if (!sixel_) {
      // Without colour the picture is in greys.
      sixel_ =
          std::make_unique<SixelPainter>(options_.cell_width, options_.cell_height, *options_.fonts,
                                         options_.colours == ColourMode::kNone);
    }
    if (cursor_shown_ != 0) out += "\x1b[?25l";
    cursor_shown_ = 0;
    const int shown_rows = hidden_row > 0 ? kScreenRows - 1 : kScreenRows;
    // xterm scrolls the screen for a picture that has a band of six pixel rows starting below
    // the top of the terminal's last row (so for any picture that covers that row), whatever
    // 8452 says; with DECSDM it puts every picture in the top left corner. The last row, where
    // it is the terminal's, is drawn in cells instead.
    const bool last_row_in_cells = terminal_rows_ <= shown_rows;
    const std::string picture =
        sixel_->Update(screen, hidden_row, last_row_in_cells ? shown_rows - 1 : shown_rows);
    if (!picture.empty()) {
      out += picture;
      cursor_row_ = cursor_column_ = -1;
    }
    if (last_row_in_cells) {
      DrawCells(out, ComposeFrame(screen, options_), hidden_row, shown_rows);
      LeaveLineDrawing(out);
    }
    valid_ = true;
    return out;
  }
  DrawCells(out, ComposeFrame(screen, options_), hidden_row);
  // Every update ends in the ordinary character set: whatever comes after (a command's output,
  // the terminal given back) reads as text.
  LeaveLineDrawing(out);
  valid_ = true;
  PlaceCursor(out, screen, hidden_row);
  return out;
}

}  // namespace lv::terminal
