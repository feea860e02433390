// The main menu: the framed list of items, the instruction and status rows, the keys that move
// and choose, and the dispatch to the activities.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "shell/lvsimu.h"

namespace lv::shell {
namespace {

// Error references of the main menu: one number per group of steps.
constexpr std::int32_t kRefResetScreen = 1300;   // the plain text screen before each display
constexpr std::int32_t kRefInstructions = 1310;  // row 1 and row 25
constexpr std::int32_t kRefSelect = 1320;        // the framed list and the keys
constexpr std::int32_t kRefChoice = 1330;        // acting on the choice: help, own entry, module
constexpr std::int32_t kRefActivity = 1340;      // 1341 .. 1346: the activity of item 1 .. 6

using namespace dos_text::box;
constexpr int kLastColumnUsed = 79;  // row 25, column 80 would scroll the screen

using dos_text::PadTo;

std::string Repeat(char ch, int count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ch);
}

// A remembered choice above this (the help key's) starts the menu on item 1 again.
constexpr int kHighestKeptChoice = 30;

// Where the framed menu stands: centred on the screen, as wide as its widest item.
struct MenuLayout {
  int top = 1;    // the row of the top border
  int left = 1;   // the column of the left border
  int width = 1;  // the widest item's length
  int count = 0;  // the items, the quit item last
  // The row of item k: below the first separator from item 7 on, the quit item below the
  // second.
  int RowOf(int k) const {
    return top + (k <= kBuiltInItemCount ? k : k < count ? k + 1 : count + 2);
  }
};

MenuLayout PlaceMenu(const std::vector<std::string>& items) {
  const int n = static_cast<int>(items.size());
  std::size_t widest = 1;
  for (const std::string& item : items) widest = std::max(widest, item.size());
  const int width = static_cast<int>(widest);
  return {.top = static_cast<int>(RoundHalfEven((20.0 - n) / 2.0)),
          .left = static_cast<int>(RoundHalfEven((78.0 - width) / 2.0)),
          .width = width,
          .count = n};
}

// The frame with every item, in the screen colours; the cursor hidden.
void DrawMenuFrame(Machine& machine, ui::Toolkit& toolkit, const MenuLayout& menu,
                   const std::vector<std::string>& items) {
  machine.ShowCursor(false);
  toolkit.SetPair(toolkit.colours().ScreenPair);
  auto line = [&](int row, char left, char fill, char right) {
    machine.MoveCursor(row, menu.left);
    machine.Write(left + Repeat(fill, menu.width + 2) + right);
  };
  const int n = menu.count;
  line(menu.top, kTopLeft, kHorizontal, kTopRight);
  for (int k = 1; k <= n; ++k) {
    if (k == kBuiltInItemCount + 1) line(menu.top + 7, kVertical, kDoubleHorizontal, kVertical);
    if (k == n) line(menu.top + n + 1, kVertical, kDoubleHorizontal, kVertical);
    machine.MoveCursor(menu.RowOf(k), menu.left);
    machine.Write(kVertical + (" " + PadTo(items[k - 1], menu.width + 1)) + kVertical);
  }
  line(menu.top + n + 3, kBottomLeft, kHorizontal, kBottomRight);
}

// Item k in `pair` (the highlight, or the screen colours to take it away); leaves the screen
// colours in force.
void DrawMenuItem(Machine& machine, ui::Toolkit& toolkit, const MenuLayout& menu,
                  const std::vector<std::string>& items, int k, const ui::ColourPair& pair) {
  machine.MoveCursor(menu.RowOf(k), menu.left + 2);
  toolkit.SetPair(pair);
  machine.Write(PadTo(items[k - 1], menu.width + 1));
  toolkit.SetPair(toolkit.colours().ScreenPair);
}

// What a key does in the menu: nothing, a move of the highlight to another item, or a choice
// that ends the menu.
struct MenuKey {
  enum class Kind { kIgnored, kMove, kChoice };
  Kind kind = Kind::kIgnored;
  int item = 0;  // the item moved to, or the choice
};

// The arrows move round the menu (Right and PgUp as Up, Left and PgDn as Down), Home and End go
// to the first and the last item. Enter chooses the highlighted item, Esc the quit item, F1 the
// help. A character key chooses the item that begins with it in either case (the last such
// item, never the quit item); one that begins no item, and any other key, is ignored.
MenuKey MenuKeyEffect(const Key& key, int choice, const std::vector<std::string>& items) {
  const int n = static_cast<int>(items.size());
  auto move_to = [n](int target) {
    if (target < 1) target = n;
    if (target > n) target = 1;
    return MenuKey{.kind = MenuKey::Kind::kMove, .item = target};
  };
  auto chosen = [](int item) { return MenuKey{.kind = MenuKey::Kind::kChoice, .item = item}; };

  if (key == keys::kEnter) return chosen(choice);
  if (key == keys::kEsc) return chosen(n);
  if (key == keys::kF1) return chosen(kHelpChoice);
  if (key == keys::kUp || key == keys::kRight || key == keys::kPgUp) return move_to(choice - 1);
  if (key == keys::kDown || key == keys::kLeft || key == keys::kPgDn) return move_to(choice + 1);
  if (key == keys::kHome) return move_to(1);
  if (key == keys::kEnd) return move_to(n);
  if (key.size() != 1) return {};  // other extended keys
  int match = 0;
  for (int k = 1; k < n; ++k)
    if (!items[k - 1].empty() &&
        dos_text::AsciiUpper(items[k - 1][0]) == dos_text::AsciiUpper(key[0]))
      match = k;
  return match != 0 ? chosen(match) : MenuKey{};
}

}  // namespace

