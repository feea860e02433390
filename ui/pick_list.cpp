// The pick list: a framed list of lines with a selection bar, for choosing an item or paging
// through an explanation.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "ui/toolkit.h"

namespace lv::ui {
namespace {

constexpr unsigned char kMarkedItem = 255;
constexpr char kBorder = static_cast<char>(179);
constexpr char kScrollMarker = static_cast<char>(176);
// The last row a list's shadow may use is 25: top + rows + 2 <= 25.
constexpr int kRowLimit = 23;
constexpr int kMaxRows = 24;
// Widths above 68 are widened to the full 76 columns.
constexpr int kWideFrom = 68;
constexpr int kFullWidth = 76;
constexpr int kMinGivenWidth = 5;

enum class Move { kNone, kEnded, kRestart };

bool IsMarked(const std::string& item) {
  return !item.empty() && static_cast<unsigned char>(item[0]) == kMarkedItem;
}

// The item as shown: without its mark, blank-padded and cut to the width.
std::string Line(const std::string& item, int width) {
  std::string shown = IsMarked(item) ? item.substr(1) : item;
  shown.resize(static_cast<std::size_t>(width), ' ');
  return shown;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

PickListResult Toolkit::PickList(PickListArgs& args) {
  PickListResult result;
  const auto& items = args.Items;
  const int count = static_cast<int>(items.size());
  if (count == 0) {
    // Nothing to choose from: as if the user had cancelled.
    result.ResultCode = PickResult::kEsc;
    result.CurrentItem = 0;
    return result;
  }
  const ColourScheme& colours = settings_.Colours;
  int cursor_row = args.CursorRow;

  for (;;) {             // once per drawing of the window (again after F1)
    int marker_row = 0;  // the row of the scroll marker drawn last; 0 for none yet

    if (args.WinTop == 0) args.WinTop = 1;
    if (args.WinRows == 0) args.WinRows = kMaxRows;
    if (args.WinRows + args.WinTop > kRowLimit) args.WinTop = 1;
    if (args.WinRows + args.WinTop > kRowLimit) args.WinRows = kRowLimit - args.WinTop;
    if (count < args.WinRows) args.WinRows = count;
    const int top = args.WinTop;
    const int rows = args.WinRows;
    const bool scrollable = rows < count;

    if (args.WinWidth < kMinGivenWidth) {
      for (const std::string& item : items)
        if (static_cast<int>(item.size()) > args.WinWidth)
          args.WinWidth = static_cast<int>(item.size()) + 2;
    }
    if (args.WinWidth > kWideFrom) args.WinWidth = kFullWidth;
    const int width = args.WinWidth;

    SetPair(colours.WindowPair);
    DrawFramedBox(top, rows, args.WinLeft, width, args.ListTitle, args.ListFooter);

    int top_item = 1;
    const int text_column = args.WinLeft + 1;
    const int border_column = args.WinLeft + width + 1;
    if (cursor_row <= 0 || cursor_row > rows) cursor_row = 1;

    Move move = Move::kNone;
    while (move == Move::kNone) {
      // Bring the bar back into the window, scrolling the list.
      while (cursor_row < 1 || cursor_row > rows) {
        if (cursor_row < 1) {
          const int shift = std::abs(cursor_row) + 1;
          cursor_row = 1;
          top_item = top_item - shift < 1 ? 1 : top_item - shift;
        }
        if (cursor_row > rows) {
          top_item += cursor_row - 1;
          cursor_row = 1;
          if (top_item + rows - 1 > count) top_item = count - rows + 1;
        }
      }

      for (int n = 1; n <= rows; ++n) {
        const int i = top_item + n - 1;
        machine_.MoveCursor(top + n, text_column);
        if (i <= count) {
          const std::string& item = items[static_cast<std::size_t>(i - 1)];
          SetPair(IsMarked(item) ? colours.MarkedPair : colours.WindowPair);
          Put(Line(item, width));
        } else {
          SetPair(colours.WindowPair);
          Put(std::string(static_cast<std::size_t>(width), ' '));
        }
      }

      machine_.MoveCursor(top + cursor_row, text_column);
      SetPair(args.PlainBar ? colours.MarkedPair : colours.BarPair);
      const int current = top_item + cursor_row - 1;
      result.CurrentItem = current;
      Put(Line(items[static_cast<std::size_t>(current - 1)], width));
      SetPair(colours.WindowPair);

      if (scrollable) {
        // The marker's place on the right border shows how far down the list the bar is: a
        // single-precision quotient rounded half to even, both of which decide the row.
        const float where = static_cast<float>(top) + static_cast<float>(rows) *
                                                          static_cast<float>(current) /
                                                          static_cast<float>(count);
        int row = static_cast<int>(RoundHalfEven(where));
        if (row == top) row = top + 1;
        if (marker_row != 0) {
          machine_.MoveCursor(marker_row, border_column);
          Put(std::string(1, kBorder));
        }
        machine_.ShowCursor(false);
        machine_.MoveCursor(row, border_column);
        Put(std::string(1, kScrollMarker));
        marker_row = row;
      }

      // Keys that neither move nor end are ignored without redrawing.
      for (bool redraw = false; !redraw && move == Move::kNone;) {
        const Key key = ReadKey();
        redraw = true;
        if (key == keys::kUp) {
          cursor_row -= 1;
        } else if (key == keys::kDown) {
          cursor_row += 1;
        } else if (key == keys::kPgUp) {
          cursor_row -= rows;
        } else if (key == keys::kPgDn) {
          cursor_row += rows;
        } else if (key == keys::kEnd) {
          cursor_row = count;
        } else if (key == keys::kHome) {
          cursor_row = 1;
          top_item = 1;
        } else if (key == keys::kLeft || key == keys::kRight) {
          result.ResultCode = PickResult::kSideways;
          result.CursorRow = 1;
          move = Move::kEnded;
        } else if (key == keys::kEsc) {
          result.ResultCode = PickResult::kEsc;
          result.CursorRow = cursor_row;
          move = Move::kEnded;
        } else if (key == keys::kEnter) {
          result.ResultCode = PickResult::kChosen;
          result.CursorRow = cursor_row;
          move = Move::kEnded;
        } else if (key == keys::kF1) {
          if (show_help_) show_help_();
          move = Move::kRestart;
        } else if (!args.LetterSelect) {
          redraw = false;
        } else {
          // The first item that begins with the key, upper-cased; items are compared as they
          // stand, so one that begins in lower case or with the mark is never chosen this way.
          const char wanted = Upper(key[0]);
          for (int i = 1; i <= count; ++i) {
            const std::string& item = items[static_cast<std::size_t>(i - 1)];
            if (item.empty())
              throw RuntimeError(kIllegalFunctionCall, "empty item in a letter-select list");
            if (item[0] == wanted) {
              result.ResultCode = PickResult::kChosen;
              result.CursorRow = i;
              move = Move::kEnded;
              break;
            }
          }
        }
      }
    }
    if (move == Move::kEnded) return result;
  }
}

}  // namespace lv::ui
