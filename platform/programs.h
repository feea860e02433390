// Finding a program file, the command tail of a started program, and running a program to its
// exit status: the host-independent part of starting programs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace lv {

// Finds the program file for a name: an executable file of that name in `current_dir` first,
// then in the folders of `search_path` in order, names compared without regard to case (within
// one folder the exact name wins). A name with a separator is taken as a path, its case exact.
// Nothing when there is none.
std::optional<std::string> FindProgram(FileSystem& fs, const std::string& current_dir,
                                       const std::string& name,
                                       const std::vector<std::string>& search_path);

// The folders of a PATH-style list ("a:b:c"). Empty elements are left out: they would mean the
// host's working folder, which is not the program's.
std::vector<std::string> SplitSearchPath(std::string_view path_variable);

// The command tail of a program started with these arguments: the words joined by single blanks.
std::string CommandTail(int argc, const char* const* argv);

// The text on one line: its line ends as blanks (for a message on standard error).
std::string OneLine(std::string text);

// Runs a program until it ends: returns the status of its ProgramExit, or 1 with `error` set to
// a one-line message when anything else escaped it (a fatal or an unhandled run-time error).
int RunToExit(const std::function<void()>& program, std::string& error);

}  // namespace lv
