// The pick list: geometry clamps, widths, moves and scrolling, letters, colours, the scroll
// marker and the help key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/numbers.h"
#include "tests/support/driver.h"
#include "tests/ui/ui_test_helpers.h"

namespace lv::test {
namespace {

// Drives the toolkit's PickList with key scripts and checks its result, its geometry and the cells
// it draws. A test fills PickListArgs and hands them to Pick, which runs the list until a key
// closes it, the script runs out or an error is thrown. PickList writes the geometry it settled on
// back into the arguments, so checks made after the run use those values to find the window. In
// the result CursorRow is a row of the window and CurrentItem a place in the whole list, both
// counted from 1; they part once the list scrolls. The list stays on the screen after it closes,
// so a final Snap() still shows it.
constexpr std::uint8_t kWindow = 0x70;  // WindowPair 0 on 7
constexpr std::uint8_t kBar = 0x07;     // BarPair 7 on 0

// Counts from 1 as CurrentItem does, so item n reads "Item n".
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

// completed stays false when the script ends while the list still waits for a key; result then
// holds its defaults.
struct ListRun {
  bool completed = false;
  ui::PickListResult result;
};

// Takes the arguments by reference because PickList changes them: it settles the rows, top and
// width and empties the title and footer. A RuntimeError passes through to the test.
ListRun Pick(Rig& rig, ui::PickListArgs& args) {
  ListRun run;
  run.completed = rig.Run([&] { run.result = rig.toolkit.PickList(args); });
  return run;
}

// The item shown on window line n (text column to the width).
std::string LineText(const Snapshot& s, const ui::PickListArgs& args, int n) {
  return s.TextAt(args.WinTop + n, args.WinLeft + 1, args.WinWidth);
}

std::string Padded(const std::string& text, int width) {
  std::string padded = text;
  // resize also cuts a text longer than the width.
  padded.resize(static_cast<std::size_t>(width), ' ');
  return padded;
}

TEST(PickList, DefaultGeometryFillsTheScreen) {
  Rig rig("{Enter}");
  ui::PickListArgs args{
      .Items = Numbered(30), .WinRows = 0, .WinTop = 0, .WinWidth = 20, .WinLeft = 10};
  // Dots in another colour show which cells the shadow recolours and that it keeps their
  // character.
  FillScreen(rig.machine, '.', 0x1f);
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(args.WinTop, 1);
  // With WinRows 0 the window takes what the screen allows: border on row 1, 22 lines on rows 2 to
  // 23, border on row 24 and shadow on row 25.
  EXPECT_EQ(args.WinRows, 22);
  const Snapshot s = rig.Snap();
  EXPECT_EQ(s.TextAt(1, 10, 22), "┌" + Repeat("─", 20) + "┐");
  EXPECT_EQ(s.TextAt(24, 10, 22), "└" + Repeat("─", 20) + "┘");
  for (int column = 11; column <= 32; ++column)
    EXPECT_EQ(s.At(25, column), (Cell{'.', 0x07})) << "shadow column " << column;
  EXPECT_EQ(s.At(25, 10), (Cell{'.', 0x1f}));
  // The side shadow starts on the top border's own row, while the bottom one starts a column to
  // the right of the box.
  EXPECT_EQ(s.At(1, 32), (Cell{'.', 0x07}));
  EXPECT_EQ(LineText(s, args, 1), Padded("Item 1", 20));
  EXPECT_EQ(LineText(s, args, 22), Padded("Item 22", 20));
  // The marker: 1 + 22 * 1 / 30 rounds to 2.
  EXPECT_EQ(s.TextAt(2, 31, 1), "░");
  EXPECT_EQ(run.result.ResultCode, ui::PickResult::kChosen);
  EXPECT_EQ(run.result.CursorRow, 1);
  EXPECT_EQ(run.result.CurrentItem, 1);
  // The area includes the shadow: one row below the border on row 24 and one column right of the
  // border in column 31.
  EXPECT_EQ(rig.toolkit.LastArea.AreaBottom, 25);
  EXPECT_EQ(rig.toolkit.LastArea.AreaRight, 32);
}

TEST(PickList, RowsAndTopClamps) {
  // The limit is on top + rows. The last case shows that WinRows 0 gives up the requested top as
  // well: 7 becomes 1, although three lines would fit there.
  const struct {
    int rows, top, items, want_rows, want_top;
  } cases[] = {
      {5, 20, 10, 5, 1},   // 25 > 23: to the top
      {5, 18, 10, 5, 18},  // 23 fits
      {3, 5, 2, 2, 5},     // fewer items than rows
      {0, 7, 3, 3, 1},
  };
  for (const auto& c : cases) {
    Rig rig("{Enter}");
    ui::PickListArgs args{.Items = Numbered(c.items),
                          .WinRows = c.rows,
                          .WinTop = c.top,
                          .WinWidth = 10,
                          .WinLeft = 5};
    ASSERT_TRUE(Pick(rig, args).completed);
    EXPECT_EQ(args.WinRows, c.want_rows) << "rows " << c.rows << ", top " << c.top;
    EXPECT_EQ(args.WinTop, c.want_top) << "rows " << c.rows << ", top " << c.top;
  }
}

TEST(PickList, Widths) {
  // Widths above 68 become 76 and smaller ones are kept, except that 0 means the longest item plus
  // 2, here 1 + 2 = 3. The left edge has to be 1, as a width of 76 puts the shadow in column 79.
  const struct {
    int given, want;
  } cases[] = {{70, 76}, {69, 76}, {68, 68}, {90, 76}, {5, 5}, {4, 4}, {0, 3}};
  for (const auto& c : cases) {
    Rig rig("{Enter}");
    ui::PickListArgs args{.Items = {"A"}, .WinWidth = c.given, .WinLeft = 1};
    ASSERT_TRUE(Pick(rig, args).completed) << "width " << c.given;
    EXPECT_EQ(args.WinWidth, c.want) << "width " << c.given;
  }
}

// The tests depend on these texts: the first letters differ, so a letter names one item, and the
// longest has 24 characters, which sets the automatic width.
const std::vector<std::string> kDistributions = {"Normal Distribution", "Uniform Distribuion",
                                                 "Exponential Distribution"};

TEST(PickList, WidthFromItemsAndLetterChoice) {
  // A small letter finds an item that begins with the capital.
  Rig rig("u");
  ui::PickListArgs args{.Items = kDistributions,
                        .WinRows = 6,
                        .WinTop = 7,
                        .WinWidth = 0,
                        .WinLeft = 26,
                        .LetterSelect = true};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(args.WinWidth, 26);  // 19 + 2, then 24 + 2
  EXPECT_EQ(run.result.ResultCode, ui::PickResult::kChosen);
  // After a choice by letter the chosen item is in CursorRow; CurrentItem still tells where the
  // bar was.
  EXPECT_EQ(run.result.CursorRow, 2);
  EXPECT_EQ(run.result.CurrentItem, 1);  // the bar did not move
}

TEST(PickList, LettersWithoutLetterSelectAreIgnored) {
  // Both keys are first letters of items, one typed small and one as it stands, so either would
  // end the list if letters counted.
  Rig rig("uE{Enter}");
  ui::PickListArgs args{.Items = kDistributions, .WinLeft = 26};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.result.ResultCode, ui::PickResult::kChosen);
  EXPECT_EQ(run.result.CursorRow, 1);
}

TEST(PickList, LettersCompareItemsAsTheyStand) {
  // "apple" begins in lower case and the marked item with code 255: neither is chosen by its
  // letter; a key with no item goes back to the list.
  Rig rig("axm{Down}{Enter}");
  // The escape \xff ends at "M" because that is no hex digit; a text beginning with a to f or a
  // digit would be read as part of the number.
  ui::PickListArgs args{
      .Items = {"apple", "\xffMarked", "Banana"}, .WinLeft = 5, .LetterSelect = true};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.result.ResultCode, ui::PickResult::kChosen);
  EXPECT_EQ(run.result.CursorRow, 2);
  // Tells the two ways to row 2 apart: {Down} moves CurrentItem to 2, while a choice by "m" would
  // have left it at 1.
  EXPECT_EQ(run.result.CurrentItem, 2);
}

