#include "platform/hosts/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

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

void PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowOpenError(errno, to, OpenMode::kReplace);
  if (unfinished_.forget != nullptr) unfinished_.forget(from);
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

// Gives a replacement the permissions and, for root, the owner of the file it replaces, as
// writing over that file in place would keep them. Where that fails, the replacement keeps a
// new file's permissions: its content is what matters.
void KeepPermissions(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) == 0 && ::geteuid() == 0) {
    const int owner_kept = ::fchown(fd, old.st_uid, old.st_gid);
    static_cast<void>(owner_kept);
  }
}

}  // namespace

NewFile PosixFileSystem::CreateBeside(const std::string& host_path) {
  const std::string target = RealPath(host_path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) throw RuntimeError(kPathFileAccessError, host_path + ": is a folder");
    if (!S_ISREG(old.st_mode)) throw RuntimeError(kPathFileAccessError, host_path + ": not a file");
    // Only a file that may be written may be replaced: the folder's permission alone would let
    // anyone replace a read-only file.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) ThrowOpenError(errno, host_path, OpenMode::kReadWrite);
    ::close(probe);
  }
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0;; ++attempt) {
    std::string path = folder;
    path.append(".").append(name).append(".").append(UniqueSuffix()).append(".tmp");
    int fd;
    do {
      // Private until it has the old file's permissions: a database another user may not read
      // is not readable in the new file meanwhile.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      ThrowOpenError(errno, host_path, OpenMode::kReplace);
    }
    if (unfinished_.guard != nullptr) unfinished_.guard(path);
    if (replacing) KeepPermissions(fd, old);
    return NewFile{std::make_unique<PosixFileHandle>(fd), path, target};
  }
}

}  // namespace lv
