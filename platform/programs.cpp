#include "platform/programs.h"

#include <exception>

#include "platform/errors.h"

namespace lv {
namespace {

// The entries of a folder; none when it cannot be read (a PATH may name folders that are gone).
std::vector<DirectoryEntry> EntriesOf(FileSystem& fs, const std::string& dir) {
  try {
    return fs.List(dir);
  } catch (const RuntimeError&) {
    return {};
  }
}

// The executable file of `dir` called `name`: the exact name, or with any_case one that differs
// only in case (the lowest in byte order when there are several).
std::optional<std::string> FindIn(FileSystem& fs, const std::string& dir, const std::string& name,
                                  bool any_case) {
  const std::vector<DirectoryEntry> entries = EntriesOf(fs, dir);
  const DirectoryEntry* best = nullptr;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.is_executable) continue;
    if (entry.name == name) return JoinHostPath(dir, entry.name);
    if (any_case && SameIgnoringCase(entry.name, name) &&
        (best == nullptr || entry.name < best->name)) {
      best = &entry;
    }
  }
  if (best != nullptr) return JoinHostPath(dir, best->name);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindProgram(FileSystem& fs, const std::string& current_dir,
                                       const std::string& name,
                                       const std::vector<std::string>& search_path) {
  if (name.empty()) return std::nullopt;

  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    // A path: no search, but it must still name a program file.
    const std::string path = name.front() == '/' ? name : JoinHostPath(current_dir, name);
    const std::size_t cut = path.find_last_of('/');
    const std::string dir = cut == 0 ? std::string("/") : path.substr(0, cut);
    const std::string file = path.substr(cut + 1);
    if (file.empty()) return std::nullopt;
    if (FindIn(fs, dir, file, false)) return path;
    return std::nullopt;
  }

  if (auto found = FindIn(fs, current_dir, name, true)) return found;

  // On the search path too the name is the program's DOS name: LVDEMO is the installed lvdemo.
  for (const std::string& dir : search_path) {
    if (auto found = FindIn(fs, dir, name, true)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> SplitSearchPath(std::string_view path_variable) {
  std::vector<std::string> dirs;
  std::size_t pos = 0;
  while (pos <= path_variable.size()) {
    std::size_t end = path_variable.find(':', pos);
    if (end == std::string_view::npos) end = path_variable.size();
    if (end > pos) dirs.emplace_back(path_variable.substr(pos, end - pos));
    pos = end + 1;
  }
  return dirs;
}

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

int RunToExit(const std::function<void()>& program, std::string& error) {
  try {
    program();
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& failure) {
    error = failure.what();
  } catch (...) {
    error = "unexpected error";
  }
  error = OneLine(std::move(error));
  return 1;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace lv
