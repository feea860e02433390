// Starting other programs.
#pragma once

#include <functional>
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

// Runs a command line through /bin/sh -c and waits for it, as system() does: meanwhile the
// command takes the interrupt and quit keys. in_fd and out_fd become its standard input and
// output (-1 keeps this process's own). Returns its exit status, 128 + the signal number when a
// signal ended it; error 5 when the shell cannot be started.
int RunShellCommand(const std::string& line, int in_fd = -1, int out_fd = -1);

// Runs a program until it ends: returns the status of its ProgramExit, or 1 with `error` set to
// a one-line message when anything else escaped it (a fatal or an unhandled run-time error).
int RunToExit(const std::function<void()>& program, std::string& error);

}  // namespace lv