TEST(PickList, EmptyItemWithLetterSelectIsAnError) {
  // The letter belongs to the second item, so the search meets the empty one first, which has no
  // first character to compare.
  Rig rig("b");
  ui::PickListArgs args{.Items = {"", "Beta"}, .WinWidth = 10, .WinLeft = 5, .LetterSelect = true};
  try {
    Pick(rig, args);
    // Reached only when Pick returns without throwing.
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
  }
}

// Where the bar stands when the list closes: its row in the window and its item in the list.
struct MoveCase {
  std::string keys;
  int cursor_row;
  int current_item;
};

TEST(PickList, MovesInAListThatFits) {
  // {Up} on the first item and {PgDn} in a list that fits leave the bar where it is. {Esc} still
  // reports the bar's place, as {Down}{Esc} gives 2 and 2.
  const MoveCase cases[] = {
      {"{End}{Down}{Enter}", 1, 1},  // past the last row: back to the first item
      {"{Up}{Enter}", 1, 1},        {"{End}{Enter}", 3, 3},  {"{Down}{Down}{Enter}", 3, 3},
      {"{End}{Up}{Enter}", 2, 2},   {"{PgDn}{Enter}", 1, 1}, {"{End}{Home}{Esc}", 1, 1},
      {"{Down}{Esc}", 2, 2},
  };
  for (const MoveCase& c : cases) {
    Rig rig(c.keys);
    ui::PickListArgs args{
        .Items = Numbered(3), .WinRows = 3, .WinTop = 5, .WinWidth = 10, .WinLeft = 5};
    const ListRun run = Pick(rig, args);
    ASSERT_TRUE(run.completed) << "keys " << c.keys;
    EXPECT_EQ(run.result.CursorRow, c.cursor_row) << "keys " << c.keys;
    EXPECT_EQ(run.result.CurrentItem, c.current_item) << "keys " << c.keys;
    EXPECT_EQ(run.result.ResultCode,
              c.keys.ends_with("{Esc}") ? ui::PickResult::kEsc : ui::PickResult::kChosen)
        << "keys " << c.keys;
  }
}

