// A real terminal emulator (libvterm) fed with what the terminal front end writes, and the
// comparison of what it shows with the screen model, cell by cell.
#pragma once

#include <termios.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/palette.h"
#include "platform/snapshot.h"

namespace lv::test {

// What kind of terminal is emulated: libvterm's own (erases fill with the background in force,
// an alternate screen), or one like GNU screen in its default settings (erased cells take the
// default background; no alternate screen).
struct TerminalKind {
  bool erase_fills = true;
  bool alternate_screen = true;
  int columns = 80;  // more for a terminal wider than the screen
};

class Emulator {
 public:
  explicit Emulator(terminal::ColourMode colours, int rows = 25, TerminalKind kind = {})
      : colours_(colours), rows_(rows), kind_(kind) {
    vt_ = vterm_new(rows, kind.columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const char* bytes, std::size_t length) {
    if (kind_.erase_fills && kind_.alternate_screen) {
      vterm_input_write(vt_, bytes, length);
      return;
    }
    for (std::size_t i = 0; i < length; ++i) {
      const char c = bytes[i];
      if (held_.empty()) {
        if (c == '\x1b') {
          held_ += c;
        } else {
          vterm_input_write(vt_, &c, 1);
        }
        continue;
      }
      held_ += c;
      if (held_.size() == 2 && c != '[') {
        Flush();
      } else if (held_.size() > 2 && c >= 0x40 && c <= 0x7e) {
        Finished();
      }
    }
  }

  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }

  // The first difference from the snapshot, "" when the emulated screen shows it exactly. With
  // a `hidden_row` the terminal has 24 rows and shows the model's rows but that one. A graphics
  // screen of two colours shows as braille dots, text over them.
  std::string Difference(const Snapshot& snap, int hidden_row = 0) const {
    for (int row = 1; row <= rows_; ++row) {
      const int model_row = hidden_row > 0 && row >= hidden_row ? row + 1 : row;
      for (int column = 1; column <= 80; ++column) {
        const Cell& model = snap.At(model_row, column);
        char32_t wanted = model.ch == 0 ? U' ' : cp437::ToUnicode(model.ch);
        int fg = model.attr & 0x0f;
        int bg = model.attr >> 4;
        if (snap.mode != 0) {
          fg = 15;
          bg = 0;
          if (wanted == U' ') {
            wanted = terminal::BrailleOf(snap.pixels, (column - 1) * 8, (model_row - 1) * 8, 8, 8);
            if (wanted == 0x2800) wanted = U' ';
          }
        }
        const std::string difference = CellDifference(row, column, wanted, fg, bg);
        if (!difference.empty()) {
          return "row " + std::to_string(row) + " (the model's " + std::to_string(model_row) +
                 "), column " + std::to_string(column) + ": " + difference;
        }
      }
    }
    const bool cursor = snap.mode == 0 && snap.cursor_visible;
    if (cursor_visible_ != cursor) return "cursor visibility differs";
    if (cursor) {
      VTermPos pos{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
      const int row =
          hidden_row > 0 && snap.cursor_row > hidden_row ? snap.cursor_row - 1 : snap.cursor_row;
      if (pos.row + 1 != row || pos.col + 1 != snap.cursor_column) {
        return "cursor at " + std::to_string(pos.row + 1) + "," + std::to_string(pos.col + 1) +
               ", not " + std::to_string(row) + "," + std::to_string(snap.cursor_column);
      }
    }
    return {};
  }

  std::string Text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        cp437::AppendUtf8(text, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
      }
      text += '\n';
    }
    return text;
  }

  // Text that continues on the next row is not found, because Text puts a line feed after each
  // row's 80 cells.
  bool Contains(const std::string& utf8) const { return Text().find(utf8) != std::string::npos; }

