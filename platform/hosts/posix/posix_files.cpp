#include "platform/hosts/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string_view>

#include "platform/errors.h"

namespace lv {
namespace {

bool FolderExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Errors of opening a file.
[[noreturn]] void ThrowOpenError(int error, const std::string& path, OpenMode mode) {
  const std::string what = path + ": " + std::strerror(error);
  switch (error) {
    case ENOENT:
      // A missing file is 53 only when its folder is there; otherwise the path is wrong.
      if (mode == OpenMode::kRead && FolderExists(ParentOf(path))) {
        throw RuntimeError(kFileNotFound, what);
      }
      throw RuntimeError(kPathNotFound, what);
    case ENOTDIR:
      throw RuntimeError(kPathNotFound, what);
    case EACCES:
    case EPERM:
    case EROFS:
      throw RuntimeError(kPermissionDenied, what);
    case ENOSPC:
    case EDQUOT:
      throw RuntimeError(kDiskFull, what);
    case EEXIST:
      throw RuntimeError(kFileAlreadyExists, what);
    default:
      throw RuntimeError(kPathFileAccessError, what);
  }
}

// Errors of reading, writing or resizing an open file.
[[noreturn]] void ThrowIoError(int error, const char* operation) {
  const std::string what = std::string(operation) + ": " + std::strerror(error);
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      throw RuntimeError(kDiskFull, what);
    case EIO:
      throw RuntimeError(kDeviceIoError, what);
    case EACCES:
    case EPERM:
    case EROFS:
      throw RuntimeError(kPermissionDenied, what);
    default:
      throw RuntimeError(kPathFileAccessError, what);
  }
}

class PosixFileHandle : public FileHandle {
 public:
  explicit PosixFileHandle(int fd) : fd_(fd) {}
  ~PosixFileHandle() override { ::close(fd_); }
  PosixFileHandle(const PosixFileHandle&) = delete;
  PosixFileHandle& operator=(const PosixFileHandle&) = delete;

  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowIoError(errno, "read");
      }
      if (n == 0) break;  // end of the file
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void Write(std::uint64_t offset, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowIoError(errno, "write");
      }
      if (n == 0) ThrowIoError(ENOSPC, "write");  // no progress: the medium took nothing
      done += static_cast<std::size_t>(n);
    }
  }

  void Sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) ThrowIoError(errno, "sync");
    }
  }

  std::uint64_t Size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) ThrowIoError(errno, "stat");
    return static_cast<std::uint64_t>(info.st_size);
  }

  void Truncate(std::uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) ThrowIoError(errno, "truncate");
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileHandle> PosixFileSystem::Open(const std::string& host_path, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead:
      flags |= O_RDONLY;
      break;
    case OpenMode::kReplace:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kReadWrite:
      flags |= O_RDWR | O_CREAT;
      break;
    case OpenMode::kCreateNew:
      // With O_EXCL a name that is a link is refused too, dangling or not; O_NOFOLLOW says so
      // once more for hosts that would follow it.
      flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  // Opening never waits (a FIFO without a writer would, for ever); reads and writes may.
  int fd;
  do {
    fd = ::open(host_path.c_str(), flags | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowOpenError(errno, host_path, mode);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A folder opens for reading on this host, but it is no file.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw RuntimeError(kPathFileAccessError, host_path + ": is a folder");
  }
  return std::make_unique<PosixFileHandle>(fd);
}

std::vector<DirectoryEntry> PosixFileSystem::List(const std::string& host_dir) {
  const std::string dir = host_dir.empty() ? std::string(".") : host_dir;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) {
    throw RuntimeError(kPathNotFound, dir + ": " + std::strerror(errno));
  }
  std::vector<DirectoryEntry> entries;
  while (const dirent* item = ::readdir(stream)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    struct stat info {};
    if (::stat(JoinHostPath(dir, name).c_str(), &info) == 0) {
      entry.is_directory = S_ISDIR(info.st_mode);
      entry.is_executable = S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(stream);
  return entries;
}

FileStatus PosixFileSystem::Status(const std::string& host_path) {
  struct stat info {};
  if (::stat(host_path.c_str(), &info) != 0) return {};
  if (S_ISREG(info.st_mode))
    return FileStatus{FileStatus::Kind::kFile, static_cast<std::uint64_t>(info.st_size)};
  if (S_ISDIR(info.st_mode)) return FileStatus{FileStatus::Kind::kFolder, 0};
  return FileStatus{FileStatus::Kind::kOther, 0};
}

void PosixFileSystem::Remove(const std::string& host_path) {
  if (::unlink(host_path.c_str()) != 0 && errno != ENOENT)
    ThrowOpenError(errno, host_path, OpenMode::kReplace);
  if (unfinished_.forget != nullptr) unfinished_.forget(host_path);
}

namespace {

// The path with its links followed and made absolute, as far as it exists: the folder's real
// path and the name, for a file not yet there. An absolute path also stays right for a signal
// handler that removes the file, whatever the current folder is by then.
std::string RealPath(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string result = real;
    std::free(real);
    return result;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (char* folder = ::realpath(ParentOf(path).c_str(), nullptr)) {
    std::string result = JoinHostPath(folder, name);
    std::free(folder);
    return result;
  }
  return path;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six letters or digits, different at each call.
std::string UniqueSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                                << 32};
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[generator() % (sizeof kLetters - 1)];
  return suffix;
}

// --- unfinished files --------------------------------------------------------------------------
//
// A new content written beside NAME is ".NAME.PID.XXXXXX.tmp" until it is renamed: hidden, never
// matched by a "*.DBF" pattern, and telling which process writes it, so that one left by a
// process that was killed can be told from one still being written.

std::string UnfinishedName(const std::string& target) {
  return ParentOf(target) + "/." + NameOf(target) + "." + std::to_string(::getpid()) + "." +
         UniqueSuffix() + ".tmp";
}

// The writer's process id when `entry` is an unfinished file of `name`.
std::optional<pid_t> WriterOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::string suffix = ".tmp";
  if (entry.size() < prefix.size() + suffix.size() + 8 || entry.compare(0, prefix.size(), prefix) ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix)) {
    return std::nullopt;
  }
  const std::string middle =  // "PID.XXXXXX"
      entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  const std::size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9 || middle.size() - dot - 1 != 6) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    if (i < dot ? !(c >= '0' && c <= '9') : i > dot && !IsLetterOrDigit(c)) return std::nullopt;
  }
  long pid = 0;  // at most nine digits: always fits
  std::from_chars(middle.data(), middle.data() + dot, pid);
  return static_cast<pid_t>(pid);
}