TEST(PickList, ScrollingPages) {
  // The bar starts on the last row, so the first {Down} turns a whole page, from items 1 to 5 to
  // items 6 to 10, instead of scrolling by one line. {End} then shows items 16 to 20 with the bar
  // on 16, not on 20, and {PgUp} goes back five items to 11.
  Rig rig("{Down}{snap a}{End}{snap b}{PgUp}{snap c}{Enter}");
  ui::PickListArgs args{.Items = Numbered(20),
                        .WinRows = 5,
                        .WinTop = 3,
                        .WinWidth = 10,
                        .WinLeft = 5,
                        .CursorRow = 5};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  const struct {
    const char* snap;
    int first;
  } pages[] = {{"a", 6}, {"b", 16}, {"c", 11}};
  for (const auto& page : pages) {
    const Snapshot& s = rig.Snap(page.snap);
    for (int n = 1; n <= 5; ++n) {
      const int item = page.first + n - 1;
      EXPECT_EQ(LineText(s, args, n), Padded("Item " + std::to_string(item), 10))
          << "snapshot " << page.snap << ", line " << n;
      // The bar is on the first row of each page.
      EXPECT_EQ(s.At(args.WinTop + n, 6).attr, n == 1 ? kBar : kWindow)
          << "snapshot " << page.snap << ", line " << n;
    }
  }
  EXPECT_EQ(run.result.CurrentItem, 11);
  EXPECT_EQ(run.result.CursorRow, 1);
}

TEST(PickList, MovesInAScrolledList) {
  // Down and Up scroll differently. From item 1 the fifth {Down} turns the page to item 6 on row 1
  // and the sixth reaches item 7 on row 2; {Up} from item 16 on row 1 gives item 15, still on row
  // 1. Repeated {PgDn} goes 6, 11, 16 and stays there.
  const MoveCase cases[] = {
      {"{PgDn}{Enter}", 1, 6},
      {"{PgDn}{PgDn}{PgDn}{PgDn}{Enter}", 1, 16},  // the last full page
      {"{End}{Up}{Enter}", 1, 15},
      {"{End}{Home}{Enter}", 1, 1},
      {"{Down}{Down}{Down}{Down}{Down}{Down}{Enter}", 2, 7},
  };
  for (const MoveCase& c : cases) {
    Rig rig(c.keys);
    ui::PickListArgs args{
        .Items = Numbered(20), .WinRows = 5, .WinTop = 3, .WinWidth = 10, .WinLeft = 5};
    const ListRun run = Pick(rig, args);
    ASSERT_TRUE(run.completed) << "keys " << c.keys;
    EXPECT_EQ(run.result.CursorRow, c.cursor_row) << "keys " << c.keys;
    EXPECT_EQ(run.result.CurrentItem, c.current_item) << "keys " << c.keys;
  }
}