void LvSimu::MainLoop() {
  for (;;) {
    machine.Step(kRefResetScreen, [&] { ResetScreen(); });
    ShowMainMenu();
    const int choice = MenuChoice;
    machine.Step(kRefActivity + choice, [&] { RunActivity(choice); });
  }
}

void LvSimu::RunActivity(int choice) {
  switch (choice) {
    case 1:
      generator.GenerateDataSets();
      break;
    case 2:
      confidence_interval.ConfidenceIntervalSimulation();
      break;
    case 3:
      coin_flip.CoinFlipSimulation();
      break;
    case 4:
      central_limit.CentralLimitDemonstration();
      break;
    case 5:
      listing.ListValues();
      break;
    case 6:
      EndProgram();
    default:
      break;
  }
}

void LvSimu::ShowMainMenu() {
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
      std::string status = CurrentDatabase.IsOpen()
                               ? "Database currently open is:" + CurrentDatabase.Name()
                               : "No database currently open";
      status = dos_text::FitTo(status, kLastColumnUsed);
      machine.MoveCursor(25, 1);
      machine.Write(status);
      machine.MoveCursor(25, 42);
      machine.Write("LVSIMU:Data Generation and Simulations");
    });

    // A failure here leaves no trustworthy choice: show the menu again.
    if (!machine.Step(kRefSelect, [&] { MenuSelect(); })) continue;

    const int n = MenuItemCount();
    if (MenuChoice == n) {
      machine.ClearScreen();
      machine.EndProgram(0);
    }
    if (MenuChoice == kHelpChoice) {
      machine.Step(kRefChoice, [&] { ShowHelp(); });
      continue;
    }
    if (MenuChoice > kBuiltInItemCount && MenuChoice < n) {
      const std::string& id = ModuleList[MenuChoice - kBuiltInItemCount - 1].ModuleId;
      if (id == kOwnModuleId) {
        // This program's own entry is refused.
        MenuChoice = 1;
        machine.Step(kRefChoice, [&] { machine.Beep(); });
      } else {
        SwitchModule(id);  // returns only when the user cancelled
      }
      continue;
    }
    return;
  }
}

void LvSimu::MenuSelect() {
  const ui::ColourScheme& colours = settings.Colours;
  machine.FlushKeys();
  const MenuLayout menu = PlaceMenu(MenuItems);
  DrawMenuFrame(machine, toolkit, menu, MenuItems);

  if (MenuChoice == 0 || MenuChoice > kHighestKeptChoice) MenuChoice = 1;
  DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.WindowPair);
  for (;;) {
    const MenuKey effect = MenuKeyEffect(machine.WaitKey(), MenuChoice, MenuItems);
    if (effect.kind == MenuKey::Kind::kChoice) {
      MenuChoice = static_cast<std::int16_t>(effect.item);
      return;
    }
    if (effect.kind == MenuKey::Kind::kMove) {
      DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.ScreenPair);
      MenuChoice = static_cast<std::int16_t>(effect.item);
      DrawMenuItem(machine, toolkit, menu, MenuItems, MenuChoice, colours.WindowPair);
    }
  }
}

void LvSimu::EndProgram() {
  machine.ClearScreen();
  machine.EndProgram(0);
}

}  // namespace lv::shell
