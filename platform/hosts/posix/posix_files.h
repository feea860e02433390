// The host's own files, through the POSIX file calls (also what a browser's file system
// offers).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace lv {

// Told of a file made beside another (CreateBeside) as soon as it exists, and again when it is
// renamed or removed: a file that must not outlive an interruption of the process. The POSIX
// host hands these to its ending-signal handling; a file system without one guards nothing.
struct UnfinishedFileGuard {
  void (*guard)(const std::string& path) = nullptr;
  void (*forget)(const std::string& path) = nullptr;
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(UnfinishedFileGuard unfinished = {}) : unfinished_(unfinished) {}

  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override;
  std::vector<DirectoryEntry> List(const std::string& host_dir) override;
  FileStatus Status(const std::string& host_path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void Remove(const std::string& host_path) override;
  // The new file is named ".NAME.XXXXXX.tmp" in the folder of NAME (of a link's target, for a
  // link) and has the permissions (and, for root, the owner) of the file it is to replace.
  NewFile CreateBeside(const std::string& host_path) override;

 private:
  UnfinishedFileGuard unfinished_;
};

}  // namespace lv