TEST(PickList, ArrowsSideways) {
  for (const std::string keys : {"{Down}{Left}", "{Down}{Right}"}) {
    Rig rig(keys);
    ui::PickListArgs args{.Items = Numbered(3), .WinWidth = 10, .WinLeft = 5};
    const ListRun run = Pick(rig, args);
    ASSERT_TRUE(run.completed) << "keys " << keys;
    EXPECT_EQ(run.result.ResultCode, ui::PickResult::kSideways) << "keys " << keys;
    // A sideways exit gives row 1 whatever row the bar was on; the {Down} in the script makes this
    // differ from CurrentItem.
    EXPECT_EQ(run.result.CursorRow, 1) << "keys " << keys;
    EXPECT_EQ(run.result.CurrentItem, 2) << "keys " << keys;
  }
}

TEST(PickList, MarkedItemsAndTheBar) {
  Rig rig("{snap down}{Up}{snap up}{Enter}");
  // 14 on 1 is 1 * 16 + 14 = 0x1e, unlike both the window's 70 and the bar's 07.
  rig.settings.Colours.MarkedPair = {14, 1};
  // Starting on row 2 leaves the marked item without the bar at first. Code 255 only marks the
  // item: it is not shown and takes no cell.
  ui::PickListArgs args{
      .Items = {"\xffMarked", "Plain"}, .WinWidth = 10, .WinLeft = 5, .CursorRow = 2};
  ASSERT_TRUE(Pick(rig, args).completed);
  const Snapshot& down = rig.Snap("down");
  EXPECT_EQ(LineText(down, args, 1), Padded("Marked", 10));
  // Attributes gives two hex digits a cell: the text starts in column 6, at digit (6 - 1) * 2 =
  // 10, and ten cells make 20 digits.
  EXPECT_EQ(down.Attributes(args.WinTop + 1).substr(10, 20), Repeat("1e", 10));
  EXPECT_EQ(down.Attributes(args.WinTop + 2).substr(10, 20), Repeat("07", 10));
  const Snapshot& up = rig.Snap("up");
  EXPECT_EQ(LineText(up, args, 1), Padded("Marked", 10));
  // The bar's colours win over those of a marked item.
  EXPECT_EQ(up.Attributes(args.WinTop + 1).substr(10, 20), Repeat("07", 10));
  EXPECT_EQ(up.Attributes(args.WinTop + 2).substr(10, 20), Repeat("70", 10));
}

TEST(PickList, PlainBarUsesMarkedPair) {
  Rig rig("{Enter}");
  ui::PickListArgs args{.Items = Numbered(3), .WinWidth = 10, .WinLeft = 5, .PlainBar = true};
  ASSERT_TRUE(Pick(rig, args).completed);
  const Snapshot s = rig.Snap();
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(s.Attributes(args.WinTop + n).substr(10, 20), Repeat("70", 10)) << "line " << n;
}

struct MarkerCase {
  std::string keys;
  int marker_row;
};

TEST(PickList, ScrollMarkerPosition) {
  // 20 items in 5 rows from row 1: the marker row is 1 + 5 * item / 20, halves to even, and
  // never on the top border.
  const MarkerCase cases[] = {
      {"{Enter}", 2},                                // 1.25 -> 1, moved to 2
      {"{PgDn}{Enter}", 2},                          // item 6: 2.5 -> 2
      {"{PgDn}{Down}{Down}{Down}{Down}{Enter}", 4},  // item 10: 3.5 -> 4
      {"{End}{Enter}", 5},                           // item 16: 5
      {"{End}{Down}{Down}{Down}{Down}{Enter}", 6},   // item 20: 6
      {"{End}{Down}{Down}{Down}{Down}{Home}{Enter}", 2},
  };
  for (const MarkerCase& c : cases) {
    Rig rig(c.keys);
    ui::PickListArgs args{
        .Items = Numbered(20), .WinRows = 5, .WinTop = 1, .WinWidth = 10, .WinLeft = 5};
    ASSERT_TRUE(Pick(rig, args).completed) << "keys " << c.keys;
    const Snapshot s = rig.Snap();
    // Column 16 is the right border, 5 + 10 + 1. Checking all five rows also proves that there is
    // no second marker.
    for (int row = 2; row <= 6; ++row)
      EXPECT_EQ(s.TextAt(row, 16, 1), row == c.marker_row ? "░" : "│")
          << "keys " << c.keys << ", row " << row;
  }
}

