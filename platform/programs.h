// Starting other programs.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace lv {

// Finds the program file for a name: an executable file of that name in `current_dir` (names
// compared without regard to case) first, then on PATH. A name with a separator is taken as a
// path. Nothing when there is none.
std::optional<std::string> FindProgram(FileSystem& fs, const std::string& current_dir,
                                       const std::string& name);

// The command tail of a program started with these arguments: the words joined by single blanks.
std::string CommandTail(int argc, const char* const* argv);

}  // namespace lv
