#include "help/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/errors.h"

namespace lv::help {
namespace {

bool Exists(const std::string& host_path) {
  struct stat info {};
  return ::stat(host_path.c_str(), &info) == 0;
}

// Closes the descriptor however the reading ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string CannotBeRead(int error) {
  if (error == EACCES || error == EPERM) return "cannot be read (permission denied).";
  return std::string("cannot be read (") + std::strerror(error) + ").";
}

const std::string kTooLarge = "is too large for a help file (over 1 MiB).";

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
    if (Exists(path)) return path;
  }
  return std::nullopt;
}

std::vector<std::string> StandardHelpFolders(const std::string& share_dir) {
  std::vector<std::string> folders{"."};
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && program.has_parent_path()) folders.push_back(program.parent_path().string());
  if (!share_dir.empty()) folders.push_back(share_dir);
  return folders;
}

HelpFileReading ReadHelpFile(const std::string& host_path) {
  HelpFileReading reading;
  // Not blocking: opening a pipe must not wait for a writer. It is refused below.
  const Descriptor file(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    reading.problem = error == ENOENT || error == ENOTDIR ? "was not found." : CannotBeRead(error);
    return reading;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    reading.problem = CannotBeRead(errno);
    return reading;
  }
  if (S_ISDIR(info.st_mode)) {
    reading.problem = "is a folder, not a file.";
    return reading;
  }
  if (!S_ISREG(info.st_mode)) {
    reading.problem = "is a device or a pipe, not a file.";
    return reading;
  }
  if (static_cast<std::uint64_t>(info.st_size) > kLargestHelpFile) {
    reading.problem = kTooLarge;
    return reading;
  }

  // Read to the end, not to the size seen: a file that grew meanwhile must not pass the limit.
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      reading.problem = CannotBeRead(errno);
      return reading;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > kLargestHelpFile) {
      reading.problem = kTooLarge;
      return reading;
    }
  }
  reading.bytes = std::move(bytes);
  return reading;
}

}  // namespace lv::help