TEST(PickList, NoMarkerWhenTheListFits) {
  Rig rig("{End}{Enter}");
  // As many items as rows is the limit case: the list still counts as fitting, even with the bar
  // on the last item.
  ui::PickListArgs args{
      .Items = Numbered(5), .WinRows = 5, .WinTop = 1, .WinWidth = 10, .WinLeft = 5};
  ASSERT_TRUE(Pick(rig, args).completed);
  const Snapshot s = rig.Snap();
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(s.TextAt(row, 16, 1), "│") << "row " << row;
}

TEST(PickList, TitleAndFooterAreConsumed) {
  Rig rig("{snap first}{Down}{F1}{snap second}{Enter}");
  // The help routine clears the screen, so the list has to draw its frame and lines afresh when it
  // returns.
  rig.toolkit.SetHelp([&] {
    rig.machine.ClearScreen();
    // The blank in the expected "/ 7" comes from NumberText, as the text before it ends with the
    // slash.
    rig.machine.RunCommand(
        "ovhelp lumavero.hlp /" +
        NumberText(static_cast<float>(rig.settings.Colours.ScreenPair.Attribute())));
  });
  ui::PickListArgs args{.Items = Numbered(3),
                        .WinRows = 3,
                        .WinTop = 5,
                        .WinWidth = 20,
                        .WinLeft = 10,
                        .ListTitle = "Choose",
                        .ListFooter = "Esc ends"};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  // The title and footer serve for one drawing. The frame drawn after help therefore has plain
  // borders, and a caller that uses args again must set both anew.
  EXPECT_EQ(args.ListTitle, "");
  EXPECT_EQ(args.ListFooter, "");
  EXPECT_EQ(rig.CountEvents("run ovhelp lumavero.hlp / 7"), 1);

  const Snapshot& first = rig.Snap("first");
  // Pick-list centring: 10 + 1 + (20 - 6) / 2 = 18 and 10 + 1 + (20 - 8) / 2 = 17.
  EXPECT_EQ(first.TextAt(5, 10, 22), "┌" + Repeat("─", 7) + "Choose" + Repeat("─", 7) + "┐");
  EXPECT_EQ(first.TextAt(9, 10, 22), "└" + Repeat("─", 6) + "Esc ends" + Repeat("─", 6) + "┘");
  const Snapshot& second = rig.Snap("second");
  EXPECT_EQ(second.TextAt(5, 10, 22), "┌" + Repeat("─", 20) + "┐");
  EXPECT_EQ(second.TextAt(9, 10, 22), "└" + Repeat("─", 20) + "┘");
  // Drawn again with the bar where it was.
  EXPECT_EQ(second.At(7, 11).attr, kBar);
  EXPECT_EQ(run.result.CurrentItem, 2);
}

TEST(PickList, EmptyListReturnsAtOnce) {
  // The script has no keys, so the run can complete only if the list asks for none.
  Rig rig("");
  ui::PickListArgs args{.Items = {}, .WinWidth = 10, .WinLeft = 5};
  const ListRun run = Pick(rig, args);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.result.ResultCode, ui::PickResult::kEsc);
  // 0 is no item, so a caller has to look at ResultCode before using CurrentItem as a place in the
  // list.
  EXPECT_EQ(run.result.CurrentItem, 0);
  const Snapshot s = rig.Snap();
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(s.Text(row), std::string(80, ' '));
}

TEST(PickList, ListPastTheRightEdgeIsAnError) {
  Rig rig("{Enter}");
  // The width of 70 alone would put the right border in column 10 + 70 + 1 = 81, past the screen's
  // 80 columns.
  ui::PickListArgs args{.Items = {"A"}, .WinWidth = 70, .WinLeft = 10};
  try {
    Pick(rig, args);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
  }
  EXPECT_EQ(rig.Snap().Text(1), std::string(80, ' '));
}

}  // namespace
}  // namespace lv::test
