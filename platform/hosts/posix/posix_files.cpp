#include "platform/hosts/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
}

void PosixFileSystem::Remove(const std::string& host_path) {
  if (::unlink(host_path.c_str()) != 0 && errno != ENOENT)
    ThrowOpenError(errno, host_path, OpenMode::kReplace);
}

}  // namespace lv
