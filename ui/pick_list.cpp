// The pick list: a framed list of lines with a selection bar, for choosing an item or paging
// through an explanation.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "ui/toolkit.h"

namespace lv::ui {
namespace {

constexpr unsigned char kMarkedItem = 255;
constexpr char kScrollMarker = static_cast<char>(176);
// The last row a list's shadow may use is 25: top + rows + 2 <= 25.
constexpr int kRowLimit = 23;
constexpr int kMaxRows = 24;
// Widths above 68 are widened to the full 76 columns.
constexpr int kWideFrom = 68;
constexpr int kFullWidth = 76;
constexpr int kMinGivenWidth = 5;

// Where the window stands once its arguments are fitted to the screen.
struct ListGeometry {
  int top = 1;              // the row of the top border
  int rows = 1;             // lines in the window: at least 1 once the frame is drawn
  int width = 0;            // the inner width
  int text_column = 1;      // the first column of every line
  int border_column = 1;    // the right border, where the scroll marker goes
  bool scrollable = false;  // more items than lines
};

// The part of the list in the window and the bar's line in it. A move may put the bar outside
// the window for a moment; BringBarIntoView scrolls the list to bring it back.
struct ListView {
  int top_item = 1;  // the item on the first line
  int bar_row = 1;   // the bar's line in the window
  int BarItem() const { return top_item + bar_row - 1; }
};

// What one key does to the list.
struct KeyEffect {
  enum class Kind {
    kIgnored,  // nothing, not even a redraw
    kMoved,    // the list is drawn again with `view`
    kEnded,    // the list returns `result`
    kHelp,     // the help runs, then the window is drawn again with the bar on `view.bar_row`
  };
  Kind kind = Kind::kIgnored;
  ListView view{};
  PickListResult result{};
};

bool IsMarked(const std::string& item) {
  return !item.empty() && static_cast<unsigned char>(item[0]) == kMarkedItem;
}

// The item as shown: without its mark, blank-padded and cut to the width.
std::string Line(const std::string& item, int width) {
  std::string shown = IsMarked(item) ? item.substr(1) : item;
  shown.resize(static_cast<std::size_t>(width), ' ');
  return shown;
}

int Count(const PickListArgs& args) { return static_cast<int>(args.Items.size()); }

// No top or rows given means the full height; a window that would reach past row 23 moves to
// the top, and loses rows when it still does not fit; never more rows than items.
void FitRows(PickListArgs& args) {
  if (args.WinTop == 0) args.WinTop = 1;
  if (args.WinRows == 0) args.WinRows = kMaxRows;
  if (args.WinRows + args.WinTop > kRowLimit) args.WinTop = 1;
  if (args.WinRows + args.WinTop > kRowLimit) args.WinRows = kRowLimit - args.WinTop;
  if (Count(args) < args.WinRows) args.WinRows = Count(args);
}

// A width below 5 is taken from the items: each item longer than the width so far makes it
// that item's length plus 2. A width above 68 becomes the full 76.
void FitWidth(PickListArgs& args) {
  if (args.WinWidth < kMinGivenWidth) {
    for (const std::string& item : args.Items)
      if (static_cast<int>(item.size()) > args.WinWidth)
        args.WinWidth = static_cast<int>(item.size()) + 2;
  }
  if (args.WinWidth > kWideFrom) args.WinWidth = kFullWidth;
}

// Fits the window to the screen; the fitted values stay in args.
ListGeometry FitToScreen(PickListArgs& args) {
  FitRows(args);
  FitWidth(args);
  return {.top = args.WinTop,
          .rows = args.WinRows,
          .width = args.WinWidth,
          .text_column = args.WinLeft + 1,
          .border_column = args.WinLeft + args.WinWidth + 1,
          .scrollable = args.WinRows < Count(args)};
}

// The view a drawing of the window starts with: the list from its first item, the bar on
// `bar_row` when that is a line of the window, else on the first line.
ListView StartView(int bar_row, int rows) {
  return {.top_item = 1, .bar_row = bar_row <= 0 || bar_row > rows ? 1 : bar_row};
}

// Scrolls the list so that the bar is on a line of the window again: a bar above the window
// goes to the first line with the list moved back by the rows it went past, plus one (never
// before the first item); a bar below it moves the list on by its row less one, and goes to the
// first line (the list stopping at its last full window).
// Pre: rows >= 1.
ListView BringBarIntoView(ListView view, int rows, int count) {
  if (view.bar_row < 1) {
    const int shift = std::abs(view.bar_row) + 1;
    view.bar_row = 1;
    view.top_item = view.top_item - shift < 1 ? 1 : view.top_item - shift;
  } else if (view.bar_row > rows) {
    view.top_item += view.bar_row - 1;
    view.bar_row = 1;
    if (view.top_item + rows - 1 > count) view.top_item = count - rows + 1;
  }
  return view;
}

// The scroll marker's row on the right border shows how far down the list the bar's item is:
// a single-precision quotient rounded half to even, both of which decide the row; never the
// top border's row.
int MarkerRow(const ListGeometry& geometry, int item, int count) {
  const float where = static_cast<float>(geometry.top) + static_cast<float>(geometry.rows) *
                                                             static_cast<float>(item) /
                                                             static_cast<float>(count);
  const int row = static_cast<int>(RoundHalfEven(where));
  return row == geometry.top ? geometry.top + 1 : row;
}

// The index of the first item that begins with the key's character, upper-cased; 0 for none.
// Items are compared as they stand, so one that begins in lower case or with the mark is never
// chosen this way. An empty item before the match is error 5.
int LetterChoice(const std::vector<std::string>& items, char key) {
  const char wanted = dos_text::AsciiUpper(key);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty())
      throw RuntimeError(kIllegalFunctionCall, "empty item in a letter-select list");
    if (items[i][0] == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

KeyEffect Moved(ListView view) { return {.kind = KeyEffect::Kind::kMoved, .view = view}; }

KeyEffect Ended(PickResult code, int cursor_row, const ListView& view) {
  return {.kind = KeyEffect::Kind::kEnded,
          .result = {.ResultCode = code, .CursorRow = cursor_row, .CurrentItem = view.BarItem()}};
}

// What a key does to the list shown with `view`.
KeyEffect EffectOf(const Key& key, const ListView& view, int rows, const PickListArgs& args) {
  if (key == keys::kUp) return Moved({view.top_item, view.bar_row - 1});
  if (key == keys::kDown) return Moved({view.top_item, view.bar_row + 1});
  if (key == keys::kPgUp) return Moved({view.top_item, view.bar_row - rows});
  if (key == keys::kPgDn) return Moved({view.top_item, view.bar_row + rows});
  if (key == keys::kEnd) return Moved({view.top_item, Count(args)});
  if (key == keys::kHome) return Moved({.top_item = 1, .bar_row = 1});
  if (key == keys::kLeft || key == keys::kRight) return Ended(PickResult::kSideways, 1, view);
  if (key == keys::kEsc) return Ended(PickResult::kEsc, view.bar_row, view);
  if (key == keys::kEnter) return Ended(PickResult::kChosen, view.bar_row, view);
  if (key == keys::kF1) return {.kind = KeyEffect::Kind::kHelp, .view = view};
  if (!args.LetterSelect) return {};
  // Any other key is a letter; one that chooses nothing draws the list again as it is.
  const int chosen = LetterChoice(args.Items, key[0]);
  return chosen != 0 ? Ended(PickResult::kChosen, chosen, view) : Moved(view);
}

}  // namespace

// The steps of PickList that draw on the screen and read keys.
class Toolkit::PickListRun {
 public:
  PickListRun(Toolkit& toolkit, PickListArgs& args) : toolkit_(toolkit), args_(args) {}

