// The main menu: the framed list of items, the instruction and status rows, the keys that move
// and choose, and the dispatch to the activities.
#include <algorithm>
#include <cctype>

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

constexpr std::uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217;
constexpr std::uint8_t kHorizontal = 196, kVertical = 179, kDoubleHorizontal = 205;
constexpr int kLastColumnUsed = 79;  // row 25, column 80 would scroll the screen

std::string Repeat(std::uint8_t ch, int count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(ch));
}

std::string PadTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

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
      databases.GenerateDataSets();
      break;
    case 2:
      simulations.ConfidenceIntervalSimulation();
      break;
    case 3:
      simulations.CoinFlipSimulation();
      break;
    case 4:
      simulations.CentralLimitDemonstration();
      break;
    case 5:
      databases.ListValues();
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
      const db::CurrentDatabaseState& current = databases.CurrentDatabase;
      std::string status = current.IsOpen == 1 ? "Database currently open is:" + current.Name
                                               : "No database currently open";
      status = PadTo(status, kLastColumnUsed);
      status.resize(kLastColumnUsed);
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
  const int n = MenuItemCount();
  machine.FlushKeys();

  const int top = static_cast<int>(RoundHalfEven((20.0 - n) / 2.0));
  std::size_t widest = 1;
  for (const std::string& item : MenuItems) widest = std::max(widest, item.size());
  const int W = static_cast<int>(widest);
  const int L = static_cast<int>(RoundHalfEven((78.0 - W) / 2.0));
  // Row offset of item k within the frame: below the first separator from item 7 on, and the
  // quit item below the second.
  auto row_of = [&](int k) { return top + (k <= kBuiltInItemCount ? k : k < n ? k + 1 : n + 2); };

  machine.ShowCursor(false);
  toolkit.SetPair(colours.ScreenPair);
  auto line = [&](int row, std::uint8_t left, std::uint8_t fill, std::uint8_t right) {
    machine.MoveCursor(row, L);
    machine.Write(std::string(1, static_cast<char>(left)) + Repeat(fill, W + 2) +
                  std::string(1, static_cast<char>(right)));
  };
  line(top, kTopLeft, kHorizontal, kTopRight);
  for (int k = 1; k <= n; ++k) {
    if (k == kBuiltInItemCount + 1) line(top + 7, kVertical, kDoubleHorizontal, kVertical);
    if (k == n) line(top + n + 1, kVertical, kDoubleHorizontal, kVertical);
    machine.MoveCursor(row_of(k), L);
    machine.Write(std::string(1, static_cast<char>(kVertical)) + " " +
                  PadTo(MenuItems[k - 1], W + 1) + std::string(1, static_cast<char>(kVertical)));
  }
  line(top + n + 3, kBottomLeft, kHorizontal, kBottomRight);

  if (MenuChoice == 0 || MenuChoice > 30) MenuChoice = 1;
  auto draw_item = [&](int k, const ui::ColourPair& pair) {
    machine.MoveCursor(row_of(k), L + 2);
    toolkit.SetPair(pair);
    machine.Write(PadTo(MenuItems[k - 1], W + 1));
    toolkit.SetPair(colours.ScreenPair);
  };
  draw_item(MenuChoice, colours.WindowPair);

  for (;;) {
    const Key key = machine.WaitKey();
    int target = 0;
    if (key == keys::kEnter) return;
    if (key == keys::kEsc) {
      MenuChoice = static_cast<std::int16_t>(n);
      return;
    }
    if (key == keys::kF1) {
      MenuChoice = kHelpChoice;
      return;
    }
    if (key == keys::kUp || key == keys::kRight || key == keys::kPgUp) {
      target = MenuChoice - 1;
    } else if (key == keys::kDown || key == keys::kLeft || key == keys::kPgDn) {
      target = MenuChoice + 1;
    } else if (key == keys::kHome) {
      target = 1;
    } else if (key == keys::kEnd) {
      target = n;
    } else if (key.size() == 1) {
      // Shortcut: the first character of each item but the quit item; the last match wins.
      int match = 0;
      for (int k = 1; k < n; ++k)
        if (!MenuItems[k - 1].empty() && Upper(MenuItems[k - 1][0]) == Upper(key[0])) match = k;
      if (match != 0) {
        MenuChoice = static_cast<std::int16_t>(match);
        return;
      }
      continue;
    } else {
      continue;  // other extended keys are ignored
    }
    if (target < 1) target = n;
    if (target > n) target = 1;
    draw_item(MenuChoice, colours.ScreenPair);
    MenuChoice = static_cast<std::int16_t>(target);
    draw_item(MenuChoice, colours.WindowPair);
  }
}

void LvSimu::EndProgram() {
  machine.ClearScreen();
  machine.EndProgram(0);
}

}  // namespace lv::shell
