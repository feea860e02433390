// Start-up: the seed, the title screen, the settings file lvcfg.ini and the module list
// LVMENU.INI, and the menu table.
#include <algorithm>
#include <optional>
#include <utility>

#include "platform/dos_text.h"
#include "platform/numbers.h"
#include "shell/lvsimu.h"

namespace lv::shell {
namespace {

constexpr int kSettingsChannel = 1;
const std::string kSettingsFile = "lvcfg.ini";
const std::string kModuleListFile = "LVMENU.INI";

// Error references of start-up: one number per group of steps.
constexpr std::int32_t kRefTitlePause = 1200;  // the title screen's pause and the key flush
constexpr std::int32_t kRefBuildMenu = 1210;   // building the menu table
// Reading the two files: a failure there has a fallback of its own and is never reported.
constexpr std::int32_t kRefSettingsFile = 1220;
constexpr std::int32_t kRefModuleList = 1230;

const std::string kTitle = "LUMAVERO 2.10";
const std::string kModuleTitle = "Data Generation and Simulations";
const std::string kNoticeLine1 = "Random data sets and graphic demonstrations for teaching";
const std::string kNoticeLine2 = "Written for the classroom: free to use and to share";

constexpr std::size_t kWidestMenuItem = 76;

bool Displayable(const ui::ColourPair& pair) {
  return pair.foreground >= 0 && pair.foreground <= 15 && pair.background >= 0 &&
         pair.background <= 7;
}

// Whether the current folder holds a file of that name (in any case). Only a file that is not
// there counts as missing: one that is there but cannot be read is still the user's, and it
// fails as it always does.
bool InCurrentFolder(Machine& machine, const std::string& name) {
  return machine.StatusOf(name).kind != FileStatus::Kind::kMissing;
}

struct SettingsFiles {
  std::string settings = kSettingsFile;
  std::string module_list = kModuleListFile;
};

// The names the two files are read under. A current folder with neither of them (a fresh home
// folder) gets the installed samples, read where they are. The data path they give is still
// taken from the current folder, so nothing is ever written into the share folder.
SettingsFiles ChooseSettingsFiles(Machine& machine, const std::string& share_dir) {
  if (share_dir.empty() || InCurrentFolder(machine, kSettingsFile) ||
      InCurrentFolder(machine, kModuleListFile))
    return {};
  return {JoinHostPath(share_dir, kSettingsFile), JoinHostPath(share_dir, kModuleListFile)};
}

}  // namespace

int SeedFromTicks(std::uint16_t ticks) {
  const int b0 = ticks & 0xFF;
  const int b1 = (ticks >> 8) & 0xFF;
  // 16-bit arithmetic without an overflow check: sums from 32768 up wrap around.
  const auto t = static_cast<std::int16_t>(static_cast<std::uint16_t>(b0 + 128 * b1));
  const std::string text = NumberText(static_cast<long long>(t));
  if (text.size() < 4) return 0;
  return static_cast<int>(ReadNumber(text.substr(3, 2)));
}

LvSimu::LvSimu(Machine& m, LvSimuOptions options)
    : machine(m),
      toolkit(m, settings),
      generator(m, toolkit, settings, CurrentDatabase),
      confidence_interval(m, toolkit, settings),
      coin_flip(m, toolkit, settings),
      central_limit(m, toolkit, settings),
      listing(m, toolkit, settings, CurrentDatabase),
      options_(std::move(options)) {
  toolkit.SetHelp([this] { ShowHelp(); });
}

void LvSimu::StartUp() {
  SeedRandom();
  LoadSettings();
  settings.Colours.MarkedPair = settings.Colours.WindowPair;
  settings.Colours.BarPair = settings.Colours.ScreenPair;
  MainLoop();
}

void LvSimu::SeedRandom() {
  machine.Seed(static_cast<std::uint64_t>(SeedFromTicks(machine.TimerTicks())));
}

void LvSimu::LoadSettings() {
  machine.ClearScreen();
  machine.SetColours(15, 0);
  auto title_line = [&](int row, int column, const std::string& text) {
    machine.MoveCursor(row, column);
    machine.WriteLine(text);
  };
  title_line(12, 34, kTitle);
  title_line(14, dos_text::CentredColumn(kModuleTitle.size()), kModuleTitle);
  title_line(16, dos_text::CentredColumn(kNoticeLine1.size()), kNoticeLine1);
  title_line(18, dos_text::CentredColumn(kNoticeLine2.size()), kNoticeLine2);

  settings.ScreenMode = 0;
  settings.DataPath.clear();
  const SettingsFiles files = ChooseSettingsFiles(machine, options_.share_dir);
  ui::ColourScheme& colours = settings.Colours;

  // The settings file. Any failure stops the reading: the colours fall back as a whole, the
  // path and mode keep what was read.
  const std::optional<RuntimeError> settings_error = machine.Attempt(kRefSettingsFile, [&] {
    machine.CloseAll();
    machine.OpenTextRead(kSettingsChannel, files.settings);
    settings.DataPath = machine.ReadLineFrom(kSettingsChannel);
    // The label and path are centred together; a path too long for that is a failure.
    const double column = 29.0 - static_cast<double>(settings.DataPath.size()) / 2.0;
    machine.MoveCursor(20, static_cast<int>(RoundHalfEven(column)));
    machine.Write("Default file path is :");
    machine.SetColours(7, 0);
    machine.WriteLine(settings.DataPath);
    auto whole_number = [&] { return ToInt16(machine.ReadItemNumber(kSettingsChannel)); };
    settings.ScreenMode = whole_number();
    colours.ScreenPair.foreground = whole_number();
    colours.ScreenPair.background = whole_number();
    colours.WindowPair.foreground = whole_number();
    colours.WindowPair.background = whole_number();
    // Colours the screen cannot show would fail every screen, the error report's own included:
    // they count as a settings file that cannot supply its colours.
    if (!Displayable(colours.ScreenPair) || !Displayable(colours.WindowPair))
      throw RuntimeError(kIllegalFunctionCall, "lvcfg.ini names colours that cannot be shown");
  });
  if (settings_error) {
    colours.ScreenPair = ui::ColourPair{7, 0};
    colours.WindowPair = ui::ColourPair{0, 7};
  }
  if (settings.ScreenMode <= 0) settings.ScreenMode = 2;

  // The module list: two items per entry, at most ten entries.
  ModuleList.clear();
  const std::optional<RuntimeError> module_list_error = machine.Attempt(kRefModuleList, [&] {
    machine.CloseAll();
    machine.OpenTextRead(kSettingsChannel, files.module_list);
    while (!machine.AtEnd(kSettingsChannel)) {
      ModuleEntry& entry = ModuleList.emplace_back();
      entry.ModuleId = machine.ReadItemText(kSettingsChannel);
      entry.ModuleText = machine.ReadItemText(kSettingsChannel);
      if (ModuleList.size() == kMaxModules) break;
    }
    if (ModuleList.empty()) {
      machine.Write("WARNING:The file LVMENU.INI is missing or bad..." + ui::kPressEnterText);
      machine.ReadLine();
    }
  });
  if (module_list_error) {
    machine.WriteLine("The file LVMENU.INI is missing or bad..." + ui::kPressEnterText);
    machine.ReadLine();
  }

  // From here on every unexpected run-time error is reported and the program goes on.
  machine.handlers().Push([this](const RuntimeError& error) { ErrorReport(error); });

  machine.Step(kRefTitlePause, [&] {
    machine.PlayTune("MFp1p8");
    machine.FlushKeys();
  });
  machine.Step(kRefBuildMenu, [&] { BuildMenu(); });
}

void LvSimu::BuildMenu() {
  MenuItems.clear();
  for (const BuiltInItem& built_in : kBuiltInItems) {
    MenuItems.push_back({.Text = std::string(built_in.Text),
                         .kind = MenuEntry::Kind::kActivity,
                         .Runs = built_in.Runs,
                         .Reference = built_in.Reference,
                         .ModuleId = ""});
  }
  for (std::size_t k = 1; k <= ModuleList.size(); ++k) {
    const ModuleEntry& entry = ModuleList[k - 1];
    std::string number = Digits(static_cast<long long>(k)) + ") ";
    const bool own = entry.ModuleId == kOwnModuleId;
    std::string item = own ? number + ">>>" + entry.ModuleText + "<<<" : number + entry.ModuleText;
    // The framed list has room for 76 characters between its borders.
    if (item.size() > kWidestMenuItem) item.resize(kWidestMenuItem);
    MenuItems.push_back({.Text = std::move(item),
                         .kind = own ? MenuEntry::Kind::kOwnModule : MenuEntry::Kind::kModuleSwitch,
                         .ModuleId = entry.ModuleId});
  }
  MenuItems.push_back(
      {.Text = std::string(kQuitItemText), .kind = MenuEntry::Kind::kQuit, .ModuleId = ""});
}

}  // namespace lv::shell