  // The frame, with the title and footer when they have not been consumed yet.
  void DrawWindow(const ListGeometry& geometry) {
    toolkit_.SetPair(colours().WindowPair);
    toolkit_.DrawFramedBox(geometry.top, geometry.rows, args_.WinLeft, geometry.width,
                           args_.ListTitle, args_.ListFooter);
  }

  // Shows the list and follows the keys until one ends the list (kEnded) or asks for the help
  // (kHelp).
  KeyEffect Browse(const ListGeometry& geometry, ListView view) {
    int marker_row = 0;  // the row of the scroll marker drawn last; 0 for none yet
    for (;;) {
      view = BringBarIntoView(view, geometry.rows, Count(args_));
      DrawItems(geometry, view.top_item);
      DrawBar(geometry, view);
      if (geometry.scrollable)
        marker_row = DrawScrollMarker(geometry, MarkerRow(geometry, view.BarItem(), Count(args_)),
                                      marker_row);
      const KeyEffect effect = NextEffect(view, geometry.rows);
      if (effect.kind != KeyEffect::Kind::kMoved) return effect;
      view = effect.view;
    }
  }

 private:
  const ColourScheme& colours() const { return toolkit_.settings_.Colours; }

  // Every line of the window, from `top_item` on, marked items in MarkedPair.
  void DrawItems(const ListGeometry& geometry, int top_item) {
    for (int n = 1; n <= geometry.rows; ++n) {
      const int i = top_item + n - 1;
      toolkit_.machine_.MoveCursor(geometry.top + n, geometry.text_column);
      if (i <= Count(args_)) {
        const std::string& item = args_.Items[static_cast<std::size_t>(i - 1)];
        toolkit_.SetPair(IsMarked(item) ? colours().MarkedPair : colours().WindowPair);
        toolkit_.Put(Line(item, geometry.width));
      } else {
        toolkit_.SetPair(colours().WindowPair);
        toolkit_.Put(std::string(static_cast<std::size_t>(geometry.width), ' '));
      }
    }
  }

