// The main menu: the framed list of items, the instruction and status rows, the keys that move
// and choose, and the dispatch to what the chosen line runs.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "shell/lvsimu.h"

namespace lv::shell {
namespace {

// Error references of the main menu: one number per group of steps. The activities run under
// the references of their lines in the menu table.
constexpr std::int32_t kRefResetScreen = 1300;   // the plain text screen before each display
constexpr std::int32_t kRefInstructions = 1310;  // row 1 and row 25
constexpr std::int32_t kRefSelect = 1320;        // the framed list and the keys
constexpr std::int32_t kRefChoice = 1330;        // acting on the choice: help, own entry, module

using namespace dos_text::box;
using dos_text::PadTo;
constexpr int kLastColumnUsed = 79;  // row 25, column 80 would scroll the screen

std::string Repeat(char ch, int count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ch);
}

// Where the framed menu stands: centred on the screen, as wide as its widest item.
struct MenuLayout {
  int top = 1;    // the row of the top border
  int left = 1;   // the column of the left border
  int width = 1;  // the widest item's length
  int count = 0;  // the items, the quit item last

  // The two separators: below the built-in items, and above the quit item.
  int FirstSeparatorRow() const { return top + kBuiltInItemCount + 1; }
  int SecondSeparatorRow() const { return top + count + 1; }
  // The row of item k, below the separators above it.
  int RowOf(int k) const {
    const int separators_above = (k > kBuiltInItemCount ? 1 : 0) + (k == count ? 1 : 0);
    return top + k + separators_above;
  }
  int BottomRow() const { return top + count + 3; }
};

MenuLayout PlaceMenu(const std::vector<MenuEntry>& items) {
  const int n = static_cast<int>(items.size());
  std::size_t widest = 1;
  for (const MenuEntry& item : items) widest = std::max(widest, item.Text.size());
  const int width = static_cast<int>(widest);
  return {.top = static_cast<int>(RoundHalfEven((20.0 - n) / 2.0)),
          .left = static_cast<int>(RoundHalfEven((78.0 - width) / 2.0)),
          .width = width,
          .count = n};
}

// The frame with every item, in the screen colours; the cursor hidden.
void DrawMenuFrame(Machine& machine, ui::Toolkit& toolkit, const MenuLayout& menu,
                   const std::vector<MenuEntry>& items) {
  machine.ShowCursor(false);
  toolkit.SetPair(toolkit.colours().ScreenPair);
  auto line = [&](int row, char left, char fill, char right) {
    machine.MoveCursor(row, menu.left);
    machine.Write(left + Repeat(fill, menu.width + 2) + right);
  };
  line(menu.top, kTopLeft, kHorizontal, kTopRight);
  line(menu.FirstSeparatorRow(), kVertical, kDoubleHorizontal, kVertical);
  line(menu.SecondSeparatorRow(), kVertical, kDoubleHorizontal, kVertical);
  for (int k = 1; k <= menu.count; ++k) {
    machine.MoveCursor(menu.RowOf(k), menu.left);
    machine.Write(kVertical + (" " + PadTo(items[k - 1].Text, menu.width + 1)) + kVertical);
  }
  line(menu.BottomRow(), kBottomLeft, kHorizontal, kBottomRight);
}

// Item k in `pair` (the highlight, or the screen colours to take it away); leaves the screen
// colours in force.
void DrawMenuItem(Machine& machine, ui::Toolkit& toolkit, const MenuLayout& menu,
                  const std::vector<MenuEntry>& items, int k, const ui::ColourPair& pair) {
  machine.MoveCursor(menu.RowOf(k), menu.left + 2);
  toolkit.SetPair(pair);
  machine.Write(PadTo(items[k - 1].Text, menu.width + 1));
  toolkit.SetPair(toolkit.colours().ScreenPair);
}

// What a key does in the menu: nothing, a move of the highlight to another item, or a choice
// that ends the menu.
struct MenuKey {
  enum class Kind { kIgnored, kMove, kChoice };
  Kind kind = Kind::kIgnored;
  MenuSelection selection;  // the item moved to, or what was chosen
};

// The arrows move round the menu (Right and PgUp as Up, Left and PgDn as Down), Home and End go
// to the first and the last item. Enter chooses the highlighted item, Esc the quit item, F1 the
// help. A character key chooses the item that begins with it in either case (the last such
// item, never the quit item); one that begins no item, and any other key, is ignored.
MenuKey MenuKeyEffect(const Key& key, int choice, const std::vector<MenuEntry>& items) {
  const int n = static_cast<int>(items.size());
  auto move_to = [n](int target) {
    if (target < 1) target = n;
    if (target > n) target = 1;
    return MenuKey{.kind = MenuKey::Kind::kMove, .selection = {.item = target}};
  };
  auto chosen = [](int item) {
    return MenuKey{.kind = MenuKey::Kind::kChoice, .selection = {.item = item}};
  };

  if (key == keys::kEnter) return chosen(choice);
  if (key == keys::kEsc) return chosen(n);
  if (key == keys::kF1)
    return MenuKey{.kind = MenuKey::Kind::kChoice,
                   .selection = {.kind = MenuSelection::Kind::kHelp}};
  if (key == keys::kUp || key == keys::kRight || key == keys::kPgUp) return move_to(choice - 1);
  if (key == keys::kDown || key == keys::kLeft || key == keys::kPgDn) return move_to(choice + 1);
  if (key == keys::kHome) return move_to(1);
  if (key == keys::kEnd) return move_to(n);
  if (key.size() != 1) return {};  // other extended keys
  int match = 0;
  for (int k = 1; k < n; ++k) {
    const std::string& text = items[k - 1].Text;
    if (!text.empty() && dos_text::AsciiUpper(text[0]) == dos_text::AsciiUpper(key[0])) match = k;
  }
  return match != 0 ? chosen(match) : MenuKey{};
}

// Row 25: the open database, or that there is none, over 79 columns.
std::string StatusLine(const db::CurrentDatabaseState& database) {
  return dos_text::FitTo(database.IsOpen() ? "Database currently open is:" + database.Name()
                                           : "No database currently open",
                         kLastColumnUsed);
}

}  // namespace

