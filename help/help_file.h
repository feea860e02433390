// Finding the help file and reading it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"

namespace lv::help {

// A help file is a page of text, no larger than any text file the programs read.
inline constexpr std::uint64_t kLargestHelpFile = kTextFileLimit;

// The host path of the help file: the name looked up in each folder in turn (names compared
// without regard to case, as DOS does), the first entry that exists winning. `folders` begins
// with the current folder; a name with a folder part ("docs/x.hlp", "/usr/x.hlp") is taken as
// given, relative to the current folder, and not searched for elsewhere. Nothing when no folder
// has it.
std::optional<std::string> FindHelpFile(FileSystem& fs, const std::string& name,
                                        const std::vector<std::string>& folders);

// Where the viewer looks: the current folder, the folder of its own program file (as the host
// tells it), and the installed share folder.
std::vector<std::string> StandardHelpFolders(Host& host, const std::string& share_dir);

struct HelpFileReading {
  std::string bytes;
  std::string problem;  // "" when the file was read; else why not, to end "Help file NAME ..."
};

// Reads a regular file of at most kLargestHelpFile bytes. A folder, a device or a pipe (whose
// reading might never end) and a larger file are refused without reading them.
HelpFileReading ReadHelpFile(FileSystem& fs, const std::string& host_path);

}  // namespace lv::help