  // The character of a cell as the terminal holds it: 0 for an erased cell, unlike a written
  // blank (row and column from 1).
  std::uint32_t RawChar(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0];
  }

  // Row and column of the cursor, from 1.
  std::pair<int, int> Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }

  // Whether the cell (row and column from 1) has the terminal's default background.
  bool DefaultBackground(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  }

  // Whether every cell is a blank in the default colours.
  bool BlankInDefaultColours() const {
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        if ((cell.chars[0] != 0 && cell.chars[0] != U' ') || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  static std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
    return buffer;
  }

  // Takes a row and column counted from 1 and returns the first mismatch, the character before the
  // colours, or "" when the cell agrees.
  std::string CellDifference(int row, int column, char32_t wanted, int fg, int bg) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // A cell that holds no character has 0 here and counts as a blank.
    const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    if (shown != wanted) return "character U+" + Hex(shown) + ", model U+" + Hex(wanted);
    const std::string attr = std::to_string(bg * 16 + fg);
    // Without colour, the attribute can show only as reverse video and bold. Foregrounds 8 to 15
    // must be bold; on a blank boldness is not checked, as it cannot be seen.
    if (colours_ == terminal::ColourMode::kNone) {
      if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
        return "a colour where there should be none";
      }
      if ((cell.attrs.reverse != 0) != terminal::ShownReversed(fg, bg)) {
        return std::string("reverse video ") + (cell.attrs.reverse ? "on" : "off") +
               " for attribute " + attr;
      }
      if (wanted != U' ' && (cell.attrs.bold != 0) != (fg >= 8)) {
        return std::string("bold ") + (cell.attrs.bold ? "on" : "off") + " for attribute " + attr;
      }
      return {};
    }
    // A blank's foreground shows nothing (an erased cell has the foreground in force).
    if (wanted != U' ' && !SameColour(cell.fg, fg)) {
      return "foreground differs from PC colour " + std::to_string(fg);
    }
    if (!SameColour(cell.bg, bg)) return "background differs from PC colour " + std::to_string(bg);
    return {};
  }

  // The two indexed modes compare palette numbers, each with its own mapping from the PC colour.
  // True colour compares the red, green and blue bytes, with red in bits 16 to 23.
  bool SameColour(const VTermColor& colour, int pc) const {
    if (colours_ == terminal::ColourMode::kAnsi16) {
      return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == terminal::AnsiColourOfPc(pc);
    }
    if (colours_ == terminal::ColourMode::k256) {
      return VTERM_COLOR_IS_INDEXED(&colour) &&
             colour.indexed.idx == terminal::PaletteColourOfPc(pc);
    }
    std::uint32_t rgb = PcColour(pc);
    return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == ((rgb >> 16) & 0xff) &&
           colour.rgb.green == ((rgb >> 8) & 0xff) && colour.rgb.blue == (rgb & 0xff);
  }

  // `user` is the pointer given along with the callbacks. Returning 1 accepts the property; after
  // a 0 libvterm would not store its new value.
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
    return 1;
  }

  // A control sequence is complete in held_.
  void Finished() {
    const char final_byte = held_.back();
    if (!kind_.alternate_screen && (held_ == "\x1b[?1049h" || held_ == "\x1b[?1049l")) {
      // As GNU screen without altscreen: ignored whole, the cursor is neither saved nor put back.
      held_.clear();
      return;
    }
    if (!kind_.erase_fills && (final_byte == 'K' || final_byte == 'J' || final_byte == 'X')) {
      // libvterm always fills with the background in force: the erase is wrapped in a saved
      // pen with the default background, so it leaves default-coloured cells.
      held_ =
          "\x1b"
          "7\x1b[49m" +
          held_ +
          "\x1b"
          "8";
    }
    Flush();
  }

  void Flush() {
    vterm_input_write(vt_, held_.data(), held_.size());
    held_.clear();
  }

  terminal::ColourMode colours_;
  int rows_;
  TerminalKind kind_;
  std::string held_;  // an escape sequence not yet complete (without erase fills)
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
};

// Compares the four flag words and all control characters one by one, so padding in the structure
// cannot matter. Line speeds are not compared.
inline bool SameTermios(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

}  // namespace lv::test
