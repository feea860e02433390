// The programs of the package that are linked into one executable (the browser page): LVSIMU,
// LVDEMO and the help viewer OVHELP, as a program table.
#pragma once

#include <string>
#include <vector>

#include "platform/program_table.h"

namespace lv::web {

// The viewer looks for its help file in the running program's current folder, then in each of
// `help_folders`.
ProgramTable PackagePrograms(std::vector<std::string> help_folders);

}  // namespace lv::web
