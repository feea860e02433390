// How the 80 x 25 screen fits the terminal it is shown on: whole at 25 rows or more; at 24
// rows less one row that shows nothing (xterm's default size, a tmux pane in a 25-row window);
// in anything smaller not at all, with a notice instead.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"

namespace lv::terminal {

// The smallest terminal the program runs in.
inline constexpr int kLeastRows = kScreenRows - 1;
inline constexpr int kLeastColumns = kScreenColumns;

enum class Fit {
  kWhole,       // 80 x 25 or more (or the size is unknown)
  kLessOneRow,  // 80 columns or more, exactly 24 rows
  kTooSmall,    // anything smaller: the size notice
};

// 0 for a size the terminal does not report.
Fit FitOf(int rows, int columns);

// Whether a row of the screen shows nothing: only blanks in one background (in a graphics
// mode: no text, and its pixels all of one colour).
bool RowShowsNothing(const Screen& screen, int row);

// The row (1..25) left out at 24 rows. The row with the cursor (shown or not: it is where the
// program waits, at its prompt) is always shown. The row left out before, `previous` (0 for
// none), stays left out while it shows nothing; else the lowest row that shows nothing; when
// no row is blank, row 1 or row 25, whichever is farther from the cursor (row 25 when both are
// as far).
int ChooseHiddenRow(const Screen& screen, int previous);

// The model row a terminal row shows with `hidden_row` left out (0: none), and the terminal row
// that shows a model row.
inline int ModelRowOf(int terminal_row, int hidden_row) {
  return hidden_row > 0 && terminal_row >= hidden_row ? terminal_row + 1 : terminal_row;
}
inline int TerminalRowOf(int model_row, int hidden_row) {
  return hidden_row > 0 && model_row > hidden_row ? model_row - 1 : model_row;
}

// The lines of the notice shown in a terminal smaller than 80 x 24 of `columns` x `rows`: what
// size it needs, and that Esc or Ctrl+C leaves. Broken between words to fit `columns` (a word
// longer than a line is cut, as it must be), and at most `rows` lines.
std::vector<std::string> SizeNotice(int columns, int rows);

}  // namespace lv::terminal