void LvSimu::MainLoop() {
  for (;;) {
    machine.Step(kRefResetScreen, [&] { ResetScreen(); });
    const MenuEntry& entry = ShowMainMenu();
    machine.Step(entry.Reference, [&] { RunActivity(entry.Runs); });
  }
}

void LvSimu::RunActivity(Activity activity) {
  switch (activity) {
    case Activity::kGenerateDataSets:
      generator.GenerateDataSets();
      break;
    case Activity::kConfidenceIntervalSimulation:
      confidence_interval.ConfidenceIntervalSimulation();
      break;
    case Activity::kCoinFlipSimulation:
      coin_flip.CoinFlipSimulation();
      break;
    case Activity::kCentralLimitDemonstration:
      central_limit.CentralLimitDemonstration();
      break;
    case Activity::kListValues:
      listing.ListValues();
      break;
    case Activity::kEndProgram:
      EndProgram();
  }
}

const MenuEntry& LvSimu::ShowMainMenu() {
  const ui::ColourScheme& colours = settings.Colours;
  for (;;) {
    machine.Step(kRefInstructions, [&] {
      ResetScreen();
      toolkit.SetPair(colours.WindowPair);
      machine.MoveCursor(1, 1);
      machine.Write(
          PadTo("Choose menu option with arrow keys, " + ui::kPressEnterText + " to select . . .",
                72) +
          "Help:F1");
      machine.SetTitle(CurrentDatabase.IsOpen() ? CurrentDatabase.Name() : "");
      machine.MoveCursor(25, 1);
      machine.Write(StatusLine(CurrentDatabase));
      machine.MoveCursor(25, 42);
      machine.Write("LVSIMU:Data Generation and Simulations");
    });

    // A failure here leaves no trustworthy choice: show the menu again.
    std::optional<MenuSelection> selection;
    if (!machine.Step(kRefSelect, [&] { selection = MenuSelect(); })) continue;

    if (selection->kind == MenuSelection::Kind::kHelp) {
      machine.Step(kRefChoice, [&] { ShowHelp(); });
      continue;
    }
    const MenuEntry& entry = MenuItems[static_cast<std::size_t>(selection->item - 1)];
    switch (entry.kind) {
      case MenuEntry::Kind::kActivity:
        return entry;
      case MenuEntry::Kind::kQuit:
        machine.ClearScreen();
        machine.EndProgram(0);
      case MenuEntry::Kind::kOwnModule:
        // This program's own entry is refused.
        MenuChoice = 1;
        machine.Step(kRefChoice, [&] { machine.Beep(); });
        break;
      case MenuEntry::Kind::kModuleSwitch:
        SwitchModule(entry.ModuleId);  // returns only when the user cancelled
        break;
    }
  }
}

MenuSelection LvSimu::MenuSelect() {
  const ui::ColourScheme& colours = settings.Colours;
  machine.FlushKeys();
  const MenuLayout menu = PlaceMenu(MenuItems);
  DrawMenuFrame(machine, toolkit, menu, MenuItems);

  if (MenuChoice == 0) MenuChoice = 1;
  DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.WindowPair);
  for (;;) {
    const MenuKey effect = MenuKeyEffect(machine.WaitKey(), MenuChoice, MenuItems);
    if (effect.kind == MenuKey::Kind::kChoice) {
      // The help key leaves no item remembered: the menu opens on the first one again.
      MenuChoice = static_cast<std::int16_t>(
          effect.selection.kind == MenuSelection::Kind::kHelp ? 0 : effect.selection.item);
      return effect.selection;
    }
    if (effect.kind == MenuKey::Kind::kMove) {
      DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.ScreenPair);
      MenuChoice = static_cast<std::int16_t>(effect.selection.item);
      DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.WindowPair);
    }
  }
}

void LvSimu::EndProgram() {
  machine.ClearScreen();
  machine.EndProgram(0);
}

}  // namespace lv::shell
