// The package in a browser page: LVSIMU, LVDEMO and the help viewer linked into one program,
// on the web device, with the program's folder kept in the browser. When the running program
// ends the page offers to start LVSIMU again.
//
// Arguments (the page passes them from its address, for tests): --ticks N, the timer tick count
// at start, which seeds the random numbers; --date YYYY-MM-DD, the machine's date.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/frontends/web/web_device.h"
#include "platform/hosts/posix/posix_files.h"
#include "platform/hosts/web/browser_disk.h"
#include "platform/hosts/web/browser_pictures.h"
#include "platform/machine.h"
#include "platform/program_table.h"
#include "web/package_programs.h"

namespace {

// The program's folder, kept in the browser: the settings files, the databases, pass.zed.
const std::string kProgramFolder = "/lumavero";
// What the page brings along (read-only): the default settings files and the help file.
const std::string kDefaultsFolder = "/defaults";
const std::vector<std::string> kSettingsFiles = {"lvcfg.ini", "LVMENU.INI"};
// The console fonts, embedded.
const std::string kFontFolder = "/fonts";

lv::WebDevice* shown_device = nullptr;
std::shared_ptr<lv::web::KeptFolderFiles> kept_files;

std::optional<std::tm> DateOf(const std::string& text) {
  int year = 0, month = 0, day = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return std::nullopt;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 12;
  return date;
}

lv::WebOptions OptionsOf(int argc, char** argv) {
  lv::WebOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--ticks") {
      char* end = nullptr;
      const long ticks = std::strtol(value.c_str(), &end, 10);
      if (!value.empty() && *end == '\0' && ticks >= 0 && ticks <= 65535)
        options.start_ticks = static_cast<std::uint16_t>(ticks);
    } else if (name == "--date") {
      options.date = DateOf(value);
    }
  }
  return options;
}

// The screen after the program ended: what happened, and the key that starts LVSIMU again.
void ShowEnded(lv::Machine& machine, int status, const std::string& error) {
  machine.SetScreenMode(0);
  machine.SetColours(7, 0);
  machine.ClearScreen();
  machine.MoveCursor(1, 1);
  if (!error.empty()) {
    std::string line = "The program stopped: " + error;
    if (line.size() > 80) line.resize(80);
    machine.WriteLine(line);
  } else {
    machine.WriteLine("The program has ended" +
                      (status != 0 ? " (status " + std::to_string(status) + ")." : "."));
  }
  machine.WriteLine();
  machine.Write("Press any key to start LVSIMU again.");
  machine.WaitKey();
}

// Where the settings send the databases outside the folder the browser keeps, the program is
// not started: its databases would be lost. The screen says so until the settings are changed
// (the page's panel edits them and restarts).
void RefuseDataPath(lv::Machine& machine, const std::string& data_path) {
  machine.SetScreenMode(0);
  machine.SetColours(7, 0);
  machine.ClearScreen();
  machine.MoveCursor(1, 1);
  std::string shown = "\"" + data_path + "\"";
  if (shown.size() > 60) shown = shown.substr(0, 56) + "...\"";
  machine.WriteLine("The data path of lvcfg.ini (its first line) is " + shown + ":");
  machine.WriteLine("it leads outside the program's folder, and this browser keeps only that");
  machine.WriteLine("folder: databases written there would be lost.");
  machine.WriteLine();
  machine.WriteLine("Change the first line of lvcfg.ini in the Settings beside the screen to a");
  machine.WriteLine("folder inside it (such as DATA\\) or leave it empty, then Save and restart.");
  machine.WriteLine();
  machine.Write("Press any key to read lvcfg.ini again.");
  machine.WaitKey();
}

}  // namespace

// For the page's file panel: the folder where the program looks for databases (a host path).
extern "C" EMSCRIPTEN_KEEPALIVE const char* lv_web_database_folder() {
  static std::string folder;
  folder = kept_files ? lv::web::DatabaseFolder(*kept_files, kProgramFolder) : kProgramFolder;
  return folder.c_str();
}

// For the page's file panel: the host path the program takes for a plain file name in a folder
// (an existing entry of that name in any case, else the name as given); "" for a name the
// program refuses.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lv_web_host_path(const char* folder, const char* name) {
  static std::string path;
  try {
    path = kept_files ? lv::HostPath(*kept_files, folder, name) : std::string();
  } catch (const lv::RuntimeError&) {
    path.clear();
  }
  return path.c_str();
}

// The screen the page shows, as a snapshot's JSON: for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lv_web_screen_json() {
  static const std::string kNone;
  return shown_device != nullptr ? shown_device->ShownJson().c_str() : kNone.c_str();
}

int main(int argc, char** argv) {
  try {
    const bool kept = lv::web::MountBrowserDisk(kProgramFolder);
    auto files = std::make_shared<lv::web::KeptFolderFiles>(kProgramFolder);
    kept_files = files;
    lv::web::CopyMissingFiles(*files, kDefaultsFolder, kProgramFolder, kSettingsFiles);
    lv::web::BrowserDiskReady(kept);

    lv::WebDevice device(OptionsOf(argc, argv));
    shown_device = &device;
    const lv::ProgramTable table = lv::web::PackagePrograms({kDefaultsFolder});
    // Every machine's screen pictures go to the folder, and so to the store.
    const auto pictures = std::make_shared<lv::web::BrowserPictureWriter>(kFontFolder);
    const auto prepare = [pictures](lv::Machine& machine) { machine.SetPictureWriter(pictures); };
    lv::TableHost host(device, files, table, {.current_dir = kProgramFolder}, prepare);
    for (;;) {
      if (const std::optional<std::string> outside =
              lv::web::DataPathOutside(*files, kProgramFolder)) {
        lv::Machine machine(device, host, {.current_dir = kProgramFolder});
        prepare(machine);
        try {
          RefuseDataPath(machine, *outside);
        } catch (const lv::ProgramExit&) {
        }
        continue;
      }
      std::string error;
      const int status = host.Run("LVSIMU", "", error);
      lv::Machine machine(device, host, {.current_dir = kProgramFolder});
      prepare(machine);
      try {
        ShowEnded(machine, status, error);
      } catch (const lv::ProgramExit&) {
        // Ctrl+C on the closing screen: start again all the same.
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "lumavero: %s\n", failure.what());
    return 1;
  }
}
