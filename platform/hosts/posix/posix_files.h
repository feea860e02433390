// The host's own files, through the POSIX file calls (also what a browser's file system
// offers).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace lv {

// Told of a file made beside another to replace it as soon as it exists, and again when it is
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
  void Remove(const std::string& host_path) override;
  // At Sync the new content is written beside NAME as ".NAME.PID.XXXXXX.tmp" and renamed over
  // it where the renamed file keeps the owner, group, permissions and only link of the old one
  // and NAME is no link. Otherwise (for a link: over its target's content), and where the folder
  // refuses the new file or the rename or the disk has room for one copy only, it is written over
  // the old content in place, once the room for it is made. Opening a replacement removes the
  // unfinished files of NAME that killed writers left.
  std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path) override;

 private:
  UnfinishedFileGuard unfinished_;
};

}  // namespace lv
