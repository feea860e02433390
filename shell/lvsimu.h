// LVSIMU, the "Data Generation and Simulations" module: start-up, settings, the main menu and
// its dispatch, module switching, the help key and the general error report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/generation.h"
#include "db/listing.h"
#include "db/open_database.h"
#include "platform/machine.h"
#include "shell/menu_table.h"
#include "sim/central_limit.h"
#include "sim/coin_flip.h"
#include "sim/confidence_interval.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace lv::shell {

inline const std::string kOwnModuleId = "LVSIMU";
inline constexpr int kMaxModules = 10;

struct ModuleEntry {
  std::string ModuleId;    // the program name of the module
  std::string ModuleText;  // its description in the menu
};

struct LvSimuOptions {
  // The folder of the installed sample lvcfg.ini and LVMENU.INI, read in their place when the
  // current folder holds neither of the two files; "" reads only the current folder. It is only
  // ever read: an absolute host path, or one relative to the current folder.
  std::string share_dir;
};

// The seed that the timer ticks give: t = b0 + 128 * b1 in 16-bit arithmetic, and the number
// read from characters 4 and 5 of its number text (0..99).
int SeedFromTicks(std::uint16_t ticks);

class LvSimu {
 public:
  explicit LvSimu(Machine& machine, LvSimuOptions options = {});
  // The toolkit's help key and the installed error handler call back into this object, and its
  // activities refer to its members: it stays where it was built.
  LvSimu(const LvSimu&) = delete;
  LvSimu& operator=(const LvSimu&) = delete;

  // Runs the program; ends only by throwing ProgramExit.
  [[noreturn]] void StartUp();

  // Start-up and settings.
  void SeedRandom();
  void LoadSettings();
  void BuildMenu();

  // Main menu and dispatch.
  [[noreturn]] void MainLoop();
  // Shows the menu until the user chooses a built-in item, and returns its line. The help key,
  // the module lines and the quit line are acted on here.
  const MenuEntry& ShowMainMenu();
  // One round of the framed list and its keys, from the remembered item.
  MenuSelection MenuSelect();
  void ResetScreen() { toolkit.ResetScreen(); }
  [[noreturn]] void EndProgram();

  // Module switching. Returns only when the user cancels the retry.
  void SwitchModule(const std::string& M);

  // Help key and error report.
  void ShowHelp();
  void ErrorReport(const RuntimeError& error);

  // Member order is construction order: the toolkit holds the machine and the settings, every
  // activity holds the toolkit and the settings (and the generator and the listing the current
  // database), so each is declared after what it refers to. The machine is the caller's and
  // outlives the program object.
  Machine& machine;
  ui::Settings settings;
  std::vector<ModuleEntry> ModuleList;
  std::vector<MenuEntry> MenuItems;  // 1-based in the menu: MenuItems[k - 1] is item k
  ui::Toolkit toolkit;
  // The one state the activities share: the menu's status line and a module switch read it.
  db::CurrentDatabaseState CurrentDatabase;
  db::DataSetGenerator generator;
  sim::ConfidenceIntervalDemo confidence_interval;
  sim::CoinFlipDemo coin_flip;
  sim::CentralLimitDemo central_limit;
  db::DatabaseListing listing;

 private:
  LvSimuOptions options_;
  // The item the menu highlights when it opens: the one chosen last, or 0 for the first. It
  // outlives a round of the menu, so an activity's end brings the user back to its own line.
  std::int16_t MenuChoice = 0;
  // Returns false when the user cancelled (no program started).
  bool SwapDiskPrompt(const std::string& M);
  void RunActivity(Activity activity);
};

}  // namespace lv::shell