// The whole of a small file that the host makes up as it is read (a /proc file, whose size says
// nothing); nothing when it cannot be opened.
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// The next blank-separated word of `text` from `pos` on, moving `pos` past it; empty at the end.
std::string_view NextWord(std::string_view text, std::size_t& pos) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const std::size_t start = text.find_first_not_of(kBlanks, pos);
  if (start == std::string_view::npos) {
    pos = text.size();
    return {};
  }
  const std::size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
  pos = end;
  return text.substr(start, end - start);
}

// A whole word as a number; nothing when it is not one.
template <typename Number>
std::optional<Number> WordNumber(std::string_view word) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// When the process `pid` started, in seconds of the real-time clock; nothing where the host does
// not tell.
std::optional<double> ProcessStart(pid_t pid) {
  const std::optional<std::string> stat_file = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  if (!stat_file) return std::nullopt;
  const std::string_view line = std::string_view(*stat_file).substr(0, stat_file->find('\n'));
  // The command name in parentheses may hold blanks; the fields after it are plain. The start
  // time is the 22nd field: 19 fields (from the 3rd on) come between.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::size_t pos = name_end + 1;
  for (int i = 0; i < 19; ++i) NextWord(line, pos);
  const std::optional<unsigned long long> ticks_after_boot =
      WordNumber<unsigned long long>(NextWord(line, pos));
  if (!ticks_after_boot) return std::nullopt;
  const std::optional<std::string> system_stat = ReadWhole("/proc/stat");
  if (!system_stat) return std::nullopt;
  const std::string_view text = *system_stat;
  for (std::size_t line_start = 0; line_start < text.size();) {
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    const std::string_view stat_line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    std::size_t word_pos = 0;
    if (NextWord(stat_line, word_pos) != "btime") continue;
    const std::optional<long long> boot = WordNumber<long long>(NextWord(stat_line, word_pos));
    if (!boot) return std::nullopt;
    return static_cast<double>(*boot) +
           static_cast<double>(*ticks_after_boot) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  return std::nullopt;
}

// Whether the writer of an unfinished file last changed at `changed` is gone: its process is
// not there, or the process of that id started after the file was last written (the id was given
// to another process since). A writer that may still be there keeps its file.
bool WriterGone(pid_t pid, double changed) {
  if (pid <= 0 || pid == ::getpid()) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::optional<double> started = ProcessStart(pid);
  return started && *started > changed + 1.0;  // a second's margin for the clocks' grain
}

// Removes what killed writers left of new contents of `target`.
void RemoveLeftovers(const std::string& target) {
  const std::string folder = ParentOf(target);
  const std::string name = NameOf(target);
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* item = ::readdir(stream)) {
    const std::optional<pid_t> writer = WriterOf(item->d_name, name);
    if (!writer) continue;
    const std::string path = JoinHostPath(folder, item->d_name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const double changed =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    if (WriterGone(*writer, changed)) stale.push_back(path);
  }
  ::closedir(stream);
  for (const std::string& path : stale) ::unlink(path.c_str());
}

// --- replacing a file ----------------------------------------------------------------------

// Errors of the way beside that writing in place may not meet: a folder that takes no new file
// or no rename over a file of another user (a sticky folder), room for one copy only, a name too
// long for the hidden one.
bool InPlaceMayDo(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENAMETOOLONG:
    case EBUSY:
    case EXDEV:
    case EMLINK:
      return true;
    default:
      return false;
  }
}

