/*
 * Maps each program name to a callable that takes the machine and command tail, so a host can
 * start programs by name.
 */
#include "web/package_programs.h"

#include "demo/lvdemo.h"
#include "help/viewer.h"
#include "shell/lvsimu.h"

namespace lv::web {

ProgramTable PackagePrograms(std::vector<std::string> help_folders) {
  return ProgramTable({
      {"LVSIMU",
       [](Machine& machine, const std::string& /*tail*/) {
         shell::LvSimu app(machine);
         app.StartUp();
       }},
      {"LVDEMO", [](Machine& machine, const std::string& tail) { demo::RunLvDemo(machine, tail); }},
      {"OVHELP",
       [folders = std::move(help_folders)](Machine& machine, const std::string& tail) {
         // Built afresh on each run because the current folder belongs to the machine; the
         // captured folders are owned by the closure and outlive this call.
         std::vector<std::string> look_in{machine.current_dir()};
         look_in.insert(look_in.end(), folders.begin(), folders.end());
         machine.EndProgram(help::RunHelpViewer(machine, tail, look_in));
       }},
  });
}

}  // namespace lv::web