  // The bar's line again, in BarPair (MarkedPair for a plain bar); leaves WindowPair current.
  void DrawBar(const ListGeometry& geometry, const ListView& view) {
    toolkit_.machine_.MoveCursor(geometry.top + view.bar_row, geometry.text_column);
    toolkit_.SetPair(args_.PlainBar ? colours().MarkedPair : colours().BarPair);
    toolkit_.Put(Line(args_.Items[static_cast<std::size_t>(view.BarItem() - 1)], geometry.width));
    toolkit_.SetPair(colours().WindowPair);
  }

  // The marker on `row` of the right border, the border put back where it stood before (on
  // `previous_row`, 0 for none); hides the cursor. Returns the marker's row.
  int DrawScrollMarker(const ListGeometry& geometry, int row, int previous_row) {
    Machine& machine = toolkit_.machine_;
    if (previous_row != 0) {
      machine.MoveCursor(previous_row, geometry.border_column);
      toolkit_.Put(std::string(1, dos_text::box::kVertical));
    }
    machine.ShowCursor(false);
    machine.MoveCursor(row, geometry.border_column);
    toolkit_.Put(std::string(1, kScrollMarker));
    return row;
  }

  // Reads keys until one that does something; the others are ignored without a redraw.
  KeyEffect NextEffect(const ListView& view, int rows) {
    for (;;) {
      const KeyEffect effect = EffectOf(toolkit_.ReadKey(), view, rows, args_);
      if (effect.kind != KeyEffect::Kind::kIgnored) return effect;
    }
  }

  Toolkit& toolkit_;
  PickListArgs& args_;
};

PickListResult Toolkit::PickList(PickListArgs& args) {
  // Nothing to choose from: as if the user had cancelled.
  if (args.Items.empty()) return {.ResultCode = PickResult::kEsc, .CurrentItem = 0};

  PickListRun run(*this, args);
  int bar_row = args.CursorRow;
  for (;;) {  // once per drawing of the window: again after the help
    const ListGeometry geometry = FitToScreen(args);
    run.DrawWindow(geometry);
    const KeyEffect end = run.Browse(geometry, StartView(bar_row, geometry.rows));
    if (end.kind == KeyEffect::Kind::kEnded) return end.result;
    bar_row = end.view.bar_row;
    if (show_help_) show_help_();
  }
}

}  // namespace lv::ui
