// Frames, shadows and area clearing: the primitives every window shares.
#include <string>
#include <string_view>

#include "platform/dos_text.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "ui/toolkit.h"

namespace lv::ui {
namespace {

using namespace dos_text::box;

// A negative count is refused here because the cast to size_t would turn it into a huge length.
std::string Blanks(int count) {
  if (count < 0) throw RuntimeError(kIllegalFunctionCall, "negative blank count");
  return std::string(static_cast<std::size_t>(count), ' ');
}

}  // namespace

Toolkit::Toolkit(Machine& machine, const Settings& settings)
    : machine_(machine), settings_(settings) {}

void Toolkit::ResetScreen() {
  machine_.SetScreenMode(0);
  SetPair(settings_.Colours.ScreenPair);
  machine_.ClearScreen();
}

void Toolkit::SetPair(const ColourPair& pair) {
  machine_.SetColours(pair.foreground, pair.background);
}

// The swap leaves title_in_progress_ empty, so a second call returns an empty string until a title
// is stored again.
std::string Toolkit::TakeInterruptedTitle() {
  std::string title;
  title.swap(title_in_progress_);
  return title;
}

Key Toolkit::ReadKey() {
  // An empty key is never handed on, so callers such as the line editor and the pick list can
  // index key[0] unchecked.
  Key key;
  while (key.empty()) key = machine_.WaitKey();
  return key;
}

// Text goes at the cursor in the current attribute and must end on the same row. Ending exactly in
// the last column is allowed, and the cursor then stays there: on 80 columns, three characters
// from column 78 leave it at 80.
void Toolkit::Put(std::string_view text) {
  if (text.empty()) return;
  const int row = machine_.CursorRow();
  const int column = machine_.CursorColumn();
  const int last = column + static_cast<int>(text.size()) - 1;
  if (last > machine_.ScreenInfo().columns)
    throw RuntimeError(kIllegalFunctionCall, "text at row " + std::to_string(row) + ", column " +
                                                 std::to_string(column) + " runs off the screen");
  machine_.PutText(row, column, text, machine_.screen().Attribute());
  machine_.MoveCursor(row, last < machine_.ScreenInfo().columns ? last + 1 : last);
}

// Blanks the rectangle DrawFramedBox recorded last, shadow row and column included, and leaves
// ScreenPair current.
void Toolkit::ClearArea() {
  SetPair(settings_.Colours.ScreenPair);
  for (int row = LastArea.AreaTop; row <= LastArea.AreaBottom; ++row) {
    machine_.MoveCursor(row, LastArea.AreaLeft);
    Put(Blanks(LastArea.AreaRight - LastArea.AreaLeft + 1));
  }
}

// Rewrites the character already at the cursor in the shadow colours, so the text behind stays
// readable. WindowPair is current afterwards, which the next stretch of border or body relies on.
void Toolkit::ShadowCell() {
  const int row = machine_.CursorRow();
  const int column = machine_.CursorColumn();
  const char behind = static_cast<char>(machine_.CellCharacter(row, column));
  machine_.MoveCursor(row, column);
  SetPair(kShadowPair);
  Put(std::string_view(&behind, 1));
  SetPair(settings_.Colours.WindowPair);
}

// Draws width + 2 cells; Put leaves the cursor just right of the second corner, where the shadow
// cell belongs.
void Toolkit::DrawBorderLine(int row, int left, int width, char corner1, char corner2) {
  machine_.MoveCursor(row, left);
  std::string line(1, corner1);
  line += std::string(static_cast<std::size_t>(width < 0 ? 0 : width), kHorizontal);
  line += corner2;
  Put(line);
  ShadowCell();
}

// With left 11, width 20 and five characters, half is 7.5: kPrompt gives 18.5, rounded to 18, and
// the other rule 19.5, rounded to 20.
void Toolkit::CentreText(const std::string& text, int row, int left, int width, Centring rule) {
  const double half = static_cast<double>(width - static_cast<int>(text.size())) / 2.0;
  const double column = rule == Centring::kPrompt ? half + left : left + 1 + half;
  machine_.MoveCursor(row, static_cast<int>(RoundHalfEven(column)));
  Put(text);
}

void Toolkit::DrawShadowBox(int top, int rows, int left, int width) {
  std::string no_title;
  std::string no_footer;
  DrawFramedBox(top, rows, left, width, no_title, no_footer);
}

// Callers set WindowPair first, since the top border is put before any ShadowCell. Top 5, rows 3,
// left 10, width 20 puts borders on rows 5 and 9 and columns 10 and 31, with the shadow on row 10
// and column 32.
void Toolkit::DrawFramedBox(int top, int rows, int left, int width, std::string& title,
                            std::string& footer) {
  LastArea = Area{.AreaTop = top,
                  .AreaBottom = top + rows + 2,
                  .AreaLeft = left,
                  .AreaRight = left + width + 2};
  // The whole box and its shadow must lie on the screen; a box that does not is refused before
  // anything is drawn, rather than leaving half a window behind.
  if (rows < 0 || width < 0 || top < 1 || top + rows + 2 > kScreenRows || left < 1 ||
      left + width + 2 > machine_.ScreenInfo().columns)
    throw RuntimeError(kIllegalFunctionCall,
                       "window at row " + std::to_string(top) + ", column " + std::to_string(left) +
                           " (" + std::to_string(rows) + " rows, " + std::to_string(width) +
                           " columns) does not fit on the screen");

  DrawBorderLine(top, left, width, kTopLeft, kTopRight);
  if (!title.empty()) {
    CentreText(title, top, left, width, Centring::kPickList);
    // Emptying the caller's string keeps the title from being drawn again when a pick list redraws
    // its window after the help.
    title.clear();
  }
  const std::string body = kVertical + Blanks(width) + kVertical;
  for (int k = 1; k <= rows; ++k) {
    machine_.MoveCursor(top + k, left);
    Put(body);
    ShadowCell();
  }
  DrawBorderLine(top + rows + 1, left, width, kBottomLeft, kBottomRight);
  // The bottom shadow starts one column right of the frame and ends under the right-hand shadow
  // column.
  for (int k = 1; k <= width + 2; ++k) {
    machine_.MoveCursor(top + rows + 2, left + k);
    ShadowCell();
  }
  if (!footer.empty()) {
    CentreText(footer, top + rows + 1, left, width, Centring::kPickList);
    footer.clear();
  }
}

}  // namespace lv::ui
