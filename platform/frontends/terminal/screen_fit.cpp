/*
 * Decides how the 25-row screen is shown on a terminal of a given size, and words the notice for
 * one that is too small. The size is first sorted into a fit; for a terminal one row short, a row
 * is then picked to leave out, judged by the screen's cells and, in a graphics mode, its pixels.
 * Nothing is kept between calls: the caller passes in the row left out before.
 */
#include "platform/frontends/terminal/screen_fit.h"

#include <algorithm>

namespace lv::terminal {
namespace {

bool IsBlankCode(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

}  // namespace

Fit FitOf(int rows, int columns) {
  // Tested first, since an unreported size of 0 would otherwise count as too small.
  if (rows <= 0 || columns <= 0) return Fit::kWhole;
  if (columns < kLeastColumns || rows < kLeastRows) return Fit::kTooSmall;
  return rows == kLeastRows ? Fit::kLessOneRow : Fit::kWhole;
}

bool RowShowsNothing(const Screen& screen, int row) {
  const int background = screen.At(row, 1).attr >> 4;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = screen.At(row, column);
    if (!IsBlankCode(cell.ch)) return false;
    // In a graphics mode the text's background does not show: the pixels do.
    if (screen.Mode() == 0 && cell.attr >> 4 != background) return false;
  }
  if (screen.Mode() == 0) return true;
  const PixelPlane& pixels = screen.Pixels();
  const int height = screen.Info().cell_height;
  const int top = (row - 1) * height;
  // A row that starts below the pixel plane has no pixels to show, and its text was found blank
  // above.
  if (!pixels.Contains(0, top)) return true;
  const std::uint8_t colour = pixels.At(0, top);
  for (int y = top; y < std::min(top + height, pixels.height); ++y) {
    for (int x = 0; x < pixels.width; ++x) {
      if (pixels.At(x, y) != colour) return false;
    }
  }
  return true;
}

int ChooseHiddenRow(const Screen& screen, int previous) {
  const int kept = screen.CursorRow();
  if (previous >= 1 && previous <= kScreenRows && previous != kept &&
      RowShowsNothing(screen, previous)) {
    return previous;
  }
  for (int row = kScreenRows; row >= 1; --row) {
    if (row != kept && RowShowsNothing(screen, row)) return row;
  }
  // Compares the rows above the cursor with those below: at row 20, 19 > 5 leaves out row 1; at
  // row 13, 12 > 12 fails and row 25 goes.
  return kept - 1 > kScreenRows - kept ? 1 : kScreenRows;
}

std::vector<std::string> SizeNotice(int columns, int rows) {
  // Words joined by '_' stay on one line ("80 x 24"); the '_' shows as a space.
  const std::string text = "Please make this terminal at least " + std::to_string(kLeastColumns) +
                           "_x_" + std::to_string(kLeastRows) + " (now " + std::to_string(columns) +
                           "_x_" + std::to_string(rows) + "), or press Esc or Ctrl+C to leave.";
  // At least 1, or the cutting loop below would erase nothing and never end.
  const auto width = static_cast<std::size_t>(std::max(1, columns));
  std::vector<std::string> words;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // At 6 columns "80_x_24" (7 characters) becomes "80", "x" and "24", which fill lines as "80 x"
    // and "24".
    if (word.size() > width) {
      // Too long to keep together: its parts go their own ways.
      std::replace(word.begin(), word.end(), '_', ' ');
      std::size_t from = 0;
      for (std::size_t space = word.find(' '); space != std::string::npos;
           space = word.find(' ', from)) {
        words.push_back(word.substr(from, space - from));
        from = space + 1;
      }
      words.push_back(word.substr(from));
    } else {
      std::replace(word.begin(), word.end(), '_', ' ');
      words.push_back(word);
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (std::string& word : words) {
    // The 1 is the space that joins the word to the line.
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word longer than a whole line: cut, as nothing else can show it.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  // Keeps the first lines; a row count of 0 or less sets no limit.
  if (rows > 0 && lines.size() > static_cast<std::size_t>(rows)) lines.resize(rows);
  return lines;
}

}  // namespace lv::terminal