// Makes sure the file can hold `size` bytes before anything is written: a full disk is known
// here, not halfway. 0, or the error; a file system that cannot tell is taken at its word.
int MakeRoom(int fd, std::uint64_t size) {
  if (size == 0) return 0;
  int result;
  do {
    result = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  } while (result == EINTR);
  if (result == EOPNOTSUPP || result == EINVAL || result == ENOSYS) return 0;
  return result;
}

// Writes all the bytes from offset 0 and makes them reach the medium; 0, or the error.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  while (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    if (errno != EINTR) return errno;
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Gives the new file the owner, group and permissions of the file it is to replace, as far as
// this user may; true when it has them all, so that the rename loses nothing.
bool TakeOver(int fd, const struct stat& old) {
  const bool root = ::geteuid() == 0;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if (root ? (now.st_uid != old.st_uid || now.st_gid != old.st_gid) : now.st_gid != old.st_gid) {
    // The owner first: changing it clears the set-id bits that the mode then gives back.
    const int changed = ::fchown(fd, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(changed);  // judged by what the file has afterwards
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  if (::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Writes `bytes` as a new file beside `target` and renames it over it. `old` is the file there,
// if any. False where the way beside was refused (or the renamed file would not keep all that
// the old one had) and nothing was changed: writing in place may still do. Throws where the
// way in place could do no better.
bool WriteBeside(const std::string& target, const struct stat* old, std::string_view bytes,
                 const UnfinishedFileGuard& unfinished) {
  std::string path;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    path = UnfinishedName(target);
    // Private until it has the old file's permissions: a database another user may not read is
    // not readable in the new file meanwhile.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                old != nullptr ? 0600 : 0666);
    if (fd >= 0) break;
    if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
    if (old != nullptr && InPlaceMayDo(errno)) return false;
    ThrowOpenError(errno, target, OpenMode::kReplace);
  }
  if (unfinished.guard != nullptr) unfinished.guard(path);
  const auto drop = [&] {
    ::close(fd);
    ::unlink(path.c_str());
    if (unfinished.forget != nullptr) unfinished.forget(path);
  };
  if (old != nullptr && !TakeOver(fd, *old)) {
    drop();
    return false;
  }
  int error = MakeRoom(fd, bytes.size());
  if (error == 0) error = WriteAll(fd, bytes);
  if (error != 0) {
    drop();
    if (old != nullptr && InPlaceMayDo(error)) return false;
    ThrowIoError(error, "write");
  }
  if (::close(fd) != 0 && errno != EINTR) {
    error = errno;
    ::unlink(path.c_str());
    if (unfinished.forget != nullptr) unfinished.forget(path);
    ThrowIoError(error, "write");
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(path.c_str());
    if (unfinished.forget != nullptr) unfinished.forget(path);
    if (old != nullptr && InPlaceMayDo(error)) return false;
    ThrowOpenError(error, target, OpenMode::kReplace);
  }
  if (unfinished.forget != nullptr) unfinished.forget(path);
  return true;
}

// Writes `bytes` over the content of `target`, which keeps its owner, group, permissions, links
// and every name it has. The room is made first, so a full disk leaves the old content whole;
// from the first byte written on, an interruption leaves a mixture of the two.
void WriteInPlace(const std::string& target, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowOpenError(errno, target, OpenMode::kReadWrite);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw RuntimeError(kPathFileAccessError, target + ": not a file");
  }
  if (bytes.size() > static_cast<std::uint64_t>(info.st_size)) {
    if (const int error = MakeRoom(fd, bytes.size()); error != 0) {
      // Some file systems keep what they could allocate: the old length comes back.
      const int cut = ::ftruncate(fd, info.st_size);
      static_cast<void>(cut);
      ::close(fd);
      ThrowIoError(error, "allocate");
    }
  }
  const int error = WriteAll(fd, bytes);
  ::close(fd);
  if (error != 0) ThrowIoError(error, "write");
}

// The new content of a file, held in memory until Sync puts it in the file's place: beside it
// and renamed over it where the renamed file keeps everything the old one had (its owner and
// group, its permissions, its only link, and a name that is no link of its own), in place
// otherwise, as careful editors decide it.
class Replacement : public FileHandle {
 public:
  Replacement(std::string host_path, UnfinishedFileGuard unfinished)
      : host_path_(std::move(host_path)),
        unfinished_(unfinished),
        bytes_(std::make_shared<std::string>()),
        content_(bytes_) {}

  std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
    return content_.Read(offset, data, size);
  }
  void Write(std::uint64_t offset, const void* data, std::size_t size) override {
    content_.Write(offset, data, size);
  }
  std::uint64_t Size() override { return content_.Size(); }
  void Truncate(std::uint64_t size) override { content_.Truncate(size); }

  void Sync() override {
    // Decided now, from what is there now.
    const std::string target = RealPath(host_path_);
    struct stat name_info {};
    const bool is_link = ::lstat(host_path_.c_str(), &name_info) == 0 && S_ISLNK(name_info.st_mode);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
      WriteBeside(target, nullptr, *bytes_, unfinished_);
      return;
    }
    if (!S_ISREG(old.st_mode)) throw RuntimeError(kPathFileAccessError, target + ": not a file");
    const bool rename_keeps_all =
        !is_link && old.st_nlink == 1 && (::geteuid() == 0 || old.st_uid == ::geteuid());
    if (rename_keeps_all && WriteBeside(target, &old, *bytes_, unfinished_)) return;
    WriteInPlace(target, *bytes_);
  }

 private:
  std::string host_path_;
  UnfinishedFileGuard unfinished_;
  std::shared_ptr<std::string> bytes_;
  MemoryFile content_;
};

}  // namespace

std::unique_ptr<FileHandle> PosixFileSystem::OpenReplacement(const std::string& host_path) {
  const std::string target = RealPath(host_path);
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) throw RuntimeError(kPathFileAccessError, host_path + ": is a folder");
    if (!S_ISREG(old.st_mode)) throw RuntimeError(kPathFileAccessError, host_path + ": not a file");
    // Only a file that may be written may be replaced: the folder's permission alone would let
    // anyone replace a read-only file.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) ThrowOpenError(errno, host_path, OpenMode::kReadWrite);
    ::close(probe);
  } else {
    const std::string folder = ParentOf(target);
    struct stat folder_info {};
    if (::stat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode)) {
      throw RuntimeError(kPathNotFound, host_path + ": the folder is not there");
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
      ThrowOpenError(errno, host_path, OpenMode::kReplace);
    }
  }
  RemoveLeftovers(target);
  return std::make_unique<Replacement>(host_path, unfinished_);
}

}  // namespace lv
