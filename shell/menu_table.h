// The main menu's lines: the six built-in items, one line per entry of the module list, and the
// quit line last. Each line says what choosing it runs and under which step reference.
//
// On the screen the built-in items stand first, a separator below them, then the module lines,
// a second separator, and the quit line; both separators are drawn also when the module list is
// empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv::shell {

// The activities of the built-in items.
enum class Activity {
  kGenerateDataSets,
  kConfidenceIntervalSimulation,
  kCoinFlipSimulation,
  kCentralLimitDemonstration,
  kListValues,
  kEndProgram,
};

struct BuiltInItem {
  std::string_view Text;
  std::int32_t Reference;  // the step the activity runs under
  Activity Runs;
};

inline constexpr std::array kBuiltInItems = {
    BuiltInItem{"A) Generate Data Sets", 1341, Activity::kGenerateDataSets},
    BuiltInItem{"B) 95% Confidence Interval Simulation", 1342,
                Activity::kConfidenceIntervalSimulation},
    BuiltInItem{"C) Flip a Coin Simulation", 1343, Activity::kCoinFlipSimulation},
    BuiltInItem{"D) Demonstrate Central Limit Theorem", 1344, Activity::kCentralLimitDemonstration},
    BuiltInItem{"E) List values from a database to the screen", 1345, Activity::kListValues},
    BuiltInItem{"F) End Program, return to DOS", 1346, Activity::kEndProgram},
};
inline constexpr int kBuiltInItemCount = static_cast<int>(kBuiltInItems.size());

inline constexpr std::string_view kQuitItemText = "Esc) QUIT:End the program";

// One line of the menu as built at start-up.
struct MenuEntry {
  enum class Kind {
    kActivity,      // a built-in item: Runs, under Reference
    kModuleSwitch,  // a module of the list: switch to ModuleId
    kOwnModule,     // this program's own entry in the list: refused with a beep
    kQuit,          // the last line: the end of the program
  };
  std::string Text;
  Kind kind = Kind::kActivity;
  Activity Runs = Activity::kEndProgram;
  std::int32_t Reference = 0;
  std::string ModuleId;
};

// What the user chose in the menu: a line (from 1), or the help key.
struct MenuSelection {
  enum class Kind { kItem, kHelp };
  Kind kind = Kind::kItem;
  int item = 0;
};

}  // namespace lv::shell
