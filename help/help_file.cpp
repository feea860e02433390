#include "help/help_file.h"

#include <filesystem>
#include <memory>

#include "platform/errors.h"

namespace lv::help {
namespace {

const std::string kTooLarge = "is too large for a help file (over 1 MiB).";

// Why a file could not be opened or read, to end "Help file NAME ...".
std::string ProblemOf(const RuntimeError& error) {
  if (error.code == kFileNotFound || error.code == kPathNotFound) return "was not found.";
  if (error.code == kPermissionDenied) return "cannot be read (permission denied).";
  // The host's words come after the path, and go on the sentence here.
  const std::string what = error.what();
  const std::size_t colon = what.rfind(": ");
  std::string words = colon == std::string::npos ? what : what.substr(colon + 2);
  if (words.size() > 1 && words[0] >= 'A' && words[0] <= 'Z' && words[1] >= 'a' &&
      words[1] <= 'z') {
    words[0] = static_cast<char>(words[0] - 'A' + 'a');
  }
  return "cannot be read (" + words + ").";
}

// Whether a name the host's status calls missing is there all the same, as a link that cannot be
// followed (one that leads to itself): its opening says why, where "not found" would mislead.
bool ThereButUnreadable(FileSystem& fs, const std::string& path) {
  try {
    fs.Open(path, OpenMode::kRead);
    return true;
  } catch (const RuntimeError& error) {
    return error.code != kFileNotFound && error.code != kPathNotFound;
  }
}

}  // namespace

std::optional<std::string> FindHelpFile(FileSystem& fs, const std::string& name,
                                        const std::vector<std::string>& folders) {
  if (name.empty() || folders.empty()) return std::nullopt;
  const bool has_folder_part = name.find_first_of("/\\") != std::string::npos;
  const std::size_t searched = has_folder_part ? 1 : folders.size();
  for (std::size_t i = 0; i < searched; ++i) {
    std::string path;
    try {
      path = HostPath(fs, folders[i], name);
    } catch (const RuntimeError&) {
      continue;  // a folder that is not there, or a drive letter: not in this place
    }
    if (fs.Status(path).kind != FileStatus::Kind::kMissing || ThereButUnreadable(fs, path)) {
      return path;
    }
  }
  return std::nullopt;
}

std::vector<std::string> StandardHelpFolders(Host& host, const std::string& share_dir) {
  std::vector<std::string> folders{"."};
  const std::optional<std::string> program = host.ProgramFile();
  if (program && std::filesystem::path(*program).has_parent_path()) {
    folders.push_back(std::filesystem::path(*program).parent_path().string());
  }
  if (!share_dir.empty()) folders.push_back(share_dir);
  return folders;
}

HelpFileReading ReadHelpFile(FileSystem& fs, const std::string& host_path) {
  HelpFileReading reading;
  const FileStatus status = fs.Status(host_path);
  switch (status.kind) {
    case FileStatus::Kind::kMissing:
      break;  // its opening tells: gone meanwhile, or a link that leads nowhere it may follow
    case FileStatus::Kind::kFolder:
      reading.problem = "is a folder, not a file.";
      return reading;
    case FileStatus::Kind::kOther:
      reading.problem = "is a device or a pipe, not a file.";
      return reading;
    case FileStatus::Kind::kFile:
      break;
  }
  if (status.size > kLargestHelpFile) {
    reading.problem = kTooLarge;
    return reading;
  }
  try {
    const std::unique_ptr<FileHandle> file = fs.Open(host_path, OpenMode::kRead);
    // Read to the end, not to the size seen: a file that grew meanwhile must not pass the limit.
    std::string bytes;
    char chunk[65536];
    for (;;) {
      const std::size_t n = file->Read(bytes.size(), chunk, sizeof chunk);
      if (n == 0) break;
      bytes.append(chunk, n);
      if (bytes.size() > kLargestHelpFile) {
        reading.problem = kTooLarge;
        return reading;
      }
    }
    reading.bytes = std::move(bytes);
  } catch (const RuntimeError& error) {
    reading.problem = ProblemOf(error);
  }
  return reading;
}

}  // namespace lv::help
